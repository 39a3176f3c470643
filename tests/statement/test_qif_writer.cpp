// The QIF writer: the lines of one record for each kind of target program, the account header
// and account list, texts that must not break a line, and records read back by the QIF reader.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "statement/DateSerial.h"
#include "statement/FormatMask.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/QIFParser.h"
#include "statement/TextDecoding.h"
#include "tests/support/Dates.h"
#include "tests/support/RegionalSettings.h"

namespace {

using Lines = std::vector<std::string>;

// The writer's options are static settings of TQIFParser, so every test starts from the same known
// values. TearDown drops the override again so later tests see the process-wide settings.
class QIFWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // YNAB and Money are the only targets that use this pattern; the others ignore it.
        TQIFParser::SetDateFormat("MM/DD'YYYY");
        TQIFParser::SetLimitMemo(false);
        TQIFParser::SetLimitCategory(false);
        TQIFParser::SetPassTransactionID(false);
        // The user's own settings differ from what most targets read.
        TQIFParser::SetFormatSettings(test_support::GermanSettings());
    }
    // The records this fixture owns are released before the statement model is shut down.
    void TearDown() override {
        records.clear();
        ShutdownStatementModel();
        TQIFParser::SetFormatSettings(std::nullopt);
    }

    // A record of the kind most tests start from: bank, payee and memo Shop, category Food.
    TParsedTransaction& Shop() {
        auto* t = new TParsedTransaction(&Account());
        // The 13:00 time part shows that the writer puts only the day on the date line.
        t->SetDate(Day(2017, 3, 15) + 13.0 / 24);
        t->SetPayee("Shop");
        t->SetMemo("Shop");
        t->SetRawCategory("Food");
        t->SetAmount(-12.5);
        return *t;
    }

    TParsedAccount& Account() {
        // The account is created lazily on first use and shared by every record made in one test.
        if (account == nullptr) account = new TParsedAccount("file.qif");
        return *account;
    }

    // The "left over" entry proves that TransactionToQIF replaces the vector's contents. "0.00" is
    // the amount mask and "0.0000" the mask for price and quantity.
    static Lines Write(TParsedTransaction& t, int target = qtQuicken2017PC, bool cleared = false) {
        Lines lines{"left over"};
        TQIFParser::TransactionToQIF(t, lines, "0.00", "0.0000", cleared, target);
        return lines;
    }

    TParsedAccount* account = nullptr;  // in ParsedAccountList
    std::vector<std::unique_ptr<TParsedTransaction>> records;
};

// A "C*" line appears only when the cleared flag is set, and only for targets that write a cleared
// state at all.
TEST_F(QIFWriterTest, BankRecordFollowsTheTarget) {
    struct Case {
        int target;
        bool alwaysCleared;
        Lines expected;
    };
    const Case cases[] = {
        {qtQuicken2017PC, false, {"D03/15'2017", "T-12.50", "LFood", "PShop", "^"}},
        {qtQuicken2017PC, true, {"D03/15'2017", "T-12.50", "LFood", "C*", "PShop", "^"}},
        {qtQuickenFrenchOld, true, {"D03/15'2017", "T-12.50", "LFood", "C*", "PShop", "^"}},
        // Day-first targets write no cleared state.
        {qtNetSuite, true, {"D15/03/2017", "T-12.50", "LFood", "PShop", "^"}},
        {qtAccountEdge, false, {"D15/03/2017", "T-12.50", "LFood", "PShop", "^"}},
        // Only the old non-US money program reads the user's decimal separator.
        {qtOldMSMoneyNonUS, true, {"D15/03/2017", "T-12,50", "LFood", "PShop", "^"}},
        {qtYNAB, false, {"D03/15'2017", "T-12.50", "LFood", "PShop", "^"}},
        {qtMSMoney, true, {"D03/15'2017", "T-12.50", "LFood", "C*", "PShop", "^"}},
    };
    for (const Case& c : cases) {
        // Each case gets a new record from Shop(), so no case sees changes made by an earlier one.
        EXPECT_EQ(Write(Shop(), c.target, c.alwaysCleared), c.expected)
            << "target " << c.target << (c.alwaysCleared ? " cleared" : "");
    }
}

