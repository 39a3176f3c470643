/*
 * Tests for the shared parser helpers: JoinStrings with an optional per-item formatter, FNV
 * hashing rendered as text, the two conditional pickers, validation of number and date masks, and
 * RemapTransactionFields, which moves payee, memo, check number and raw category between those
 * slots according to a code for each slot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"

namespace {

// Formatter that wraps each item in brackets, showing that empty items are formatted too.
std::string Bracket(std::string_view s) {
    return "[" + std::string(s) + "]";
}

// The separator goes only between items, and an empty item still gets its formatter and its
// separator. A null formatter, or none at all, joins the items unchanged.
TEST(ParserCommons, JoinStrings) {
    const std::vector<std::string> three{"a", "", "c"};
    EXPECT_EQ(JoinStrings(";", {}, &Bracket), "");
    EXPECT_EQ(JoinStrings(";", {"only"}, &Bracket), "[only]");
    EXPECT_EQ(JoinStrings(";", three, &Bracket), "[a];[];[c]");
    EXPECT_EQ(JoinStrings("\t", three, nullptr), "a\t\tc");
    EXPECT_EQ(JoinStrings("", three), "ac");
}

// The expected hashes are written as decimal text.
TEST(ParserCommons, FnvHashAsText) {
    struct Case {
        std::string text, hash;
    } cases[] = {
        {"", "2166136261"},
        {"a", "3826002220"},
        {"foobar", "3214735720"},
        {"é", "513665217"},  // é: hashed as its two UTF-8 bytes
    };
    for (const Case& c : cases) EXPECT_EQ(FnvHashAsText(c.text), c.hash) << c.text;
}

TEST(ParserCommons, Choosers) {
    EXPECT_EQ(IfThenStr(true, "yes", "no"), "yes");
    EXPECT_EQ(IfThenStr(false, "yes", "no"), "no");
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
}

// An empty mask and an unterminated quote are rejected for both kinds. Number masks with four
// sections are rejected while two are accepted, and a date mask wrapped in '#' is accepted. The
// one-argument overload validates a date mask with no sample date or settings passed.
TEST(ParserCommons, MaskValidators) {
    const FormatSettings fs;
    TDate when = 0;
    ASSERT_TRUE(TryEncodeDate(2016, 12, 31, when));

    struct Case {
        std::string mask;
        bool valid;
    } numberMasks[] = {
        {",0.00;-,0.00", true}, {"0.00;(0.00)", true},          {"#.00", true}, {"", false},
        {"0;0;0;0", false},     {"\"unterminated 0.00", false},
    };
    for (const Case& c : numberMasks) EXPECT_EQ(IsValidNumberFormat(c.mask, fs), c.valid) << c.mask;

    const Case dateMasks[] = {
        {"YYYY-MM-DD", true}, {"m/dd/yyyy", true},       {"#YYYY-MM-DD#", true},
        {"", false},          {"\"unterminated", false},
    };
    for (const Case& c : dateMasks)
        EXPECT_EQ(IsValidDateFormat(c.mask, when, fs), c.valid) << c.mask;
    EXPECT_TRUE(IsValidDateFormat("dd/mm/yyyy"));
}

// From the cases, code 0 keeps the slot, 1 takes the check number, 2 the memo, 3 the payee and 4
// the raw category. Code 5 empties the slot, and the other codes tried (6, 255) keep it. All
// sources are read before any slot is written, so {2,3,0,0} swaps payee and memo.
TEST(ParserCommons, RemapTransactionFields) {
    struct Case {
        int payeeAs, memoAs, checkAs, categoryAs;
        std::string payee, memo, check, category;
    } cases[] = {
        {0, 0, 0, 0, "payee", "memo", "101", "Food/Trip"},
        {2, 3, 0, 0, "memo", "payee", "101", "Food/Trip"},
        {1, 4, 3, 2, "101", "Food/Trip", "payee", "memo"},
        {5, 5, 5, 5, "", "", "", ""},
        {6, 255, 0, 1, "payee", "memo", "101", "101"},
    };
    for (const Case& c : cases) {
        TParsedTransaction t;
        t.SetPayee("payee");
        t.SetMemo("memo");
        t.SetCheckNum("101");
        t.SetRawCategory("Food/Trip");
        RemapTransactionFields(t, c.payeeAs, c.memoAs, c.checkAs, c.categoryAs);
        const std::string label = std::to_string(c.payeeAs) + "," + std::to_string(c.memoAs) + "," +
                                  std::to_string(c.checkAs) + "," + std::to_string(c.categoryAs);
        EXPECT_EQ(t.Payee(), c.payee) << label;
        EXPECT_EQ(t.Memo(), c.memo) << label;
        EXPECT_EQ(t.CheckNum(), c.check) << label;
        EXPECT_EQ(t.RawCategory(), c.category) << label;
    }
}

// When every code keeps its slot, no setter runs: the record stays untouched and has no memo.
// Otherwise the remap writes through the setters. Moving the category into the memo marks the
// record and sets HasMemo, and emptying the category through SetRawCategory also empties its
// category and tag parts.
TEST(ParserCommons, RemapGoesThroughTheSetters) {
    TParsedTransaction t;
    t.SetRawCategory("Food/Trip");
    t.SetNotTouched();
    RemapTransactionFields(t, 0, 0, 0, 0);
    EXPECT_FALSE(t.isTouched());
    EXPECT_FALSE(t.HasMemo());

    RemapTransactionFields(t, 0, 4, 0, 5);
    EXPECT_TRUE(t.isTouched());
    EXPECT_TRUE(t.HasMemo());
    EXPECT_EQ(t.Memo(), "Food/Trip");
    EXPECT_EQ(t.RawJustCategory(), "");
    EXPECT_EQ(t.RawTag(), "");
}

}  // namespace
