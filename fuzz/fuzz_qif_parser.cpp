// Arbitrary bytes through decoding, line splitting and the QIF reader. The first two bytes pick
// a progress call that asks to stop and a delivery that raises, so that the early exits are
// exercised too; the reader's promises to its receiver are checked after every read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "statement/DateHelper.h"
#include "statement/ParsedTransaction.h"
#include "statement/QIFParser.h"
#include "statement/TextDecoding.h"

namespace {

struct Failure : std::runtime_error {
    Failure() : std::runtime_error("receiver failed") {}
};

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const bool initialized = [] {
        TDateHelper::Initialize();
        return true;
    }();
    (void)initialized;

    const int stopAt = data[0];   // 0: never stop
    const int raiseAt = data[1];  // 0: never raise
    const TextLines lines =
        TextLines::FromBytes(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));

    std::vector<int> modes;
    int progressCalls = 0;
    int deliveries = 0;
    int records = 0;
    // The receiver of a record owns its split lines too.
    std::vector<std::unique_ptr<TParsedTransaction>> kept;
    std::vector<std::unique_ptr<TParsedCategory>> categories;
    auto keep = [&kept](std::unique_ptr<TParsedTransaction> t) {
        for (TParsedTransaction* line : t->Split()) {
            kept.push_back(std::unique_ptr<TParsedTransaction>(line));
        }
        kept.push_back(std::move(t));
    };
    auto delivered = [&] {
        if (++deliveries == raiseAt) throw Failure();
    };
    bool raised = false;
    int result = 0;
    try {
        result = TQIFParser::ParseStrings(
            lines, "fuzz.qif",
            [&](int mode, int count) {
                modes.push_back(mode);
                if (mode != lmProgress) return true;
                Check(count >= 0);
                return ++progressCalls != stopAt;
            },
            [&](std::unique_ptr<TParsedTransaction> t) {
                ++records;
                keep(std::move(t));
                delivered();
            },
            [&](std::unique_ptr<TParsedCategory> c) {
                categories.push_back(std::move(c));
                delivered();
            },
            [&](std::unique_ptr<TParsedTransaction> m) {
                ++records;
                keep(std::move(m));
                delivered();
            },
            [] { Check(false); }, "m/d/y", "");
    } catch (const Failure&) {
        raised = true;
    }

    Check(modes.size() >= 2 && modes.front() == lmStart && modes.back() == lmFinish);
    for (std::size_t i = 1; i + 1 < modes.size(); ++i) Check(modes[i] == lmProgress);
    Check(raised == (raiseAt != 0 && deliveries >= raiseAt));
    if (!raised) {
        Check(result == records);
        for (const TParsedAccount* account : ParsedAccountList()) {
            Check(account->HasTransactions());
        }
    }
    for (const auto& t : kept) {
        for (const TParsedTransaction* line : t->Split()) Check(line->SplitOwner() == t.get());
    }
    // Freeing the records (split lines before their parents) and then the model leaves
    // nothing behind.
    kept.clear();
    categories.clear();
    ShutdownStatementModel();
    return 0;
}
