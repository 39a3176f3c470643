/*
 * Tests TMatchHelper, which normalises a text and a quoted, comma-separated keyword list and then
 * compares them. Normalising upper-cases letters, including non-ASCII ones, and drops most blanks
 * and punctuation. A comparison can require the whole text, its start, or any part of it, and an
 * extra keyword can be joined to the list. The tests also cover Normalize on its own, including
 * the overload that writes into a caller's buffer. They cover MatchList, which returns the index
 * of a matching list entry and can record hits in an exclude list so that repeated calls step
 * through later entries.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "statement/MatchHelper.h"

namespace {

// Twelve quoted month abbreviations joined by commas, the list format that Match and TKeywords
// read.
const char* const kMonths =
    R"("JAN","FEB","MAR","APR","MAY","JUN","JUL","AUG","SEP","OCT","NOV","DEC")";

TEST(MatchHelper, MatchTable) {
    // The rows show the flag rules: exact with start means the whole normalised text equals a
    // keyword, start alone means the text begins with one, and neither means a keyword may appear
    // anywhere in it.
    struct Case {
        std::string text;
        std::string keywords;
        bool exact, start;
        std::string extra;
        bool expected;
    } cases[] = {
        {"Dec", kMonths, true, true, "", true},
        {"DEC 2016", kMonths, true, true, "", false},
        {"DEC 2016", kMonths, false, true, "", true},
        {"2016 DEC", kMonths, false, true, "", false},
        {"2016 DEC", kMonths, false, false, "", true},
        {"pos purchase 123", R"("POS PURCHASE")", false, true, "", true},
        {"card pos purchase", R"("POS PURCHASE")", false, true, "", false},
        {"card pos purchase", R"("POS PURCHASE")", false, false, "", true},
        // Blanks inside the keyword list do not count.
        {"POSPURCHASE", R"("POS  PURCHASE")", true, true, "", true},
        // "payment s" is kept apart from "payments".
        {"Payment Sent", R"("PAYMENTS")", false, false, "", false},
        {"PAYMENT SENT", R"("PAYMENT_SENT")", true, true, "", true},
        {"Payments received", R"("PAYMENTS")", false, true, "", true},
        // Punctuation and currency signs go before the comparison; "#" stays.
        {"Pos Purchase.", R"("POS PURCHASE")", true, true, "", true},
        {"(STARBUCKS) #12", R"("STARBUCKS#12")", true, true, "", true},
        {"$5/€5:£5|¥5*&\\", R"("5555")", true, true, "", true},
        {"Café™ Co®", "\"CAFÉ CO\"", true, true, "", true},
        // Non-ASCII letters are upper-cased on both sides.
        {"café", "\"café\"", true, true, "", true},
        // The extra keyword joins the list; with blanks it can never match the blank-free text.
        {"WALMART 123", kMonths, false, true, "walmart", true},
        {"WALMART 123", kMonths, false, true, "wal mart", false},
        {"WALMART 123", kMonths, false, true, "", false},
        {"", kMonths, true, true, "", false},
        {"", "", false, false, "", false},
        {"DEC", "", false, false, "", false},
    };
    // Every case is checked twice, once with the raw list text and once with a TKeywords built
    // from it, so both overloads of Match must agree on every row.
    for (const Case& c : cases) {
        EXPECT_EQ(TMatchHelper::Match(c.text, c.keywords, c.exact, c.start, c.extra), c.expected)
            << '"' << c.text << "\" against " << c.keywords << " extra \"" << c.extra << '"';
        const TMatchHelper::TKeywords prepared(c.keywords);
        EXPECT_EQ(TMatchHelper::Match(c.text, prepared, c.exact, c.start, c.extra), c.expected)
            << '"' << c.text << "\" against prepared " << c.keywords;
    }
}

TEST(MatchHelper, NormalizeKeepsOnlyWhatIsCompared) {
    // Traced: the blanks, brackets and decimal point vanish, while the blank between PAYMENT and
    // the following S becomes an underscore, giving PAYMENT_SENT followed by ONLINE1250.
    EXPECT_EQ(TMatchHelper::Normalize("Payment sent (online) 12.50"), "PAYMENT_SENTONLINE1250");
    EXPECT_EQ(TMatchHelper::Normalize("a\xFF"
                                      "b"),
              "A\xFF"
              "B");  // invalid bytes pass through
    EXPECT_EQ(TMatchHelper::Normalize(""), "");
}

// ASCII texts take a shortcut through the normalisation. A non-ASCII letter at either end
// sends the same text the general way without changing what the rest becomes, and a buffer
// reused from a longer text keeps nothing of it.
TEST(MatchHelper, NormalizeShortcutAgreesWithTheGeneralWay) {
    // Fragments that mix letter cases, single and double blanks, the stripped punctuation, the
    // kept "#", a tab, a NUL byte and the PAYMENT / S pairs whose boundary is treated specially.
    const std::vector<std::string> pieces{
        "payment",     "PAYMENT", "Payment", "pAyMeNt",  " ",         "  ",
        "s",           "S",       "sent",    "payments", "payment s", "PAYMENT S",
        "(",           ")",       ":",       "/",        "$",         "*",
        "&",           "\\",      "|",       ".",        "_",         "#",
        "-",           "a",       "Z",       "0",        "\t",        std::string(1, '\0'),
        "pos purchase"};
    // A fixed seed, so a failing text comes back identically on every run and can be read from the
    // failure message.
    std::mt19937 random(20240607);
    // Shared by all iterations, so the buffer overload keeps meeting a buffer that an earlier,
    // often longer, text has filled.
    std::string reused;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Between zero and eight pieces, so the empty text is among the inputs.
        for (std::size_t count = random() % 9; count > 0; --count)
            text += pieces[random() % pieces.size()];
        const std::string normalized = TMatchHelper::Normalize(text);
        // The added letter upper-cases to its own capital, so any other difference would mean the
        // rest of the text took a different route through the normalisation.
        ASSERT_EQ(TMatchHelper::Normalize(text + "é"), normalized + "É") << '"' << text << '"';
        ASSERT_EQ(TMatchHelper::Normalize("é" + text), "É" + normalized) << '"' << text << '"';
        TMatchHelper::Normalize(text, reused);
        ASSERT_EQ(reused, normalized) << '"' << text << '"';
    }
}

TEST(MatchHelper, MatchListTriesTheExtraKeywordLast) {
    const std::vector<std::string> list{"gas station", "shell"};
    // Entry 0 would match the extra keyword, yet entry 1 wins because the listed keyword is tried
    // on all entries first; when the listed keyword finds nothing, the extra one gives entry 0.
    EXPECT_EQ(TMatchHelper::MatchList(list, R"("SHELL")", false, false, "gas", nullptr, false), 1);
    EXPECT_EQ(TMatchHelper::MatchList(list, R"("EXXON")", false, false, "gas", nullptr, false), 0);
}

TEST(MatchHelper, MatchListPrefersEarlierKeywords) {
    const std::vector<std::string> list{"shell oil 44", "starbucks 12", "Shell"};
    // The first keyword is tried on every entry before the second one, so entry 1 wins even though
    // entry 0 already matches the second keyword.
    EXPECT_EQ(
        TMatchHelper::MatchList(list, R"("STARBUCKS","SHELL")", false, false, "", nullptr, false),
        1);
    // With exact and start set, only the entry that is the keyword alone matches; entry 0 has more
    // text after the keyword and is passed over.
    EXPECT_EQ(TMatchHelper::MatchList(list, R"("SHELL")", true, true, "", nullptr, false), 2);
    // No match gives -1, and so does an empty list on the next line.
    EXPECT_EQ(TMatchHelper::MatchList(list, R"("EXXON")", false, false, "", nullptr, false), -1);
    EXPECT_EQ(TMatchHelper::MatchList({}, R"("SHELL")", false, false, "", nullptr, false), -1);
    // Entries only lose their blanks: punctuation stays.
    EXPECT_EQ(TMatchHelper::MatchList({"pos.purchase"}, R"("POSPURCHASE")", false, false, "",
                                      nullptr, false),
              -1);
}

TEST(MatchHelper, ExcludeListSkipsEarlierHits) {
    const std::vector<std::string> list{"Shell 1", "shell 2", "SHELL 3"};
    std::vector<std::string> exclude;
    // The final true makes this a dry run: the hit at entry 0 is returned, but the exclude list is
    // not touched.
    EXPECT_EQ(TMatchHelper::MatchList(list, R"("SHELL")", false, true, "", &exclude, true), 0);
    EXPECT_TRUE(exclude.empty()) << "a dry run adds nothing";

    // A real run records the hit upper-cased with its blank kept, not in the blank-free form the
    // comparison uses.
    EXPECT_EQ(TMatchHelper::MatchList(list, R"("SHELL")", false, true, "", &exclude, false), 0);
    EXPECT_EQ(exclude, std::vector<std::string>{"SHELL 1"});
    // Each recorded entry is skipped on the next call, so successive calls step through entries 1
    // and 2 and then find nothing.
    EXPECT_EQ(TMatchHelper::MatchList(list, R"("SHELL")", false, true, "", &exclude, false), 1);
    EXPECT_EQ(TMatchHelper::MatchList(list, R"("SHELL")", false, true, "", &exclude, false), 2);
    EXPECT_EQ(TMatchHelper::MatchList(list, R"("SHELL")", false, true, "", &exclude, false), -1);
    // The call that found nothing added nothing, so three calls with hits leave three entries.
    EXPECT_EQ(exclude.size(), 3u);
}

}  // namespace
