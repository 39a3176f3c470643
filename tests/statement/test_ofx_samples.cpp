// Real-world OFX-family files: each reads without error, and spot checks of their values. The same
// behaviours are shown by small files of our own in test_ofx_files.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "statement/DateSerial.h"
#include "tests/statement/OfxFileRead.h"
#include "tests/support/Dates.h"
#include "tests/support/Samples.h"

namespace {

const std::filesystem::path kSamples = BROVANE_SAMPLES_DIR;

class OFXSamples : public OfxFileTest {
protected:
    void SetUp() override {
        // The skip check comes before the base SetUp, so when the sample files are absent the test
        // stops without doing any of the base fixture's setup.
        BROVANE_SKIP_WITHOUT_SAMPLES();
        OfxFileTest::SetUp();
    }

    // Joins the relative path onto the sample root. The direct flag passes through unchanged to
    // ReadPath, and the result is the record count that the tests assert on.
    int Read(const std::string& relative, bool direct = false) {
        return ReadPath(kSamples / relative, direct);
    }
};

TEST_F(OFXSamples, EveryOFXFamilyFileReads) {
    const std::vector<std::string> family = {".ofx", ".qfx",  ".ofc", ".qbo",
                                             ".aso", ".sgml", ".xml"};
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSamples)) {
        std::string extension = entry.path().extension().string();
        // Lower-cases the extension so that upper-case names like .OFX still match the list. Each
        // char goes through unsigned char because std::tolower has undefined behaviour for
        // negative values.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(family.begin(), family.end(), extension) == family.end()) continue;
        ++files;
        // Only .sgml and .xml files are read directly, since the normal dispatch route does not
        // accept those extensions (see SgmlAndXmlFilesReadDirectly).
        ExpectReads(entry.path(), extension == ".sgml" || extension == ".xml");
    }
    // A minimum count stops the test from passing with no checks when the sample tree is empty or
    // in the wrong place.
    EXPECT_GE(files, 9);
}

TEST_F(OFXSamples, CheckingStatementWithTabsAndFractionalSeconds) {
    ASSERT_EQ(Read("ofxparse/checking.ofx"), 3);
    const TParsedTransaction& first = *records[0];
    EXPECT_EQ(first.AccountID(), "1452687~7");
    EXPECT_EQ(first.BankID(), "5472369148");
    EXPECT_EQ(first.AccountName(), "CHECKING");
    EXPECT_EQ(first.Currency(), "USD");
    // Dates compare as Day(...) plus a fraction of one day, so + 0.5 puts the time at 12:00 and
    // 17.0 / 24 below puts it at 17:00.
    EXPECT_DOUBLE_EQ(first.Date(), Day(2011, 3, 31) + 0.5);
    EXPECT_DOUBLE_EQ(first.AmountIn(), 0.01);
    EXPECT_EQ(first.Payee(), "DIVIDEND EARNED FOR PERIOD OF 03");
    EXPECT_EQ(first.Reference(), "0000486");
    EXPECT_EQ(records[2]->CheckNum(), "319");
    EXPECT_DOUBLE_EQ(records[2]->AmountOut(), 25);
    EXPECT_DOUBLE_EQ(records[2]->Balance(), 100.99);
    // The first record's balance is the third record's 100.99 plus that record's 25 outflow plus
    // 34.51, which gives 160.50. This checks that earlier balances are worked back from the later
    // figure.
    EXPECT_DOUBLE_EQ(records[0]->Balance(), 100.99 + 25 + 34.51);
}

TEST_F(OFXSamples, CreditCardFileOnOneLine) {
    ASSERT_EQ(Read("ofx-js/credit-card.qfx"), 5);
    EXPECT_EQ(records[0]->AccountID(), "4510000000003333");
    EXPECT_EQ(records[0]->AccountType(), 2);
    EXPECT_EQ(records[0]->AccountRawType(), "Credit Card");
    EXPECT_EQ(records[0]->Currency(), "CAD");
    EXPECT_DOUBLE_EQ(records[0]->Date(), Day(2026, 3, 23) + 0.5);
    EXPECT_DOUBLE_EQ(records[1]->AmountIn(), 202.08);
    EXPECT_EQ(records[3]->Payee(), "T&T SUPERMARKET");
    EXPECT_EQ(records[4]->Payee(), "LYFT *RIDE SAT 8PM VANCOUVER");
    EXPECT_DOUBLE_EQ(records[4]->Balance(), 904.53);
}

TEST_F(OFXSamples, LatinOneAndOFCFiles) {
    ASSERT_EQ(Read("ledger-autosync/accented_characters_latin1.ofx"), 1);
    EXPECT_EQ(records[0]->Payee(), "Virement Interac \xC3\xA0: Jean");
    EXPECT_DOUBLE_EQ(records[0]->Date(), Day(2014, 9, 20) + 17.0 / 24);
    EXPECT_DOUBLE_EQ(records[0]->AmountOut(), 58.73);

    ASSERT_EQ(Read("ofx-reader/BancodoBrasil.ofc"), 7);
    EXPECT_EQ(records[0]->Memo(),
              "Cobran\xC3\xA7"
              "a de I.O.F.");
    EXPECT_DOUBLE_EQ(records[0]->AmountOut(), 10);
    EXPECT_EQ(records[0]->TransType(), "1");
    EXPECT_EQ(records[0]->AccountRawType(), "Bank");
}

