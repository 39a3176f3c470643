// Small QIF files of our own read through the program's own path: each shows one kind of file
// that exports in the wild are made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "tests/statement/QifFileRead.h"

namespace {

namespace fs = std::filesystem;

fs::path Data(const char* name) {
    return fs::path(BROVANE_TEST_DATA_DIR) / name;
}

using QifFiles = QifFileTest;

// Each file name maps to the counts and the text encoding its read should give, and
// ExpectQifFileReads from QifFileRead.h checks them, getting the name as well as the path. The
// empty file is listed with every count at zero and Utf8.
TEST_F(QifFiles, EachFileReadsWithItsCounts) {
    const std::map<std::string, QifFileCounts> files = {
        {"qif_empty_file.qif", {0, 0, 0, 0, TextEncoding::Utf8}},
        {"qif_windows1252_unterminated_last_record.qif", {1, 1, 0, 0, TextEncoding::Windows1252}},
        {"qif_bank_splits_addresses_running_balance.qif", {3, 3, 0, 0, TextEncoding::Utf8}},
        {"qif_investment_shares_in_and_buy_with_transfer.qif", {2, 2, 0, 0, TextEncoding::Utf8}},
        {"qif_account_blocks_before_each_register.qif", {4, 4, 0, 0, TextEncoding::Utf8}},
        {"qif_full_export_lists_registers_memorized.qif", {8, 5, 4, 3, TextEncoding::Windows1252}},
    };
    // std::map visits its keys in sorted order, so the files are checked alphabetically rather
    // than in the order the table lists them.
    for (const auto& [name, counts] : files) ExpectQifFileReads(Data(name.c_str()), name, &counts);
}

// The file is Windows-1252 and its last record has no closing ^. The single transaction still
// arrives, and its payee is compared with UTF-8 bytes, so the read converts the text instead of
// passing the file's bytes through.
TEST_F(QifFiles, Windows1252TextAndAnUnterminatedLastRecord) {
    const auto read = ReadQifFile(Data("qif_windows1252_unterminated_last_record.qif"));
    ASSERT_EQ(read->transactions.size(), 1u);
    const TParsedTransaction& t = *read->transactions[0];
    EXPECT_EQ(t.Payee(), "CAF\xC3\x89 \xC2\xA3 \xE2\x82\xAC \xE2\x84\xA2 ROW");
    EXPECT_EQ(t.Amount(), -42);
    // Date() is a day serial that may carry a time-of-day fraction, so flooring it compares only
    // the day with Day(...).
    EXPECT_EQ(std::floor(t.Date()), Day(2012, 11, 5));
}

TEST_F(QifFiles, SplitLinesAddressesAndRunningBalance) {
    const auto read = ReadQifFile(Data("qif_bank_splits_addresses_running_balance.qif"));
    ASSERT_EQ(read->transactions.size(), 3u);
    // The first record is a split parent: its category is "--Split--" and each split line has its
    // own category and SplitAmount. The lines -15 and -5 add up to the parent's -20.
    const TParsedTransaction& parent = *read->transactions[0];
    // "2/ 3'01": a blank inside the date and an apostrophe before a year of this century.
    EXPECT_EQ(std::floor(parent.Date()), Day(2001, 2, 3));
    EXPECT_EQ(parent.Amount(), -20);
    EXPECT_EQ(parent.RawCategory(), "--Split--");
    ASSERT_EQ(parent.Split().size(), 2u);
    EXPECT_EQ(parent.Split()[0]->RawCategory(), "[Savings]");
    EXPECT_EQ(parent.Split()[0]->SplitAmount(), -15);
    // The split line reports the parent's payee, since a split line takes the payee known when it
    // starts.
    EXPECT_EQ(parent.Split()[0]->Payee(), "Corner Shop");
    EXPECT_EQ(parent.Split()[1]->RawCategory(), "Food");
    EXPECT_EQ(parent.Split()[1]->SplitAmount(), -5);

    const TParsedTransaction& rent = *read->transactions[1];
    // The check number is kept as text, so it is compared with "2041" rather than a number.
    EXPECT_EQ(rent.CheckNum(), "2041");
    EXPECT_EQ(rent.Amount(), -1200);
    EXPECT_EQ(rent.Split().size(), 2u);
    EXPECT_EQ(std::floor(rent.Date()), Day(2001, 2, 4));

    const TParsedTransaction& wages = *read->transactions[2];
    // Successive address lines are joined with no separator, which gives "St.Brookton".
    EXPECT_EQ(wages.Address(), "12 High St.Brookton, ZZ40404");
    EXPECT_EQ(wages.Memo(), "February wages");
    // The balance runs through the register: -20 and -1200 from the two earlier records plus this
    // record's 310.5 give -909.5. EXPECT_DOUBLE_EQ allows for the rounding of the sum.
    EXPECT_DOUBLE_EQ(wages.Balance(), -20 - 1200 + 310.5);
}

TEST_F(QifFiles, InvestmentRecords) {
    const auto read = ReadQifFile(Data("qif_investment_shares_in_and_buy_with_transfer.qif"));
    ASSERT_EQ(read->transactions.size(), 2u);
    const TParsedTransaction& shares = *read->transactions[0];
    // The code 4 is what an Invst register header gives in the parser tests.
    EXPECT_EQ(shares.AccountType(), 4);
    EXPECT_EQ(shares.InvestmentAction(), "ShrsIn");
    EXPECT_EQ(shares.SecurityName(), "widget co");
    EXPECT_DOUBLE_EQ(shares.Quantity(), 12.5);
    EXPECT_DOUBLE_EQ(shares.Price(), 20.5);
    // 12.5 shares at 20.5 make 256.25. That value is exact in binary, so plain EXPECT_EQ is
    // enough.
    EXPECT_EQ(shares.AmountIn(), 256.25);
    const TParsedTransaction& buy = *read->transactions[1];
    EXPECT_EQ(buy.InvestmentAction(), "BuyX");
    EXPECT_EQ(buy.RawCategory(), "[Everyday]");
    // For BuyX the bracketed category names the transfer account, and the $ line supplies the
    // amount moved, 84.
    EXPECT_EQ(buy.AmountTransferred(), 84);
    EXPECT_EQ(buy.Memo(), "Price as of 3/19/97");
}

TEST_F(QifFiles, AccountBlocksBeforeEachRegister) {
    const auto read = ReadQifFile(Data("qif_account_blocks_before_each_register.qif"));
    ASSERT_EQ(read->transactions.size(), 4u);
    // "4/10' 3" is read with its blank removed.
    EXPECT_EQ(std::floor(read->transactions[0]->Date()), Day(2003, 4, 10));
    // The second record takes its account name from the !Account block that comes before its
    // register.
    const TParsedTransaction& pay = *read->transactions[1];
    EXPECT_EQ(pay.AccountName(), "Everyday");
    EXPECT_EQ(pay.Payee(), "Employer");
    ASSERT_EQ(pay.Split().size(), 3u);
    // The split lines must add up to the parent amount. EXPECT_NEAR is used because adding doubles
    // in a loop can drift in the last bits.
    double sum = 0;
    for (const TParsedTransaction* line : pay.Split()) sum += line->SplitAmount();
    EXPECT_NEAR(sum, pay.Amount(), 1e-9);
    EXPECT_NEAR(pay.Balance(), 920, 1e-9);
    // Each register after its own account block carries that block's name and type code.
    EXPECT_EQ(read->transactions[2]->AccountName(), "Shares Held");
    EXPECT_EQ(read->transactions[2]->AccountType(), 5);
    EXPECT_EQ(read->transactions[3]->AccountName(), "Broker");
    EXPECT_EQ(read->transactions[3]->InvestmentAction(), "DivX");
    EXPECT_EQ(read->transactions[3]->AmountTransferred(), 1.25);
}

TEST_F(QifFiles, FullExportWithListsRegistersAndMemorized) {
    const auto read = ReadQifFile(Data("qif_full_export_lists_registers_memorized.qif"));
    // A no-break space (byte A0) keeps its place at the start of the category name.
    const auto refund =
        std::find_if(read->categories.begin(), read->categories.end(), [](const auto& c) {
            return c->Name() ==
                   "\xC2\xA0"
                   "Sales Tax:Refund";
        });
    ASSERT_NE(refund, read->categories.end());
    // Categories are numbered by row from 1 in file order, so the first is row 1 and the last, the
    // fourth, is row 4.
    EXPECT_EQ(read->categories.front()->Name(), "Car");
    EXPECT_EQ(read->categories.front()->Row(), 1);
    EXPECT_EQ(read->categories.back()->Row(), 4);

    // The security list is global state filled by the read. The transaction below names the
    // security in a different case from the lookup key, yet it still receives that security's
    // ticker and ID.
    ASSERT_NE(SecurityList(), nullptr);
    const TSecurity* acme = SecurityList()->Find("ACME WIDGETS");
    ASSERT_NE(acme, nullptr);
    EXPECT_EQ(acme->Ticker, "ACMW");
    EXPECT_EQ(acme->TypeID, "Stock");
    const auto move =
        std::find_if(read->transactions.begin(), read->transactions.end(),
                     [](const auto& t) { return t->SecurityName() == "Acme Widgets"; });
    ASSERT_NE(move, read->transactions.end());
    EXPECT_EQ((*move)->Ticker(), "ACMW");
    EXPECT_EQ((*move)->SecurityID(), acme->ID);
    EXPECT_EQ((*move)->Quantity(), 20);

    ASSERT_EQ(read->memorized.size(), 3u);
    // Memorized records report their kind as text rather than as the letter of their K line.
    EXPECT_EQ(read->memorized[0]->TransType(), "Check transaction");
    EXPECT_EQ(read->memorized[0]->Amount(), -40);
    EXPECT_EQ(read->memorized[1]->TransType(), "Payment transaction");
    EXPECT_EQ(read->memorized[1]->Split().size(), 2u);
    EXPECT_EQ(read->memorized[2]->InvestmentAction(), "SellX");
    EXPECT_EQ(read->memorized[2]->TransType(), "Investment transaction");

    // Each register keeps its own type code.
    std::map<std::string, int> types;
    // The map is keyed by account name and the last record seen wins. Each account's records share
    // one type, so the order of the records does not change the result.
    for (const auto& t : read->transactions) types[t->AccountName()] = t->AccountType();
    EXPECT_EQ(types["Chequing"], 1);
    EXPECT_EQ(types["Wallet"], 3);
    EXPECT_EQ(types["Visa"], 2);
    EXPECT_EQ(types["Loan"], 6);
}

}  // namespace
