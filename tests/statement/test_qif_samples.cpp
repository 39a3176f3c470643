// Real-world QIF files read through the program's own path: decoding, line splitting and the
// reader entry. The same behaviours are shown by small files of our own in test_qif_files.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/statement/QifFileRead.h"
#include "tests/support/Samples.h"

namespace {

namespace fs = std::filesystem;

class QifSamples : public QifFileTest {
protected:
    void SetUp() override {
        BROVANE_SKIP_WITHOUT_SAMPLES();
        QifFileTest::SetUp();
    }

    static fs::path Sample(const char* name) { return fs::path(BROVANE_SAMPLES_DIR) / name; }
};

// Every file with a .qif or .qmtf extension under the samples directory must read without failing.
// The listed ones must also match their expected counts and detected encoding.
TEST_F(QifSamples, EveryQifFileReads) {
    const std::map<std::string, QifFileCounts> known = {
        {"quiffen/empty.qif", {0, 0, 0, 0, TextEncoding::Utf8}},
        {"quiffen/test_split.qif", {1, 1, 0, 0, TextEncoding::Utf8}},
        {"qif2json/windows-1252.qif", {1, 1, 0, 0, TextEncoding::Windows1252}},
        {"qif2json/normalTransactions.qif", {3, 3, 0, 0, TextEncoding::Utf8}},
        {"qif2json/investments.qif", {2, 2, 0, 0, TextEncoding::Utf8}},
        {"Finance-QIF/test.qif", {16, 13, 96, 3, TextEncoding::Windows1252}},
        {"gnucash/divx.qif", {7, 7, 0, 0, TextEncoding::Utf8}},
    };
    // Counts the listed files that were actually met, so a listed sample that was renamed or
    // removed fails the last check instead of passing silently.
    std::size_t seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(BROVANE_SAMPLES_DIR)) {
        std::string extension = entry.path().extension().string();
        // Each byte goes through unsigned char so std::tolower gets a valid argument even for
        // bytes above 127. This lets ".QIF" and ".Qif" match as well.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!entry.is_regular_file() || (extension != ".qif" && extension != ".qmtf")) continue;
        // generic_string writes '/' between parts on every platform, so the keys above also match
        // on Windows.
        const std::string name = fs::relative(entry.path(), BROVANE_SAMPLES_DIR).generic_string();
        const auto it = known.find(name);
        if (it != known.end()) ++seen;
        // Files that are not listed are still read, but with null counts, so only the read itself
        // is checked for them.
        ExpectQifFileReads(entry.path(), name, it != known.end() ? &it->second : nullptr);
    }
    // Only an equal count proves that each listed sample was found and checked once.
    EXPECT_EQ(seen, known.size());
}

TEST_F(QifSamples, Windows1252Payee) {
    // The file's single-byte text must come back converted, so the expected payee is written as
    // UTF-8 bytes.
    const auto read = ReadQifFile(Sample("qif2json/windows-1252.qif"));
    ASSERT_EQ(read->transactions.size(), 1u);
    const TParsedTransaction& t = *read->transactions[0];
    EXPECT_EQ(t.Payee(), "SOME \xC2\xA3$\xE2\x84\xA2\xE2\x82\xAC CHARACTERS");
    EXPECT_EQ(t.Amount(), -379);
    // The date may carry a time fraction, so it is floored before being compared with the whole
    // day that Day returns.
    EXPECT_EQ(std::floor(t.Date()), Day(2010, 3, 3));
}

TEST_F(QifSamples, SplitLinesAndAddresses) {
    const auto split = ReadQifFile(Sample("quiffen/test_split.qif"));
    ASSERT_EQ(split->transactions.size(), 1u);
    // The split parent keeps "--Split--" as its raw category, and each split line can carry its
    // own payee as well as its own category and amount.
    const TParsedTransaction& parent = *split->transactions[0];
    EXPECT_EQ(std::floor(parent.Date()), Day(2000, 1, 1));
    EXPECT_EQ(parent.Amount(), -10);
    EXPECT_EQ(parent.RawCategory(), "--Split--");
    ASSERT_EQ(parent.Split().size(), 2u);
    EXPECT_EQ(parent.Split()[0]->RawCategory(), "[An Account]");
    EXPECT_EQ(parent.Split()[0]->SplitAmount(), -9);
    EXPECT_EQ(parent.Split()[0]->Payee(), "A Payee");
    EXPECT_EQ(parent.Split()[1]->RawCategory(), "A Category");
    EXPECT_EQ(parent.Split()[1]->SplitAmount(), -1);

    const auto normal = ReadQifFile(Sample("qif2json/normalTransactions.qif"));
    ASSERT_EQ(normal->transactions.size(), 3u);
    EXPECT_EQ(normal->transactions[0]->CheckNum(), "1005");
    EXPECT_EQ(normal->transactions[0]->Amount(), -1000);
    EXPECT_EQ(normal->transactions[0]->Split().size(), 2u);
    EXPECT_EQ(std::floor(normal->transactions[0]->Date()), Day(1994, 6, 1));
    // The record's address lines come back joined with nothing between them.
    EXPECT_EQ(normal->transactions[2]->Address(), "1010 Rodeo Dr.Waco, Tx80505");
    EXPECT_EQ(normal->transactions[2]->Memo(), "J.B. gets bucks");
    EXPECT_DOUBLE_EQ(normal->transactions[2]->Balance(), -935);
}

