// Small OFX-family files of our own: each shows one kind of file that banks and brokers send.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "statement/DateSerial.h"
#include "tests/statement/OfxFileRead.h"
#include "tests/support/Dates.h"

namespace {

namespace fs = std::filesystem;

// Builds on OfxFileTest, which supplies ReadPath, ExpectReads, records, modes, Actions and
// ParsedAccountList; Data resolves a file name inside the directory named by
// BROVANE_TEST_DATA_DIR.
class OFXFiles : public OfxFileTest {
protected:
    static fs::path Data(const std::string& name) { return fs::path(BROVANE_TEST_DATA_DIR) / name; }
    // With direct false the file goes through the dispatcher that picks a reader by extension;
    // true takes the other path, which the last test shows the headerless files need.
    int Read(const std::string& name, bool direct = false) { return ReadPath(Data(name), direct); }
};

TEST_F(OFXFiles, EachFileReads) {
    // Maps each data file to the direct flag it needs; only the two headerless files need true.
    const std::map<std::string, bool> files = {
        {"ofx_checking_tab_indented_fractional_seconds.ofx", false},
        {"qfx_credit_card_on_one_line.qfx", false},
        {"ofx_latin1_payee_with_time_zone.ofx", false},
        {"ofc_bank_statement_latin1.ofc", false},
        {"ofx_brokerage_stock_fund_income_cash.ofx", false},
        {"ofx_statements_without_transactions.ofx", false},
        {"ofx_headerless_with_comments.sgml", true},
        {"ofx_headerless_with_comments.xml", true},
    };
    // Each file must read through ExpectReads before the tests below check its contents one by
    // one.
    for (const auto& [name, direct] : files) ExpectReads(Data(name), direct);
}

TEST_F(OFXFiles, CheckingStatementWithTabsAndFractionalSeconds) {
    // The return value is the number of records read, and records holds them in file order.
    ASSERT_EQ(Read("ofx_checking_tab_indented_fractional_seconds.ofx"), 2);
    const TParsedTransaction& first = *records[0];
    EXPECT_EQ(first.AccountID(), "700-15~2");
    EXPECT_EQ(first.BankID(), "11122233");
    EXPECT_EQ(first.AccountName(), "CHECKING");
    EXPECT_EQ(first.Currency(), "USD");
    // A date carries the time of day as a fraction of a day, so + 0.5 is noon.
    EXPECT_DOUBLE_EQ(first.Date(), Day(2019, 2, 14) + 0.5);
    EXPECT_DOUBLE_EQ(first.AmountIn(), 0.02);
    EXPECT_EQ(first.Payee(), "INTEREST PAID");
    EXPECT_EQ(first.Reference(), "A-101");
    EXPECT_EQ(records[1]->CheckNum(), "88");
    EXPECT_DOUBLE_EQ(records[1]->AmountOut(), 40);
    // The ledger balance belongs to the last record; earlier ones are worked back from it.
    EXPECT_DOUBLE_EQ(records[1]->Balance(), 60.02);
    // Worked back: the later record took 40 out, so before it the balance was 60.02 + 40 = 100.02.
    EXPECT_DOUBLE_EQ(records[0]->Balance(), 60.02 + 40);
}

TEST_F(OFXFiles, CreditCardFileOnOneLine) {
    ASSERT_EQ(Read("qfx_credit_card_on_one_line.qfx"), 2);
    EXPECT_EQ(records[0]->AccountID(), "4000111122223333");
    // A credit-card file gives the numeric account type 2 together with the raw type text "Credit
    // Card".
    EXPECT_EQ(records[0]->AccountType(), 2);
    EXPECT_EQ(records[0]->AccountRawType(), "Credit Card");
    EXPECT_EQ(records[0]->Currency(), "CAD");
    EXPECT_DOUBLE_EQ(records[0]->Date(), Day(2025, 1, 6) + 0.5);
    EXPECT_EQ(records[0]->Payee(), "B&B BAKERY");
    EXPECT_DOUBLE_EQ(records[1]->AmountIn(), 50);
    EXPECT_EQ(records[1]->Payee(), "PAYMENT THANK YOU");
    // The last record carries the statement's ledger balance of 300.
    EXPECT_DOUBLE_EQ(records[1]->Balance(), 300);
}

TEST_F(OFXFiles, LatinOneAndOFCFiles) {
    ASSERT_EQ(Read("ofx_latin1_payee_with_time_zone.ofx"), 1);
    // The expected payee is written as UTF-8 byte sequences, so the reader converts the file's
    // single-byte text before handing it over.
    EXPECT_EQ(records[0]->Payee(), "Caf\xC3\xA9 \xC3\xA0 Gen\xC3\xA8ve");
    // The local clock time is kept: 9.5 / 24 is half past nine, with no shift for the zone given
    // in the file.
    EXPECT_DOUBLE_EQ(records[0]->Date(), Day(2016, 7, 11) + 9.5 / 24);
    EXPECT_DOUBLE_EQ(records[0]->AmountOut(), 12.34);

    ASSERT_EQ(Read("ofc_bank_statement_latin1.ofc"), 2);
    EXPECT_EQ(records[0]->Memo(), "Tarifa de manuten\xC3\xA7\xC3\xA3o");
    EXPECT_DOUBLE_EQ(records[0]->AmountOut(), 30);
    // The transaction type is delivered as the raw text found in the file, here "1".
    EXPECT_EQ(records[0]->TransType(), "1");
    EXPECT_EQ(records[0]->AccountRawType(), "Bank");
    EXPECT_EQ(records[1]->Memo(), "Dep\xC3\xB3sito");
    EXPECT_DOUBLE_EQ(records[1]->AmountIn(), 100);
}

TEST_F(OFXFiles, BrokerageStatement) {
    ASSERT_EQ(Read("ofx_brokerage_stock_fund_income_cash.ofx"), 6);
    // The empty key counts the one record that has no investment action.
    EXPECT_EQ(Actions(), (std::map<std::string, int>{{"", 1},
                                                     {"BUYMF", 1},
                                                     {"BUYSTOCK", 1},
                                                     {"INCOME", 1},
                                                     {"SELLMF", 1},
                                                     {"SELLSTOCK", 1}}));
    const TParsedTransaction& buy = *records[0];
    EXPECT_EQ(buy.InvestmentAction(), "BUYSTOCK");
    EXPECT_EQ(buy.SecurityName(), "EXAMPLE GADGETS INC");
    EXPECT_EQ(buy.Ticker(), "EXGD");
    EXPECT_EQ(buy.SecurityType(), "CUSIP");
    EXPECT_DOUBLE_EQ(buy.Quantity(), 10);
    EXPECT_DOUBLE_EQ(buy.Price(), 12.345);
    // The amount comes from the total, not from quantity times price: 10 × 12.345 would give
    // 123.45, not 125.
    EXPECT_DOUBLE_EQ(buy.AmountOut(), 125);
    // Investment statements give account type 4.
    EXPECT_EQ(buy.AccountType(), 4);
    const TParsedTransaction& dividend = *records[2];
    EXPECT_EQ(dividend.InvestmentAction(), "INCOME");
    EXPECT_DOUBLE_EQ(dividend.AmountIn(), 2.75);
    EXPECT_EQ(dividend.Ticker(), "EXGD");
    const TParsedTransaction& fund = *records[4];
    EXPECT_EQ(fund.InvestmentAction(), "BUYMF");
    EXPECT_EQ(fund.SecurityName(), "EXAMPLE INDEX FUND");
    EXPECT_DOUBLE_EQ(fund.Quantity(), 3.14159);
    // Every digit of the total counts, not only the cents.
    EXPECT_DOUBLE_EQ(fund.AmountOut(), 100.00000000000001);
}

TEST_F(OFXFiles, StatementsWithoutTransactionsLeaveNothing) {
    // A file whose statements hold no transactions gives no records, and no accounts are left
    // behind either.
    EXPECT_EQ(Read("ofx_statements_without_transactions.ofx"), 0);
    EXPECT_TRUE(ParsedAccountList().empty());
}

TEST_F(OFXFiles, SgmlAndXmlFilesReadDirectly) {
    const struct {
        const char* file;
        TDate firstDate;
    } cases[] = {
        {"ofx_headerless_with_comments.sgml", Day(2005, 3, 7)},
        {"ofx_headerless_with_comments.xml", Day(2006, 3, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The dispatcher does not take these extensions.
        EXPECT_EQ(Read(c.file), 0);
        // The refused read never called the load callback, so nothing was logged in modes.
        EXPECT_TRUE(modes.empty());
        ASSERT_EQ(Read(c.file, true), 2);
        EXPECT_EQ(records[0]->AccountID(), "31337");
        EXPECT_DOUBLE_EQ(records[0]->AmountOut(), 75);
        EXPECT_EQ(records[0]->CheckNum(), "501");
        EXPECT_EQ(records[0]->Reference(), "F7");
        // The two headerless files differ in the date of their first record, so each case checks
        // its own date.
        EXPECT_DOUBLE_EQ(records[0]->Date(), c.firstDate);
        EXPECT_DOUBLE_EQ(records[1]->AmountOut(), 20);
    }
}

TEST_F(OFXFiles, ParseFileLoadsAndReads) {
    // A load callback that always answers true, so the read never stops early.
    const TLoadCallback load = [](int, int) { return true; };
    const TImportItemCallback view = [this](std::unique_ptr<TParsedTransaction> t) {
        records.push_back(std::move(t));
    };
    // ParseFile opens the file itself and returns the number of records, just as ParseStrings
    // does.
    EXPECT_EQ(
        TOFXParser::ParseFile(Data("ofx_latin1_payee_with_time_zone.ofx").string(), load, view), 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->Payee(), "Caf\xC3\xA9 \xC3\xA0 Gen\xC3\xA8ve");
    // FileName keeps only the last part of the path that was passed in.
    EXPECT_EQ(records[0]->FileName(), "ofx_latin1_payee_with_time_zone.ofx");
    // A path that cannot be opened raises std::runtime_error instead of returning 0.
    EXPECT_THROW(TOFXParser::ParseFile(Data("no such file.ofx").string(), load, view),
                 std::runtime_error);
}

}  // namespace
