#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "statement/ReadAheadLines.h"

namespace {

// Lines from a list; fails instead of giving line failAt. Like a file's blocks, it reuses one
// buffer, so a line it gave is overwritten by the one after next.
class ListSource : public LineSource {
public:
    explicit ListSource(std::vector<std::string> lines, std::size_t failAt = SIZE_MAX)
        : FLines(std::move(lines)), FFailAt(failAt) {}
    bool AtEnd() override { return FNext == FLines.size(); }
    std::string_view Take() override {
        if (FNext == FFailAt) throw std::runtime_error("Cannot read the file");
        std::string& buffer = FBuffers[FNext % 2];
        buffer = FLines[FNext++];
        return buffer;
    }

private:
    std::vector<std::string> FLines;
    std::size_t FFailAt;
    std::size_t FNext = 0;
    std::string FBuffers[2];
};

std::vector<std::string> Numbered(std::size_t count, std::size_t width = 0) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back(std::to_string(i) + std::string(width, 'x'));
    return lines;
}

// Every line in order; each line taken is still intact when AtEnd has looked further and the
// next line has been taken, across the batches the lines travel in.
TEST(ReadAheadLinesTest, GivesEveryLineInOrderAndKeepsTheLastOneTaken) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no line", {}},
        {"one empty line", {""}},
        {"many short lines", Numbered(40000)},
        {"lines longer than a batch", Numbered(3, 700000)},
        {"long and short lines mixed",
         [] {
             auto lines = Numbered(5000, 100);
             lines.insert(lines.begin() + 2500, std::string(1 << 20, 'y'));
             return lines;
         }()},
    };
    for (const Case& c : cases) {
        ReadAheadLines lines(std::make_unique<ListSource>(c.lines));
        std::string_view previous;
        std::string previousCopy;
        std::size_t count = 0;
        while (!lines.AtEnd()) {
            const std::string_view line = lines.Take();
            ASSERT_LT(count, c.lines.size()) << c.name;
            ASSERT_EQ(line, c.lines[count]) << c.name;
            ASSERT_EQ(previous, previousCopy) << c.name << ", line " << count;
            previous = line;
            previousCopy = line;
            ++count;
        }
        EXPECT_EQ(previous, previousCopy) << c.name;
        EXPECT_EQ(count, c.lines.size()) << c.name;
        EXPECT_TRUE(lines.Take().empty()) << c.name;
    }
}

TEST(ReadAheadLinesTest, AFailureComesAfterTheLinesBeforeIt) {
    ReadAheadLines lines(std::make_unique<ListSource>(Numbered(30000), 20000));
    std::size_t count = 0;
    try {
        while (!lines.AtEnd()) {
            EXPECT_EQ(lines.Take(), std::to_string(count));
            ++count;
        }
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot read the file");
    }
    EXPECT_EQ(count, 20000u);
}

// A reader that stops early leaves lines untaken; the thread must end rather than wait for them.
TEST(ReadAheadLinesTest, StoppingEarlyEndsTheThread) {
    for (const std::size_t taken : {0u, 1u, 20000u}) {
        ReadAheadLines lines(std::make_unique<ListSource>(Numbered(200000)));
        for (std::size_t i = 0; i < taken; ++i) lines.Take();
    }
}

}  // namespace
