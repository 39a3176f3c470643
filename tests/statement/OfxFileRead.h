// Reads OFX-family files as a load does and keeps the records, for the tests of whole files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "statement/FormatSettings.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/TextDecoding.h"

class OfxFileTest : public ::testing::Test {
protected:
    void SetUp() override { DefaultFormatSettings().DecimalSeparator = "."; }
    void TearDown() override {
        records.clear();
        ShutdownStatementModel();
    }

    // Reads a file through the dispatcher, or straight through the OFX reader for names that the
    // dispatcher does not send there.
    int ReadPath(const std::filesystem::path& file, bool direct = false) {
        const std::string path = file.string();
        const TextLines lines = TextLines::FromFile(path);
        TearDown();
        modes.clear();
        const TLoadCallback load = [this](int mode, int) {
            modes.push_back(mode);
            return true;
        };
        const TImportItemCallback view = [this](std::unique_ptr<TParsedTransaction> t) {
            records.push_back(std::move(t));
        };
        if (direct) return TOFXParser::ParseStrings(lines, path, load, view);
        return ParseStringsByExtension(lines, path, load, view, {}, {}, {}, "m/d/y", "");
    }

    // A whole file reads without error, from the load's start to its end, every record with its
    // account and the file's name.
    void ExpectReads(const std::filesystem::path& file, bool direct) {
        SCOPED_TRACE(file.string());
        int count = -1;
        EXPECT_NO_THROW(count = ReadPath(file, direct));
        EXPECT_EQ(count, static_cast<int>(records.size()));
        ASSERT_GE(modes.size(), 2u);
        EXPECT_EQ(modes.front(), 0);
        EXPECT_EQ(modes.back(), 2);
        for (const auto& r : records) {
            EXPECT_NE(r->Account(), nullptr);
            EXPECT_EQ(r->FileName(), file.filename().string());
        }
    }

    std::map<std::string, int> Actions() const {
        std::map<std::string, int> actions;
        for (const auto& r : records) ++actions[std::string(r->InvestmentAction())];
        return actions;
    }

    std::vector<std::unique_ptr<TParsedTransaction>> records;
    std::vector<int> modes;
};
