// Statement model at scale: listing a million records in one account and freeing them in row
// order, in reverse and at random (as rows of a sorted list are), plus the memory per record.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "statement/ParsedTransaction.h"

namespace {

using Records = std::vector<std::unique_ptr<TParsedTransaction>>;

// A bank record as the OFX reader fills it.
void FillBankRecord(TParsedTransaction& t, int i) {
    // i % 3650 spreads dates over 3650 day values from 45000, so the account's minimum and maximum
    // dates depend on which records remain.
    t.SetDate(45000 + i % 3650);
    t.SetSettleDate(t.Date());
    t.SetTradeDate(t.Date());
    // Odd indexes are debits, even ones credits.
    t.SetAmount((i % 2 != 0) ? -42.17 : 1250.00);
    t.SetTransType("DEBIT");
    t.SetPayee("AMAZON MKTPLACE PMTS");
    t.SetMemo("Card purchase 4921 Seattle WA");
    t.SetReference("202401151234567890");
    // Rows count from 1.
    t.SetRow(i + 1);
}

Records ListRecords(TParsedAccount& account, int count) {
    Records records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Each record is made with the account pointer; the benchmarks free all records before the
        // account.
        auto t = std::make_unique<TParsedTransaction>(&account);
        FillBankRecord(*t, i);
        t->MarkDelivered();
        records.push_back(std::move(t));
    }
    return records;
}

void BM_AddRecords(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto account = std::make_unique<TParsedAccount>("bench.ofx");
        Records records = ListRecords(*account, count);
        // Reading MaxDate inside the timed part puts the account's date bookkeeping in the
        // measured cost.
        benchmark::DoNotOptimize(account->MaxDate());
        // Freeing is kept out of this timing; BM_FreeRecords measures it.
        state.PauseTiming();
        records.clear();
        account.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

enum Order { kRowOrder, kReverse, kRandom };

// The indexes 0..count-1 in the order the records are freed.
std::vector<std::size_t> FreeingSequence(int count, Order order) {
    std::vector<std::size_t> sequence(count);
    std::iota(sequence.begin(), sequence.end(), 0);
    if (order == kReverse) std::reverse(sequence.begin(), sequence.end());
    // The fixed seed gives the same random order on every run and in both freeing benchmarks, so
    // their results compare.
    if (order == kRandom) std::shuffle(sequence.begin(), sequence.end(), std::mt19937(42));
    return sequence;
}

const char* OrderName(Order order) {
    return order == kRowOrder ? "row order" : order == kReverse ? "reverse" : "random";
}

void BM_FreeRecords(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto order = static_cast<Order>(state.range(1));
    // The sequence is built once, outside the timed loop.
    const std::vector<std::size_t> sequence = FreeingSequence(count, order);
    for (auto _ : state) {
        state.PauseTiming();
        auto account = std::make_unique<TParsedAccount>("bench.ofx");
        Records records = ListRecords(*account, count);
        state.ResumeTiming();
        // Only the freeing is timed; building the records is paused out. Reading MinDate once,
        // when record 0 goes, brings any pending date work into the timing.
        for (std::size_t k : sequence) {
            records[k].reset();
            if (k == 0) benchmark::DoNotOptimize(account->MinDate());  // one owed refresh
        }
        state.PauseTiming();
        // The account is freed untimed, after all its records.
        account.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(OrderName(order));
}

// The same heap traffic without the model: records of the same size and texts, freed in the
// same orders. What the model adds is the difference to BM_FreeRecords.
struct PlainRecord {
    // Plain bytes take the place of every member but the three strings, so each allocation is as
    // large as a TParsedTransaction.
    char fields[sizeof(TParsedTransaction) - 3 * sizeof(std::string)];
    std::string payee = "AMAZON MKTPLACE PMTS";
    std::string memo = "Card purchase 4921 Seattle WA";
    std::string reference = "202401151234567890";
};

void BM_FreePlainObjects(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto order = static_cast<Order>(state.range(1));
    const std::vector<std::size_t> sequence = FreeingSequence(count, order);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<PlainRecord>> records;
        records.reserve(count);
        for (int i = 0; i < count; ++i) records.push_back(std::make_unique<PlainRecord>());
        state.ResumeTiming();
        // The same orders as BM_FreeRecords, with no account involved.
        for (std::size_t k : sequence) records[k].reset();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(OrderName(order));
}

void Sizes(benchmark::internal::Benchmark* b) {
    // Every size is run in each of the three orders.
    for (int order : {kRowOrder, kReverse, kRandom})
        for (int n : {250000, 500000, 1000000}) b->Args({n, order});
}

BENCHMARK(BM_AddRecords)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeRecords)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreePlainObjects)->Apply(Sizes)->Unit(benchmark::kMillisecond);

std::string Decimal(std::size_t n) {
    char buf[24];
    // to_chars writes the digits without a terminator and ptr marks their end; 24 characters hold
    // any 64-bit value.
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// Heap bytes in use per record (malloc's chunk overhead included), averaged over many records.
void ReportRecordMemory() {
    constexpr int kRecords = 10000;
    TParsedAccount account("bench.ofx");
    // The warm records are freed at once, so only the records built in measure are counted.
    Records warm = ListRecords(account, kRecords);  // the account's list has grown already
    warm.clear();
    const auto measure = [&](bool investment) {
        // uordblks is the bytes in allocated chunks; the difference before and after brackets the
        // records.
        const std::size_t before = mallinfo2().uordblks;
        Records records;
        records.reserve(kRecords);
        // The vector's own buffer is taken off so only the records and their texts remain.
        const std::size_t reserved = mallinfo2().uordblks - before;
        for (int i = 0; i < kRecords; ++i) {
            records.push_back(std::make_unique<TParsedTransaction>(&account));
            FillBankRecord(*records.back(), i);
            if (investment) {
                records.back()->SetInvestmentAction("BUYSTOCK");
                records.back()->SetSecurityID("037833100");
                records.back()->SetSecurityType("CUSIP");
                records.back()->SetQuantity(10);
            }
        }
        // Integer division: 1,600,000 bytes grown over 10000 records report 160 bytes each.
        return (mallinfo2().uordblks - before - reserved) / kRecords;
    };
    const std::size_t bank = measure(false);
    // The second measurement adds the investment texts and quantity; its difference from the first
    // is their cost.
    const std::size_t investment = measure(true);
    const std::string out = "sizeof(TParsedTransaction) = " + Decimal(sizeof(TParsedTransaction)) +
                            " bytes\nheap per bank record (OFX-like texts): " + Decimal(bank) +
                            " bytes\nheap per investment record: " + Decimal(investment) +
                            " bytes\n";
    std::fputs(out.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before the benchmarks, so their heap traffic cannot disturb the count.
    ReportRecordMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Called last, once every record and account is gone.
    ShutdownStatementModel();
    return 0;
}
