/*
 * Checks MakeInOrder, which takes a row count, a maker that appends the text of rows first to
 * last-1 to a string, and a writer that receives that text in batches. The writer must see every
 * row once and in row order. A throw from either the maker or the writer must reach the caller,
 * and no text may be written after the batch that failed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/OrderedBatches.h"

namespace {

std::string RowText(int row) {
    return std::to_string(row) + "\n";
}

// Has the maker signature MakeInOrder calls: it appends rows first to last-1, so first == last
// appends nothing, and the count 0 produces an empty text.
void MakeRows(int first, int last, std::string& text) {
    for (int row = first; row < last; ++row) text += RowText(row);
}

// Counts around the batch size and far beyond the batches that may wait at once.
TEST(OrderedBatchesTest, EveryRowOnceAndInOrder) {
    for (const int count : {0, 1, 2047, 2048, 2049, 4096 + 5, 100000}) {
        std::string expected;
        MakeRows(0, count, expected);
        std::string written;
        MakeInOrder(count, MakeRows, [&](const std::string& text) { written += text; });
        // EXPECT_TRUE on == rather than EXPECT_EQ keeps a failure from printing strings of up to
        // 100000 rows.
        EXPECT_TRUE(written == expected) << count << " rows";
    }
}

TEST(OrderedBatchesTest, AFailureStopsTheWorkAndReachesTheCaller) {
    constexpr int kRows = 200000;
    const auto failingMake = [](int first, int last, std::string& text) {
        // Only the batch whose half-open range holds row 150000 throws, so rows in earlier batches
        // may already have been written.
        if (first <= 150000 && 150000 < last) throw std::runtime_error("row 150000");
        MakeRows(first, last, text);
    };
    std::string all, written;
    MakeRows(0, kRows, all);
    EXPECT_THROW(MakeInOrder(kRows, failingMake, [&](const std::string& t) { written += t; }),
                 std::runtime_error);
    // The rows before the failing batch, and nothing after it.
    EXPECT_TRUE(all.starts_with(written));
    EXPECT_EQ(written.find(RowText(150000)), std::string::npos);

    int taken = 0;
    EXPECT_THROW(MakeInOrder(kRows, MakeRows,
                             [&](const std::string&) {
                                 // The third writer call throws; taken staying at 3 shows that no
                                 // writer call follows the failure.
                                 if (++taken == 3) throw std::runtime_error("disk full");
                             }),
                 std::runtime_error);
    EXPECT_EQ(taken, 3);
}

}  // namespace
