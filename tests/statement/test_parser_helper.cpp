#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "statement/DateHelper.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/TextDecoding.h"

namespace {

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
    TDate day = 0;
    ASSERT_TRUE(TryEncodeDate(2017, 2, 1, day));
    const TextLines lines = TextLines::FromText(kQifText);
    for (const auto& c : cases) {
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
        kept.clear();
        ShutdownStatementModel();
    }
}

}  // namespace