TEST_F(QIFWriterTest, ProcessWideSettingsServeWhenNoneAreGiven) {
    // Without an override the writer falls back to DefaultFormatSettings(). Only qtOldMSMoneyNonUS
    // then turns its decimal point into a comma.
    TQIFParser::SetFormatSettings(std::nullopt);
    DefaultFormatSettings() = test_support::GermanSettings();
    EXPECT_EQ(Write(Shop(), qtOldMSMoneyNonUS)[1], "T-12,50");
    EXPECT_EQ(Write(Shop(), qtMYOB)[1], "T-12.50");
    // The defaults are restored so that no later test inherits the German settings.
    DefaultFormatSettings() = FormatSettings{};
    EXPECT_EQ(Write(Shop(), qtOldMSMoneyNonUS)[1], "T-12.50");
}

TEST_F(QIFWriterTest, DateFormatOptionServesOnlyYnabAndMoney) {
    struct Case {
        const char* pattern;
        int target;
        const char* expected;
    };
    const Case cases[] = {
        {"DD.MM.YYYY", qtYNAB, "D15.03.2017"},
        {"\"YYYY-MM-DD\"", qtMSMoney, "D2017-03-15"},
        // "/" is written as it stands, not as the user's date separator ".".
        {"MM/DD/YY", qtYNAB, "D03/15/17"},
        {"DD'MM'YYYY", qtMSMoney, "D15'03'2017"},
        {"DD.MM.YYYY", qtQuicken2014, "D03/15'2017"},
        {"DD.MM.YYYY", qtMYOB, "D15/03/2017"},
    };
    for (const Case& c : cases) {
        // The pattern is set again on every pass, and the fixture's SetUp restores the default for
        // the next test.
        TQIFParser::SetDateFormat(c.pattern);
        EXPECT_EQ(Write(Shop(), c.target).front(), c.expected) << c.pattern;
    }
}

TEST_F(QIFWriterTest, RecordWithoutDateWritesNoDateLine) {
    TParsedTransaction& t = Shop();
    // A date of 0 means the record has no date, so no "D" line is written.
    t.SetDate(0);
    EXPECT_EQ(Write(t), (Lines{"T-12.50", "LFood", "PShop", "^"}));
}

TEST_F(QIFWriterTest, InvalidMaskRaisesAndLeavesTheLines) {
    Lines lines{"kept"};
    // "x" is not a valid number mask, so the call throws FormatError before it replaces the lines,
    // unlike a successful Write, which removes "left over".
    EXPECT_THROW(TQIFParser::TransactionToQIF(Shop(), lines, "x", "0.00", false, 0), FormatError);
    EXPECT_EQ(lines, Lines{"kept"});
}

TEST_F(QIFWriterTest, FieldsInTheirOrder) {
    // The expected lines show the fixed order D, N, T, A, L, C, F, M, P, ^. The memo differs from
    // the payee so that an "M" line appears.
    TParsedTransaction& t = Shop();
    t.SetCheckNum("1001");
    t.SetAddress("12 High St");
    t.SetMemo("weekly");
    t.SetCleared("X");
    t.SetReimbursed("R");
    EXPECT_EQ(Write(t), (Lines{"D03/15'2017", "N1001", "T-12.50", "A12 High St", "LFood", "CX",
                               "FR", "Mweekly", "PShop", "^"}));
}

// Cleanup turns ' into a blank, * into - and ! into a period. A memo equal to the payee gets no
// "M" line. The payee is cut to 255 characters, or to 64 when the memo limit is on.
TEST_F(QIFWriterTest, TextsAreCleanedAndCut) {
    struct Case {
        const char* payee;
        const char* memo;
        bool limitMemo;
        std::string expectedPayee;
        std::string expectedMemo;  // empty: no "M" line
    };
    // Each "é" takes two bytes in UTF-8, so this string is 70 characters and 140 bytes long.
    const std::string e70 = [] {
        std::string s;
        for (int i = 0; i < 70; ++i) s += "é";
        return s;
    }();
    // The first 64 characters are the first 128 bytes.
    const std::string e64 = e70.substr(0, 64 * 2);
    const std::string long300(300, 'a');
    const Case cases[] = {
        {"Joe's *Diner*!", "Joe's *Diner*!", false, "PJoe s -Diner-.", ""},
        {"Shop", "it's", false, "PShop", "Mit s"},
        // Characters are counted, not bytes.
        {e70.c_str(), "", true, "P" + e64, ""},
        {long300.c_str(), long300.c_str(), false, "P" + long300.substr(0, 255), ""},
        {long300.c_str(), "m", true, "P" + long300.substr(0, 64), "Mm"},
    };
    for (const Case& c : cases) {
        TQIFParser::SetLimitMemo(c.limitMemo);
        TParsedTransaction& t = Shop();
        t.SetPayee(c.payee);
        t.SetMemo(c.memo);
        const Lines lines = Write(t);
        std::string payee, memo;
        for (const std::string& line : lines) {
            if (line[0] == 'P') payee = line;
            if (line[0] == 'M') memo = line;
        }
        EXPECT_EQ(payee, c.expectedPayee) << c.payee;
        EXPECT_EQ(memo, c.expectedMemo) << c.payee;
    }
}

