// libFuzzer target for the OFX reader: arbitrary bytes, decoded and split as a load does, must
// read without a crash, a leak or an endless loop, with the load callback's start and finish
// each seen once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/TextDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks where the reader is asked to stop, so that stop requests are fuzzed
    // too; 0 never stops.
    const int stopAt = size > 0 ? data[0] : 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!bytes.empty()) bytes.erase(0, 1);
    const TextLines lines = TextLines::FromBytes(std::move(bytes));

    std::vector<std::unique_ptr<TParsedTransaction>> records;
    int calls = 0, starts = 0, finishes = 0;
    const TLoadCallback load = [&](int mode, int) {
        starts += mode == 0;
        finishes += mode == 2;
        return mode != 1 || ++calls != stopAt;
    };
    const TImportItemCallback view = [&](std::unique_ptr<TParsedTransaction> t) {
        if (t->Account() == nullptr) std::abort();
        records.push_back(std::move(t));
    };
    const int count = TOFXParser::ParseStrings(lines, "fuzz.ofx", load, view);
    if (starts != 1 || finishes != 1 || count < static_cast<int>(records.size())) std::abort();
    for (const auto& t : records) (void)TOFXParser::OFXStrToDate(t->Reference());
    records.clear();
    ShutdownStatementModel();
    return 0;
}