TEST_F(OFXSamples, BrokerageStatements) {
    ASSERT_EQ(Read("ofxparse/fidelity.ofx"), 17);
    // The empty key counts records that carry no investment action: 17 minus the 8 + 4 + 2
    // actioned ones leaves 3.
    EXPECT_EQ(Actions(), (std::map<std::string, int>{
                             {"", 3}, {"BUYSTOCK", 8}, {"INCOME", 4}, {"SELLSTOCK", 2}}));
    const TParsedTransaction& buy = *records[0];
    EXPECT_EQ(buy.InvestmentAction(), "BUYSTOCK");
    EXPECT_EQ(buy.SecurityName(), "INTEL CORP");
    EXPECT_EQ(buy.Ticker(), "INTC");
    EXPECT_EQ(buy.SecurityType(), "CUSIP");
    EXPECT_DOUBLE_EQ(buy.Quantity(), 100);
    EXPECT_DOUBLE_EQ(buy.Price(), 25.635);
    EXPECT_DOUBLE_EQ(buy.AmountOut(), 2571.45);
    EXPECT_EQ(buy.AccountType(), 4);
    const TParsedTransaction& dividend = *records[8];
    EXPECT_EQ(dividend.InvestmentAction(), "INCOME");
    EXPECT_DOUBLE_EQ(dividend.AmountIn(), 5.53);
    EXPECT_EQ(dividend.SecurityName(), "SPDR S&P 500 ETF TRUST UNIT SER 1 S&P");
    EXPECT_EQ(dividend.Ticker(), "SPY");

    ASSERT_EQ(Read("beancount-import/investment_buy_sell_income.ofx"), 20);
    // The counts add up to the 20 records read: 1 + 5 + 1 + 10 + 2 + 1.
    EXPECT_EQ(Actions(), (std::map<std::string, int>{{"", 1},
                                                     {"BUYMF", 5},
                                                     {"BUYSTOCK", 1},
                                                     {"INCOME", 10},
                                                     {"SELLMF", 2},
                                                     {"SELLSTOCK", 1}}));
    // EXPECT_DOUBLE_EQ allows only a few ULPs of difference, so the amount must be kept at full
    // precision and not rounded to cents.
    EXPECT_DOUBLE_EQ(records[0]->AmountOut(), 536.5347922750035);
    EXPECT_DOUBLE_EQ(records[0]->Quantity(), 11.22109);
}

TEST_F(OFXSamples, StatementsWithoutTransactionsLeaveNothing) {
    // Statements without transactions must leave no accounts behind, not only produce zero
    // records.
    EXPECT_EQ(Read("ofxparse/multiple_accounts2.ofx"), 0);
    EXPECT_TRUE(ParsedAccountList().empty());
}

TEST_F(OFXSamples, SgmlAndXmlFilesReadDirectly) {
    for (const char* file :
         {"libofx/ofx_spec160_stmtrs_example.sgml", "libofx/ofx_spec201_stmtrs_example.xml"}) {
        SCOPED_TRACE(file);
        // The dispatcher does not take these extensions.
        EXPECT_EQ(Read(file), 0);
        // The rejected dispatch read must record nothing in modes.
        EXPECT_TRUE(modes.empty());
        ASSERT_EQ(Read(file, true), 2);
        EXPECT_EQ(records[0]->AccountID(), "999988");
        EXPECT_DOUBLE_EQ(records[0]->AmountOut(), 200);
        EXPECT_EQ(records[0]->CheckNum(), "1000");
        EXPECT_EQ(records[0]->Reference(), "00002");
        EXPECT_DOUBLE_EQ(records[1]->AmountOut(), 300);
    }
    // This runs after the loop, so it checks the .xml file that was read last. Its date has no
    // time fraction.
    EXPECT_DOUBLE_EQ(records[0]->Date(), Day(1999, 10, 4));
}

TEST_F(OFXSamples, ParseFileLoadsAndReads) {
    // The load callback ignores both ints and always returns true, so loading never stops early.
    const TLoadCallback load = [](int, int) { return true; };
    // The item callback takes ownership of each transaction and stores it in the fixture's
    // records, so the same checks used after Read work here too.
    const TImportItemCallback view = [this](std::unique_ptr<TParsedTransaction> t) {
        records.push_back(std::move(t));
    };
    EXPECT_EQ(
        TOFXParser::ParseFile(
            (kSamples / "ledger-autosync/accented_characters_latin1.ofx").string(), load, view),
        1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->Payee(), "Virement Interac \xC3\xA0: Jean");
    // FileName keeps only the last path component, not the sample directory.
    EXPECT_EQ(records[0]->FileName(), "accented_characters_latin1.ofx");
    // A missing file throws std::runtime_error instead of returning a count of 0.
    EXPECT_THROW(TOFXParser::ParseFile((kSamples / "no such file.ofx").string(), load, view),
                 std::runtime_error);
}

}  // namespace