// The category line of a record, or "" when it has none.
std::string CategoryOf(const Lines& lines) {
    for (const std::string& line : lines)
        if (line[0] == 'L') return line;
    return "";
}

// In the expected lines, the tag is written after " /", comma-separated tags become separate "/"
// parts, and in the category part a '.' is dropped and a ',' becomes a blank.
TEST_F(QIFWriterTest, CategoryAndTagLine) {
    struct Case {
        const char* category;
        const char* ownTag;  // nullptr: the tag of the category text
        bool limitCategory;
        const char* expected;
    };
    const Case cases[] = {
        {"Food/Vacation", nullptr, false, "LFood /Vacation"},
        {"Food/a, b,c", nullptr, false, "LFood /a /b /c"},
        {"Food", "  trip ", false, "LFood /trip"},
        {"Auto.Fuel, diesel", nullptr, false, "LAutoFuel diesel"},
        {"/Vacation", nullptr, false, "L /Vacation"},
        // The tag part is cut to 32 characters, its leading blank included.
        {"Food/abcdefghijklmnopqrstuvwxyz0123456789", nullptr, false,
         "LFood /abcdefghijklmnopqrstuvwxyz0123"},
        {"Entertainment:Movies:Cinema Clubs", nullptr, true, "LEntertainment:Movies:Cinema Club"},
        {"Entertainment:Movies:Cinema Clubs", nullptr, false, "LEntertainment:Movies:Cinema Clubs"},
        {"", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        TQIFParser::SetLimitCategory(c.limitCategory);
        TParsedTransaction& t = Shop();
        t.SetRawCategory(c.category);
        if (c.ownTag != nullptr) t.SetRawTag(c.ownTag);
        EXPECT_EQ(CategoryOf(Write(t)), c.expected) << c.category;
    }
}

// When the category is "transfer" in any case and the payee starts with "Transfer to" or "Transfer
// from", the rest of the payee becomes the category. The "from" side is cleaned, as "Bob s
// Account" shows.
TEST_F(QIFWriterTest, TransferCategoryNamesTheOtherAccount) {
    struct Case {
        const char* category;
        const char* payee;
        const char* expected;
    };
    const Case cases[] = {
        {"Transfer", "Transfer to Savings", "LSavings"},
        {"TRANSFER", "TRANSFER FROM Bob's Account", "LBob s Account"},
        // The "to" side is taken from the payee as stored, before its cleaning.
        {"transfer", "Transfer to Bob's Account", "LBob's Account"},
        {"Transfer", "Rent", ""},
        {"Transfer/Tag", "Transfer to Savings", "LTransfer /Tag"},
    };
    for (const Case& c : cases) {
        TParsedTransaction& t = Shop();
        t.SetRawCategory(c.category);
        t.SetPayee(c.payee);
        EXPECT_EQ(CategoryOf(Write(t)), c.expected) << c.payee;
    }
}

// The writer strips '+' from the reference and stores it back in the record, whether or not
// passing is on. With passing on and no check number, the stripped reference becomes the "N" line;
// a check number always wins.
TEST_F(QIFWriterTest, CheckNumberAndPassedTransactionID) {
    struct Case {
        bool pass;
        const char* checkNum;
        const char* reference;
        const char* expectedN;  // "" for no "N" line
        const char* keptReference;
    };
    const Case cases[] = {
        {false, "1001", "AB+1", "N1001", "AB1"},
        {true, "1001", "AB+1", "N1001", "AB1"},
        {true, "", "+AB+12+", "NAB12", "AB12"},
        {false, "", "AB12", "", "AB12"},
        {true, "", "", "", ""},
    };
    for (const Case& c : cases) {
        TQIFParser::SetPassTransactionID(c.pass);
        TParsedTransaction& t = Shop();
        t.SetCheckNum(c.checkNum);
        t.SetReference(c.reference);
        const Lines lines = Write(t);
        std::string n;
        for (const std::string& line : lines)
            if (line[0] == 'N') n = line;
        EXPECT_EQ(n, c.expectedN) << c.reference;
        // The stored reference itself has changed, not just the written copy.
        EXPECT_EQ(t.Reference(), c.keptReference);
    }
}

// Every CR and every LF becomes a blank, and a CR LF pair becomes a single blank. The "^" inside
// the address stays because it no longer starts a line.
TEST_F(QIFWriterTest, LineBreaksInTextsDoNotBreakTheRecord) {
    TParsedTransaction& t = Shop();
    t.SetPayee("Corner\r\nCafe");
    t.SetMemo("first\nsecond\rthird");
    t.SetAddress("1 Main St\n^");
    t.SetRawCategory("Food\nDining");
    EXPECT_EQ(Write(t), (Lines{"D03/15'2017", "T-12.50", "A1 Main St ^", "LFood Dining",
                               "Mfirst second third", "PCorner Cafe", "^"}));

    struct Case {
        const char* value;
        Lines expected;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb", {"Pa b"}},
        {"a\n\nb", {"Pa  b"}},
        {"\r", {"P "}},
    };
    for (const Case& c : cases) {
        Lines lines;
        // An empty value writes no line at all.
        TQIFParser::TransactionItemToQIF(lines, "P", c.value);
        EXPECT_EQ(lines, c.expected);
    }
}

// For trades the check number gives way to an "N" action line and the security goes on a "Y" line
// after "T". A purchase is written without its sign. The price is the amount net of commission per
// share: 125/10 = 12.5 for the buy and (250 − 4.95)/20 = 12.2525 for the sell.
TEST_F(QIFWriterTest, InvestmentRecords) {
    struct Case {
        const char* action;
        const char* memo;
        double amount;
        double quantity;
        double commission;
        Lines expected;
    };
    const Case cases[] = {
        {"BuyStock",
         "Acme",
         -125,
         10,
         0,
         {"D03/15'2017", "T125.00", "YAcme Corp", "NBUY", "I12.5000", "Q10.0000", "PAcme", "^"}},
        {"SellX",
         "Sold",
         250,
         -20,
         4.95,
         {"D03/15'2017", "T250.00", "YAcme Corp", "NSELLX", "I12.2525", "Q-20.0000", "O4.9500",
          "MSold", "PAcme", "^"}},
        {"Buy",
         "Change in market value",
         -125,
         10,
         0,
         {"D03/15'2017", "T125.00", "YAcme Corp", "NReinvDiv", "I12.5000", "Q10.0000",
          "MChange in market value", "PAcme", "^"}},
        // Without a quantity the check number line stays and the amount keeps its sign.
        {"interest income",
         "Acme",
         -3,
         0,
         0,
         {"D03/15'2017", "N77", "T-3.00", "YAcme Corp", "NINTINC", "I0.0000", "Q0.0000", "PAcme",
          "^"}},
    };
    for (const Case& c : cases) {
        TParsedTransaction& t = Shop();
        // The empty category keeps any "L" line out of the expected output.
        t.SetRawCategory("");
        t.SetPayee("Acme");
        t.SetMemo(c.memo);
        t.SetCheckNum("77");
        t.SetInvestmentAction(c.action);
        // The "Y" line shows the name without its blanks.
        t.SetSecurityName(" Acme Corp ");  // written trimmed
        t.SetAmount(c.amount);
        t.SetQuantity(c.quantity);
        t.SetCommission(c.commission);
        EXPECT_EQ(Write(t), c.expected) << c.action;
    }
}

// Outside investments the action is still written, trimmed and upper-cased, as an "N" line after
// the category.
TEST_F(QIFWriterTest, ReminderActionOutsideInvestments) {
    TParsedTransaction& t = Shop();
    t.SetInvestmentAction(" reminder ");
    EXPECT_EQ(Write(t), (Lines{"D03/15'2017", "T-12.50", "LFood", "NREMINDER", "PShop", "^"}));
}

// Split lines are written only once at least two of them have a nonzero amount. Then all of them
// are written, the zero one included, and their memos are cleaned ("lunch*" becomes "lunch-").
TEST_F(QIFWriterTest, SplitLinesOnlyWithTwoNonZeroAmounts) {
    TParsedTransaction& parent = Shop();
    // Clearing the parent's category keeps its "L" line out, so the split lines follow "P"
    // directly.
    parent.SetRawCategory("");
    auto split = [&](const char* category, const char* memo, double amount) {
        auto* line = new TParsedTransaction(&Account());
        line->SetRawCategory(category);
        line->SetMemo(memo);
        line->SetSplitAmount(amount);
        parent.AddSplitTransaction(line);
    };
    split("Food", "lunch*", -10);
    split("Fuel", "", 0);
    EXPECT_EQ(Write(parent), (Lines{"D03/15'2017", "T-12.50", "PShop", "^"}));

    // Every split line shows where it begins, also without memo or category.
    split("", "", -2.5);
    EXPECT_EQ(Write(parent), (Lines{"D03/15'2017", "T-12.50", "PShop", "Elunch-", "SFood",
                                    "$-10.00", "E", "SFuel", "$0.00", "E", "S", "$-2.50", "^"}));
}

TEST_F(QIFWriterTest, SplitTextsAreCut) {
    TParsedTransaction& parent = Shop();
    for (int i = 0; i < 2; ++i) {
        auto* line = new TParsedTransaction(&Account());
        // Cutting to 40 characters drops the trailing apostrophe, and cutting the memo to 64 drops
        // the line feed after the 70 m's.
        line->SetRawCategory(std::string(50, 'c') + "'");
        line->SetMemo(std::string(70, 'm') + "\n");
        line->SetSplitAmount(-1);
        parent.AddSplitTransaction(line);
    }
    const Lines lines = Write(parent);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[4], "E" + std::string(64, 'm'));
    EXPECT_EQ(lines[5], "S" + std::string(40, 'c'));
}