TEST_F(QifSamples, InvestmentRecords) {
    const auto read = ReadQifFile(Sample("qif2json/investments.qif"));
    ASSERT_EQ(read->transactions.size(), 2u);
    const TParsedTransaction& shares = *read->transactions[0];
    // The investment record is expected to get type code 4, the same code the round-trip tests
    // expect for trades.
    EXPECT_EQ(shares.AccountType(), 4);
    EXPECT_EQ(shares.InvestmentAction(), "ShrsIn");
    EXPECT_EQ(shares.SecurityName(), "ibm4");
    EXPECT_DOUBLE_EQ(shares.Quantity(), 88.81);
    EXPECT_DOUBLE_EQ(shares.Price(), 11.26);
    EXPECT_EQ(shares.AmountIn(), 1000);
    const TParsedTransaction& buy = *read->transactions[1];
    EXPECT_EQ(buy.InvestmentAction(), "BuyX");
    EXPECT_EQ(buy.RawCategory(), "[CHECKING]");
    EXPECT_EQ(buy.AmountTransferred(), 100);
    EXPECT_EQ(buy.Memo(), "Est. price as of 8/25/93");
}

TEST_F(QifSamples, MultiAccountExport) {
    // The export holds several accounts in one file, and each record takes the account named in
    // the block before it.
    const auto read = ReadQifFile(Sample("gnucash/divx.qif"));
    ASSERT_EQ(read->transactions.size(), 7u);
    const TParsedTransaction& paycheck = *read->transactions[2];
    EXPECT_EQ(paycheck.AccountName(), "Checking");
    EXPECT_EQ(paycheck.Payee(), "GPay");
    ASSERT_EQ(paycheck.Split().size(), 8u);
    double sum = 0;
    // The eight split lines together must add up to the parent's amount, within floating-point
    // rounding.
    for (const TParsedTransaction* line : paycheck.Split()) sum += line->SplitAmount();
    EXPECT_NEAR(sum, paycheck.Amount(), 1e-9);
    EXPECT_NEAR(paycheck.Balance(), 1974.19, 1e-9);
    // "3/29' 0" is read with its blank removed.
    EXPECT_EQ(std::floor(read->transactions[0]->Date()), Day(2000, 3, 29));
    EXPECT_EQ(read->transactions[3]->AccountName(), "G Stock");
    EXPECT_EQ(read->transactions[3]->AccountType(), 5);
    EXPECT_EQ(read->transactions[4]->AccountName(), "Schwab");
    EXPECT_EQ(read->transactions[4]->InvestmentAction(), "DivX");
    // The exact comparison is sound here because 0.75 is exactly representable as a double.
    EXPECT_EQ(read->transactions[4]->AmountTransferred(), 0.75);
}

TEST_F(QifSamples, KitchenSinkExport) {
    const auto read = ReadQifFile(Sample("Finance-QIF/test.qif"));
    // A no-break space (byte A0) keeps its place at the start of the category name.
    const auto canada =
        std::find_if(read->categories.begin(), read->categories.end(), [](const auto& c) {
            // The literal is split in two because a hex escape takes every hex digit that follows
            // it, and "Ca" would be read as part of \xA0.
            return c->Name() ==
                   "\xC2\xA0"
                   "Canada Expense:GST";
        });
    ASSERT_NE(canada, read->categories.end());
    // Category rows are counted from 1 in the order the categories appear in the file.
    EXPECT_EQ(read->categories.front()->Name(), "Auto");
    EXPECT_EQ(read->categories.front()->Row(), 1);
    EXPECT_EQ(read->categories.back()->Row(), 96);

    // The security list comes from the base fixture and is filled from the file's security
    // records.
    ASSERT_NE(SecurityList(), nullptr);
    const TSecurity* intuit = SecurityList()->Find("INTUIT");
    ASSERT_NE(intuit, nullptr);
    EXPECT_EQ(intuit->Ticker, "INTU");
    EXPECT_EQ(intuit->TypeID, "Stock");
    // Every record of the listed security takes its ticker, not only an unterminated last one.
    const auto move = std::find_if(read->transactions.begin(), read->transactions.end(),
                                   [](const auto& t) { return t->SecurityName() == "Intuit"; });
    ASSERT_NE(move, read->transactions.end());
    EXPECT_EQ((*move)->Ticker(), "INTU");
    // The record's security ID must be the ID of the entry that the list holds under "INTUIT".
    EXPECT_EQ((*move)->SecurityID(), intuit->ID);
    EXPECT_EQ((*move)->Quantity(), 50);

    // Memorized records are kept apart from the register transactions.
    ASSERT_EQ(read->memorized.size(), 3u);
    EXPECT_EQ(read->memorized[0]->TransType(), "Check transaction");
    EXPECT_EQ(read->memorized[0]->Amount(), -50);
    EXPECT_EQ(read->memorized[1]->TransType(), "Payment transaction");
    EXPECT_EQ(read->memorized[1]->Split().size(), 2u);
    EXPECT_EQ(read->memorized[2]->InvestmentAction(), "SellX");
    EXPECT_EQ(read->memorized[2]->TransType(), "Investment transaction");

    // Each register keeps its own type code.
    std::map<std::string, int> types;
    // The map keeps the last type seen for each account name, which is enough because each
    // register is expected to have a single type.
    for (const auto& t : read->transactions) types[t->AccountName()] = t->AccountType();
    EXPECT_EQ(types["Bank"], 1);
    EXPECT_EQ(types["Cash"], 3);
    EXPECT_EQ(types["Credit Card"], 2);
    EXPECT_EQ(types["Liability"], 6);
}

}  // namespace
