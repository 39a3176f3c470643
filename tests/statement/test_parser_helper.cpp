/*
 * Tests for the file-level parser helpers. They cut the file name out of a path with either kind
 * of slash, check that ParseStringsByExtension picks the QIF or OFX reader from the file name, and
 * check that a file read in small blocks yields the same records as the same bytes held whole.
 * Each read is judged only by what its callbacks receive, counted or printed as text.
 * ShutdownStatementModel runs after each read so that the next read starts without state from the
 * last one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "statement/DateHelper.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/TextDecoding.h"

namespace {

// The name is whatever follows the last '/' or '\\', so a dot in a folder name does not matter and
// a trailing separator gives an empty name.
TEST(ExtractFileNamePart, Separators) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/u/bank.qif", "bank.qif"},
        {"C:\\Data\\march.qfx", "march.qfx"},
        {"C:\\my.files\\export", "export"},
        {"mixed/dir\\name.qif", "name.qif"},
        {"plain.qif", "plain.qif"},
        {"dir/", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(ExtractFileNamePart(path), name) << path;
}

// The reader a file name should reach, told apart by what the callbacks see.
enum class Reader { Qif, Ofx, None };

struct DispatchCase {
    const char* filename;
    Reader reader;
};

// QIF lines with a category list: only the QIF reader finds a transaction and a category in
// them; the OFX reader finds no OFX body.
constexpr const char* kQifText =
    "!Type:Cat\nNc\n^\n!Type:Memorized\nPm\n^\n!Type:Bank\nD01/02/2017\nT1\n^";

TEST(ParseStringsByExtension, PicksTheReaderByExtension) {
    // Settings are reset to their defaults first, so that formats left by another test cannot
    // change what the reader sees.
    DefaultFormatSettings() = FormatSettings();
    TDateHelper::Initialize();
    const std::vector<DispatchCase> cases = {
        {"C:\\Data\\march.qfx", Reader::Ofx},
        {"march.OFX", Reader::Ofx},
        {"x.ofc", Reader::Ofx},
        {"x.qbo", Reader::Ofx},
        {"x.aso", Reader::Ofx},
        {"march.QiF", Reader::Qif},
        {"saved.qmtf", Reader::Qif},
        {"/home/u/saved.QMTF", Reader::Qif},
        {"notes.txt", Reader::None},
        {"x.qif.bak", Reader::None},
        {"x.ofx2", Reader::None},
        {"x.q", Reader::None},
        // A plain substring test: no extension, an empty one and the tail of a listed one
        // all go to the OFX reader.
        {"C:\\my.files\\export", Reader::Ofx},
        {"/home/my.files/export", Reader::Ofx},
        {"export", Reader::Ofx},
        {"export.", Reader::Ofx},
        {"x.fx", Reader::Ofx},
        {"x.so", Reader::Ofx},
        {"x.O", Reader::Ofx},
    };
    // Under the "d/m/y" order passed below, D01/02/2017 reads as day 1 of month 2, the day encoded
    // here.
    TDate day = 0;
    ASSERT_TRUE(TryEncodeDate(2017, 2, 1, day));
    const TextLines lines = TextLines::FromText(kQifText);
    for (const auto& c : cases) {
        // Per-case counters. The OFX and no-reader cases differ only in loadCalls.
        int loadCalls = 0;
        int categories = 0;
        int memorized = 0;
        std::vector<std::unique_ptr<TParsedTransaction>> kept;
        const int result = ParseStringsByExtension(
            lines, c.filename,
            [&loadCalls](int, int) {
                ++loadCalls;
                return true;
            },
            [&kept](std::unique_ptr<TParsedTransaction> t) { kept.push_back(std::move(t)); },
            [&categories](std::unique_ptr<TParsedCategory>) { ++categories; },
            [&memorized](std::unique_ptr<TParsedTransaction>) { ++memorized; }, [] {}, "d/m/y",
            "EUR");
        switch (c.reader) {
            case Reader::Qif:
                EXPECT_EQ(result, 2) << c.filename;
                // The one bank entry arrives as a record, while the category section and the
                // memorized section each reach their own callback.
                EXPECT_EQ(categories, 1) << c.filename;
                EXPECT_EQ(memorized, 1) << c.filename;
                ASSERT_EQ(kept.size(), 1u) << c.filename;
                // The date order and the currency reach the reader.
                EXPECT_EQ(kept[0]->Date(), day + 13.0 / 24) << c.filename;
                EXPECT_EQ(kept[0]->Currency(), "EUR") << c.filename;
                break;
            case Reader::Ofx:
                EXPECT_EQ(result, 0) << c.filename;
                EXPECT_GE(loadCalls, 2) << c.filename;
                EXPECT_EQ(categories + memorized, 0) << c.filename;
                break;
            case Reader::None:
                EXPECT_EQ(result, 0) << c.filename;
                EXPECT_EQ(loadCalls, 0) << c.filename;
                EXPECT_EQ(categories + memorized, 0) << c.filename;
                break;
        }
        // Kept records are freed before the shutdown, and each case starts again from a fresh
        // model.
        kept.clear();
        ShutdownStatementModel();
    }
}

// What a read hands over, as text, with the number of load callback calls.
std::string ReadDigest(LineSource& lines, const std::string& filename) {
    std::ostringstream out;
    int loadCalls = 0;
    // The receiver of a record owns its split lines too.
    std::vector<std::unique_ptr<TParsedTransaction>> splitLines;
    const int result = ParseStringsByExtension(
        lines, filename,
        [&loadCalls](int, int) {
            ++loadCalls;
            return true;
        },
        [&out, &splitLines](std::unique_ptr<TParsedTransaction> t) {
            // Ownership of each raw split line pointer passes to splitLines, which frees the lines
            // once the read is over.
            for (TParsedTransaction* line : t->Split()) splitLines.emplace_back(line);
            // Each record becomes one '|'-separated line that ends with its number of split lines,
            // so two reads match only when every listed field and the split counts match.
            out << "T|" << t->Date() << '|' << t->Amount() << '|' << t->Payee() << '|' << t->Memo()
                << '|' << t->CheckNum() << '|' << t->RawCategory() << '|' << t->TransType() << '|'
                << t->Address() << '|' << t->SecurityName() << '|' << t->Quantity() << '|'
                << t->Price() << '|' << t->Split().size() << '\n';
        },
        [&out](std::unique_ptr<TParsedCategory>) { out << "C\n"; },
        [&out, &splitLines](std::unique_ptr<TParsedTransaction> m) {
            for (TParsedTransaction* line : m->Split()) splitLines.emplace_back(line);
            out << "M|" << m->Payee() << '\n';
        },
        [] {}, "m/d/y", "");
    // The load callback count is part of the digest, so block reads must report the same number of
    // calls as the whole text.
    out << "result " << result << ", load calls " << loadCalls;
    // Split lines are freed after their parents, which went out of scope inside the callbacks.
    splitLines.clear();
    ShutdownStatementModel();
    return out.str();
}

// The readers take a file read block by block exactly as the same file held whole, also when
// blocks are tiny and a tag, a value or a record runs over line ends and blank lines.
TEST(ParseStringsByExtension, BlockReadFileReadsAsTheWholeText) {
    DefaultFormatSettings() = FormatSettings();
    TDateHelper::Initialize();
    // The OFX body spreads values over line breaks, blank lines, lines holding only blanks and
    // CRLF endings, and breaks a tag inside its angle brackets. Small blocks then end in those
    // places.
    const std::string ofxBody =
        "<BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>22\n"
        "</BANKACCTFROM><BANKTRANLIST>\n<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20170102<TRNAMT>\n-1\n"
        "\n   \n.50<FITID>1<NAME>\nLong\r\n\r\n\r\nname<MEMO\n\n>m</STMTTRN>\n"
        "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    // The two OFX files differ only in where the blank line sits around <OFX>. The QIF file uses
    // CRLF endings and has a blank line inside its record.
    std::vector<std::pair<std::string, std::string>> files = {
        {"spread.ofx", "OFXHEADER:100\n\n<OFX>" + ofxBody},
        {"spread_after_start.ofx", "OFXHEADER:100\n<OFX>\n\n" + ofxBody},
        {"deferred_u.qif",
         "!Type:Bank\r\nD1/2/17\r\nU-12.50\r\nPPayee\r\n\r\nMmemo line\r\nLcat\r\n^\r\n"},
    };
    // Every file in the test data folder is added too, read as raw bytes.
    for (const auto& entry : std::filesystem::directory_iterator(BROVANE_TEST_DATA_DIR)) {
        std::FILE* f = std::fopen(entry.path().c_str(), "rb");
        ASSERT_NE(f, nullptr) << entry.path();
        std::string bytes;
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
        std::fclose(f);
        files.emplace_back(entry.path().filename().string(), bytes);
    }
    // The process id in the folder name keeps runs that overlap from sharing files.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("brovane_block_read_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : files) {
        const std::string path = (folder / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // The digest of the bytes held in memory is the reference for every block size.
        const TextLines whole = TextLines::FromBytes(bytes);
        TextLinesSource wholeLines(whole);
        const std::string expected = ReadDigest(wholeLines, path);
        // Blocks of 1 and 3 bytes put a block edge inside nearly every tag, value and line ending.
        for (std::size_t block : {1, 3, 64}) {
            TextFileLines blocks(path, block);
            EXPECT_EQ(ReadDigest(blocks, path), expected) << name << ", block " << block;
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
