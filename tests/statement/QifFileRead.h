// Reads a QIF file through the program's own path (decoding, line splitting and the reader entry)
// and keeps everything the reader hands over, for the tests of whole files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "statement/DateHelper.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/TextDecoding.h"
#include "tests/support/Dates.h"

struct QifFileRead {
    int result = 0;
    TextEncoding encoding = TextEncoding::Utf8;
    std::vector<std::string> loadCalls;
    std::vector<std::unique_ptr<TParsedTransaction>> transactions;
    std::vector<std::unique_ptr<TParsedTransaction>> memorized;
    std::vector<std::unique_ptr<TParsedCategory>> categories;
    std::vector<std::unique_ptr<TParsedTransaction>> splitLines;  // owned with their parents

    void KeepSplitLines(const TParsedTransaction& t) {
        for (TParsedTransaction* line : t.Split()) splitLines.emplace_back(line);
    }
};

inline std::unique_ptr<QifFileRead> ReadQifFile(const std::filesystem::path& path) {
    auto read = std::make_unique<QifFileRead>();
    const TextLines lines = TextLines::FromFile(path.string());
    read->encoding = lines.Encoding();
    QifFileRead* r = read.get();
    read->result = ParseStringsByExtension(
        lines, path.string(),
        [r](int mode, int) {
            if (mode != lmProgress) r->loadCalls.push_back("L" + std::to_string(mode));
            return true;
        },
        [r](std::unique_ptr<TParsedTransaction> t) {
            r->KeepSplitLines(*t);
            r->transactions.push_back(std::move(t));
        },
        [r](std::unique_ptr<TParsedCategory> c) { r->categories.push_back(std::move(c)); },
        [r](std::unique_ptr<TParsedTransaction> m) {
            r->KeepSplitLines(*m);
            r->memorized.push_back(std::move(m));
        },
        [] {}, "m/d/y", "");
    return read;
}

// Two-digit years are read relative to the current year, so the clock is fixed.
class QifFileTest : public ::testing::Test {
protected:
    static TDate FixedNow() { return Day(2024, 6, 15) + 0.5; }

    void SetUp() override {
        DefaultFormatSettings() = FormatSettings();
        TDateHelper::SetClock(&FixedNow);
        TDateHelper::Initialize();
    }
    void TearDown() override {
        ShutdownStatementModel();
        TDateHelper::SetClock(nullptr);
        TDateHelper::Initialize();
    }
};

// What a whole file gives: the reader's answer and the number of each kind of record.
struct QifFileCounts {
    int result;
    std::size_t transactions;
    std::size_t categories;
    std::size_t memorized;
    TextEncoding encoding;
};

// Every read reports its start and its end, leaves no account without transactions and gives the
// expected counts.
inline void ExpectQifFileReads(const std::filesystem::path& path, const std::string& name,
                               const QifFileCounts* expected) {
    std::unique_ptr<QifFileRead> read;
    ASSERT_NO_THROW(read = ReadQifFile(path)) << name;
    EXPECT_EQ(read->loadCalls, std::vector<std::string>({"L0", "L2"})) << name;
    for (const TParsedAccount* account : ParsedAccountList()) {
        EXPECT_TRUE(account->HasTransactions()) << name;
    }
    if (expected != nullptr) {
        EXPECT_EQ(read->result, expected->result) << name;
        EXPECT_EQ(read->transactions.size(), expected->transactions) << name;
        EXPECT_EQ(read->categories.size(), expected->categories) << name;
        EXPECT_EQ(read->memorized.size(), expected->memorized) << name;
        EXPECT_EQ(read->encoding, expected->encoding) << name;
    }
    read.reset();
    ShutdownStatementModel();
}