// Actions are trimmed and upper-cased, with "BuyStock" mapped to "BUY" and "SellMF" to "SELL". An
// empty action stays empty.
TEST(QIFWriterNames, InvestmentActions) {
    struct Case {
        const char* raw;
        const char* expected;
    };
    const Case cases[] = {
        {" buystock ", "BUY"}, {"BUY", "BUY"},       {"BuyX", "BUYX"}, {"SellMF", "SELL"},
        {"sellx", "SELLX"},    {"ShrsIn", "SHRSIN"}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(TQIFParser::GetInvestmentAction(c.raw), c.expected);
}

// The raw type decides the result, and the fallback is used only when the raw type is empty.
// Bank-like names and two empty inputs give "Bank", and "oth a" is written as "Oth A".
TEST(QIFWriterNames, AccountTypes) {
    struct Case {
        const char* raw;
        const char* fallback;
        const char* expected;
    };
    const Case cases[] = {
        {"Checking", "", "Bank"},   {"", "Credit Card", "CCard"}, {"CCard", "Bank", "CCard"},
        {"Cash", "", "Cash"},       {"Invst", "", "Invst"},       {"Investment", "", "Invst"},
        {"oth a", "", "Oth A"},     {"Oth L", "", "Oth L"},       {"SAVINGS", "", "Bank"},
        {"CREDITLINE", "", "Bank"}, {"MONEYMRKT", "", "Bank"},    {"", "", "Bank"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TQIFParser::QIFAccountType(c.raw, c.fallback), c.expected) << c.raw;
    }
}

TEST(QIFWriterNames, CleanupAndTargets) {
    EXPECT_EQ(TQIFParser::Cleanup("a*b!c'd"), "a-b.c d");
    std::vector<std::string> targets{"old"};
    // The vector's old contents are replaced by one name for each target, indexed by the target
    // constants.
    FillQIFTargets(&targets);
    ASSERT_EQ(targets.size(), 12u);
    EXPECT_EQ(targets[qtQuicken2017PC], "Quicken 2017 for PC");
    EXPECT_EQ(targets[qtOldMSMoneyNonUS], "old MS Money non US");
    EXPECT_EQ(targets[qtQuickenFrenchOld], "Quicken French before 2015-16");
    FillQIFTargets();
}

// Quicken 2015 PC and French 2015 write an "!ACCOUNT" block only for the investment account.
// Quicken 2017, Mac 2007 and French Old always write one, and YNAB and MYOB never do.
TEST_F(QIFWriterTest, AccountHeaderByTarget) {
    TParsedAccount& bank = Account();
    bank.SetAccountName("Main");
    bank.SetAccountRawType("Checking");
    auto* broker = new TParsedAccount("file.qif");
    broker->SetAccountName("Broker");
    broker->SetAccountRawType("Investment");

    struct Case {
        const TParsedAccount* account;
        int target;
        Lines expected;
    };
    const Case cases[] = {
        {&bank, qtQuicken2015PC, {"!Type:Bank"}},
        {broker, qtQuicken2015PC, {"!ACCOUNT", "NBroker", "TInvst", "^", "!Type:Invst"}},
        {&bank, qtQuickenFrench2015, {"!Type:Bank"}},
        {&bank, qtQuicken2017PC, {"!ACCOUNT", "NMain", "TBank", "^", "!Type:Bank"}},
        {&bank, qtQuickenMac2007, {"!ACCOUNT", "NMain", "TBank", "^", "!Type:Bank"}},
        {&bank, qtQuickenFrenchOld, {"!ACCOUNT", "NMain", "TBank", "^", "!Type:Bank"}},
        {broker, qtYNAB, {"!Type:Invst"}},
        {broker, qtMYOB, {"!Type:Invst"}},
        {nullptr, qtQuicken2014, {"!ACCOUNT", "NDefault", "TCCard", "^", "!Type:CCard"}},
    };
    for (const Case& c : cases) {
        Lines lines{"left over"};
        // The fallback type "CCard" and name "Default" are used only in the null-account case.
        TQIFParser::QIFAccountInfo(c.account, lines, "CCard", "Default", c.target);
        EXPECT_EQ(lines, c.expected) << "target " << c.target;
    }

    // The names and types the user chose for the output come first.
    bank.SetTargetAccountName("Joint");
    bank.SetTargetAccountRawType("Credit Card");
    Lines lines;
    TQIFParser::QIFAccountInfo(&bank, lines, "Bank", "Default", qtQuicken2014);
    EXPECT_EQ(lines, (Lines{"!ACCOUNT", "NJoint", "TCCard", "^", "!Type:CCard"}));
    // With both names empty, the fallback name is used, while the chosen target type still holds.
    bank.SetTargetAccountName("");
    bank.SetAccountName("");
    TQIFParser::QIFAccountInfo(&bank, lines, "Bank", "Default", qtQuicken2014);
    EXPECT_EQ(lines, (Lines{"!ACCOUNT", "NDefault", "TCCard", "^", "!Type:CCard"}));
}

// The list goes before the lines already in the vector. Null entries are skipped, the target name
// is preferred over the account name, and the unnamed account gets the fallback name and type.
TEST_F(QIFWriterTest, AccountListGoesOnTop) {
    TParsedAccount& main = Account();
    main.SetAccountName("Main");
    main.SetAccountRawType("Checking");
    auto* card = new TParsedAccount("file.qif");
    card->SetTargetAccountName("Card");
    card->SetAccountName("Visa 1");
    card->SetAccountRawType("VISA");
    auto* unnamed = new TParsedAccount("file.qif");

    Lines lines{"!Type:Bank", "^"};
    // "VISA" comes out as type CCard in the expected list.
    TQIFParser::QIFAccountListInfo({&main, nullptr, card, unnamed}, lines, "Cash", "Other");
    EXPECT_EQ(lines,
              (Lines{"!OPTION:AUTOSWITCH", "NMain", "TBank", "^", "NCard", "TCCard", "^", "NOther",
                     "TCash", "^", "!CLEAR:AUTOSWITCH", "!OPTION:AUTOSWITCH", "!Type:Bank", "^"}));
}

// ---------------------------------------------------------------------------------------------
// Written files read back by the QIF reader, with the date order and decimal separator that each
// target writes.

struct RoundTripTarget {
    int target;
    const char* pattern;    // the DateFormat option
    const char* dateOrder;  // what the reader is told
    bool decimalComma;      // the user's settings use "," (and the target writes it)
    bool accountBlocks;     // the header names each account in an "!ACCOUNT" block
};

// Runs the same read-back checks for each target in the list at the end of the file. Each target
// sets its own decimal settings and date pattern on top of the base fixture.
class QIFRoundTrip : public QIFWriterTest, public ::testing::WithParamInterface<RoundTripTarget> {
protected:
    void SetUp() override {
        QIFWriterTest::SetUp();
        // This replaces the German settings set by the base SetUp whenever the target writes a
        // decimal point.
        TQIFParser::SetFormatSettings(GetParam().decimalComma ? test_support::GermanSettings()
                                                              : test_support::EnglishSettings());
        TQIFParser::SetDateFormat(GetParam().pattern);
    }

    void TearDown() override {
        splitLines.clear();
        QIFWriterTest::TearDown();
    }

    // Joins the lines with CR LF and reads them back, and the progress callback returns true on
    // every call. The split lines taken from each parent are kept in splitLines, which TearDown
    // clears before the base fixture releases the parents.
    void Read(const Lines& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        TQIFParser::ParseStrings(
            TextLines::FromText(text), "out.qif", [](int, int) { return true; },
            [this](std::unique_ptr<TParsedTransaction> t) {
                for (TParsedTransaction* line : t->Split()) splitLines.emplace_back(line);
                records.push_back(std::move(t));
            },
            {}, {}, {}, GetParam().dateOrder, "USD");
    }

    // Writes into a separate vector and appends it, because TransactionToQIF replaces the contents
    // of the vector it is given.
    void Append(Lines& file, TParsedTransaction& t, std::string_view numberMask = "0.00") {
        Lines lines;
        TQIFParser::TransactionToQIF(t, lines, numberMask, "0.0000", false, GetParam().target);
        file.insert(file.end(), lines.begin(), lines.end());
    }

    std::vector<std::unique_ptr<TParsedTransaction>> splitLines;
};

TEST_P(QIFRoundTrip, BankAndInvestmentAccountsComeBack) {
    const RoundTripTarget& target = GetParam();
    TParsedAccount& bank = Account();
    bank.SetAccountName("Everyday");
    bank.SetAccountRawType("Checking");
    auto* broker = new TParsedAccount("file.qif");
    broker->SetAccountName("Broker");
    broker->SetAccountRawType("Investment");

    std::vector<TParsedTransaction*> written;
    auto record = [&](TParsedAccount& a, TDate date, double amount, const char* payee,
                      const char* memo, const char* category) {
        auto* t = new TParsedTransaction(&a);
        t->SetDate(date);
        t->SetAmount(amount);
        t->SetPayee(payee);
        t->SetMemo(memo);
        t->SetRawCategory(category);
        written.push_back(t);
        return t;
    };
    // Days below 13 in both places: only the right date order reads them back.
    record(bank, Day(2017, 2, 3), -12.5, "Shop", "Shop", "Food");
    record(bank, Day(2017, 3, 2), 2500.75, "Employer Inc", "January salary", "Income:Salary")
        ->SetCheckNum("DD1");
    TParsedTransaction* rent = record(bank, Day(2017, 12, 1), -900.25, "Landlord", "", "");
    rent->SetCheckNum("1001");
    rent->SetAddress("1 Main St");
    rent->SetCleared("X");
    record(bank, Day(2017, 5, 6), -1234.56, "Travel Agent", "trip", "Vacation/Summer 2017");
    // 29 February 2016 checks that a leap day comes back.
    TParsedTransaction* split = record(bank, Day(2016, 2, 29), -30, "Market", "weekly shop", "");
    auto line = [&](const char* category, const char* memo, double amount) {
        auto* l = new TParsedTransaction(&bank);
        l->SetRawCategory(category);
        l->SetMemo(memo);
        l->SetSplitAmount(amount);
        split->AddSplitTransaction(l);
    };
    line("", "", -5);  // neither memo nor category: still a split line of its own
    line("Food", "", -20.25);
    line("", "bags", -4.75);
    // The zero split still comes back because three other lines have nonzero amounts.
    line("Household", "soap", 0);

    // −129.95 is 10 × 12.5 plus 4.95 commission, so the price written, (129.95 − 4.95)/10, reads
    // back as 12.5.
    TParsedTransaction* buy = record(*broker, Day(2017, 3, 4), -129.95, "Acme Corp", "", "");
    buy->SetInvestmentAction("BuyStock");
    buy->SetSecurityName("Acme Corp");
    buy->SetQuantity(10);
    buy->SetPrice(12.5);
    buy->SetCommission(4.95);
    // 60.5 is 5 × 12.1, so with no commission the derived price is 12.1.
    TParsedTransaction* sell = record(*broker, Day(2017, 4, 3), 60.5, "Acme Corp", "half", "");
    sell->SetInvestmentAction("Sell");
    sell->SetSecurityName("Acme Corp");
    sell->SetQuantity(-5);
    sell->SetPrice(12.1);

    // Targets that name no account in the header take one account per file; the others get
    // both in one file under the account list.
    Lines file;
    for (TParsedAccount* a : {&bank, broker}) {
        Lines header;
        TQIFParser::QIFAccountInfo(a, header, "Bank", "Default", target.target);
        file.insert(file.end(), header.begin(), header.end());
        for (TParsedTransaction* t : written)
            if (t->Account() == a) Append(file, *t);
        if (!target.accountBlocks) {
            // Each account is read as a file of its own, and the lines are emptied for the next
            // account.
            Read(file);
            file.clear();
        }
    }
    if (target.accountBlocks) {
        // The account list goes on top of the file that holds both accounts.
        TQIFParser::QIFAccountListInfo({&bank, broker}, file, "Bank", "Default");
        Read(file);
    }

    ASSERT_EQ(records.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const TParsedTransaction& in = *written[i];
        const TParsedTransaction& out = *records[i];
        SCOPED_TRACE(std::string(in.Payee()) + " " + std::string(in.Memo()));
        const bool trade = !in.SecurityName().empty();
        // The written dates have no time part, so the floored date read back must equal them
        // exactly.
        EXPECT_EQ(std::floor(out.Date()), in.Date());
        // A purchase is written without its sign.
        EXPECT_DOUBLE_EQ(out.Amount(), trade && in.Amount() < 0 ? -in.Amount() : in.Amount());
        EXPECT_EQ(out.Payee(), in.Payee());
        // A memo equal to the payee is not written, so it comes back empty.
        EXPECT_EQ(out.Memo(), in.Memo() == in.Payee() ? "" : in.Memo());
        // The tag is written after a blank, which the category keeps.
        EXPECT_EQ(out.RawJustCategory(), in.RawJustCategory() + (in.RawTag().empty() ? "" : " "));
        EXPECT_EQ(out.RawTag(), in.RawTag());
        EXPECT_EQ(out.CheckNum(), in.CheckNum());
        EXPECT_EQ(out.Address(), in.Address());
        // Day-first targets write no cleared state.
        const bool dayFirst = target.target == qtNetSuite || target.target == qtMYOB ||
                              target.target == qtAccountEdge || target.target == qtOldMSMoneyNonUS;
        EXPECT_EQ(out.Cleared(), dayFirst ? "" : in.Cleared());
        // Trades are expected to come back with type code 4 and bank records with 1.
        EXPECT_EQ(out.AccountType(), trade ? 4 : 1);
        if (target.accountBlocks) {
            // Only files with "!ACCOUNT" blocks carry the account names back to the reader.
            EXPECT_EQ(out.AccountName(), in.Account()->AccountName());
        }
        if (trade) {
            EXPECT_EQ(out.InvestmentAction(),
                      TQIFParser::GetInvestmentAction(in.InvestmentAction()));
            EXPECT_EQ(out.SecurityName(), in.SecurityName());
            EXPECT_DOUBLE_EQ(out.Quantity(), in.Quantity());
            EXPECT_DOUBLE_EQ(out.Price(), in.Price());
            EXPECT_DOUBLE_EQ(out.Commission(), in.Commission());
        }
        ASSERT_EQ(out.Split().size(), in.Split().size());
        for (std::size_t k = 0; k < in.Split().size(); ++k) {
            EXPECT_DOUBLE_EQ(out.Split()[k]->SplitAmount(), in.Split()[k]->SplitAmount());
            EXPECT_EQ(out.Split()[k]->Memo(), in.Split()[k]->Memo());
            EXPECT_EQ(out.Split()[k]->RawCategory(), in.Split()[k]->RawCategory());
        }
    }
    // Record 3 is the travel agent's, whose category and tag come back joined as "Vacation /Summer
    // 2017".
    EXPECT_EQ(records[3]->RawCategory(), "Vacation /Summer 2017");
}

// Amounts with thousands separators, as a number pattern with "," writes them.
TEST_P(QIFRoundTrip, GroupedAmountsComeBack) {
    Lines file;
    TQIFParser::QIFAccountInfo(&Account(), file, "Bank", "Default", GetParam().target);
    // The amounts range from millions down to a cent, so group separators appear and the reader
    // has to drop them.
    const double amounts[] = {-1234567.89, 1000, 0.5, -0.01};
    for (double amount : amounts) {
        TParsedTransaction& t = Shop();
        t.SetAmount(amount);
        Append(file, t, "#,##0.00");
    }
    Read(file);
    ASSERT_EQ(records.size(), std::size(amounts));
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_DOUBLE_EQ(records[i]->Amount(), amounts[i]) << i;
}

// Each target is paired with the date order its output needs when read. Only qtOldMSMoneyNonUS
// uses a decimal comma, and accountBlocks is true exactly for the targets that name the bank
// account in an "!ACCOUNT" block.
INSTANTIATE_TEST_SUITE_P(
    Targets, QIFRoundTrip,
    ::testing::Values(RoundTripTarget{qtQuicken2017PC, "", "m/d/y", false, true},
                      RoundTripTarget{qtQuicken2015PC, "", "m/d/y", false, false},
                      RoundTripTarget{qtQuickenMac2007, "", "m/d/y", false, true},
                      RoundTripTarget{qtQuickenFrenchOld, "", "m/d/y", false, true},
                      RoundTripTarget{qtYNAB, "DD.MM.YYYY", "d/m/y", false, false},
                      RoundTripTarget{qtMSMoney, "YYYY-MM-DD", "y/m/d", false, false},
                      RoundTripTarget{qtNetSuite, "", "d/m/y", false, false},
                      RoundTripTarget{qtMYOB, "", "d/m/y", false, false},
                      RoundTripTarget{qtOldMSMoneyNonUS, "", "d/m/y", true, false}),
    [](const ::testing::TestParamInfo<RoundTripTarget>& info) {
        // Test names are built from the target number.
        return "target" + std::to_string(info.param.target);
    });

}  // namespace
