#include <gtest/gtest.h>

#include <string>

#include "statement/ParsedTransaction.h"

namespace {

TEST(RecordHeuristics, EnhanceMemoTable) {
    struct Case {
        std::string payee, memo;
        std::string expectedPayee, expectedMemo;
    } cases[] = {
        // The payee is only a generic label: the memo takes its place.
        {"POS PURCHASE", "CORNER CAFE 0412", "CORNER CAFE 0412", "CORNER CAFE 0412"},
        {"POS PURCHASE", "", "", ""},
        {"Pos Purchase.", "CORNER CAFE", "CORNER CAFE", "CORNER CAFE"},
        {"Mobile Purchase Sign Based", "KIOSK", "KIOSK", "KIOSK"},
        // The payee begins with a label: payee and memo trade places, the memo keeps both.
        {"POS PURCHASE - CORNER CAFE", "CORNER CAFE", "CORNER CAFE",
         "CORNER CAFE POS PURCHASE - CORNER CAFE"},
        {"BILL PAYMENT 123", "", "BILL PAYMENT 123", ""},
        // The memo begins with a label: the payee is put in front of it.
        {"CORNER CAFE", "POS PURCHASE 0412", "CORNER CAFE", "CORNER CAFE POS PURCHASE 0412"},
        {"POS PURCHASE X", "POS PURCHASE X", "POS PURCHASE X", "POS PURCHASE X"},
        // A label inside the text is not a label at its start.
        {"CARD POS PURCHASE", "CAFE", "CARD POS PURCHASE", "CAFE"},
        // Runs of blanks shrink to one, labels or not.
        {"CORNER   CAFE", "two  blanks", "CORNER CAFE", "two blanks"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetMemo(c.memo);
        t.EnhanceMemo();
        EXPECT_EQ(t.Payee(), c.expectedPayee) << c.payee << " | " << c.memo;
        EXPECT_EQ(t.Memo(), c.expectedMemo) << c.payee << " | " << c.memo;
    }
}

TEST(RecordHeuristics, EnhanceMemoLeavesTheRecordFlagsAlone) {
    TParsedTransaction t;
    t.SetPayee("POS PURCHASE");
    t.SetNotTouched();
    t.EnhanceMemo();
    EXPECT_FALSE(t.isTouched());
    EXPECT_FALSE(t.HasMemo());
}

TEST(RecordHeuristics, NeedReverseTable) {
    struct Case {
        std::string payee, memo;
        double amount;
        int expected;
    } cases[] = {
        {"STARBUCKS 123", "", 4.5, 1},
        {"STARBUCKS 123", "", -4.5, -1},
        {"STARBUCKS 123", "", -250, 0},
        {"STARBUCKS 123", "", 200, 0},
        {"STARBUCKS 123", "", 0, 0},
        {"mc donalds", "", 7, 1},
        {"", "shell oil", -30, -1},
        // Memo and payee are joined without a blank before matching.
        {"BUCKS", "STAR", 5, 1},
        {"PAYMENT THANK YOU", "", -500, 1},
        {"PAYMENT THANK YOU", "", 500, -1},
        {"PAYMENT THANK YOU", "", 0, 0},
        {"SHELL PAYMENT THANK YOU", "", 50, -1},
        {"GROCERY", "", 5, 0},
    };
    for (const Case& c : cases) {
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetMemo(c.memo);
        t.SetAmount(c.amount);
        EXPECT_EQ(t.NeedReverse(), c.expected) << c.payee << " | " << c.memo << " " << c.amount;
    }
}

TEST(RecordHeuristics, GetAccountTypeTable) {
    struct Case {
        std::string text;
        int code;
    } cases[] = {
        {"Checking", 1},         {"BANK SAVINGS", 1},    {"Debit", 1},      {"CREDITUNION", 1},
        {"SAVINGS", 8},          {"CREDITLINE", 7},      {"Mastercard", 2}, {"Credit Card", 2},
        {"American Express", 2}, {"CASH MANAGEMENT", 3}, {"INVST", 4},      {"Investment", 4},
        {"MONEYMRKT", 0},        {"CREDIT UNION", 0},    {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TParsedAccount::GetAccountType(c.text), c.code) << c.text;
}

}  // namespace
