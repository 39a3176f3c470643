// Time per call of the date and amount recognition and of the memo heuristics on the texts
// statements typically hold.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "statement/AmountHelper.h"
#include "statement/DateHelper.h"
#include "statement/FormatSettings.h"
#include "statement/MatchHelper.h"
#include "statement/ParsedTransaction.h"

namespace {

constexpr std::array<std::string_view, 7> kDates{"1/15'24",         "01/15/2024", "20240115",
                                                 "12/31/16",        "31.12.2016", "Dec 31, 2016",
                                                 "31 décembre 2016"};

constexpr std::array<std::string_view, 6> kAmounts{"-1,234.56",  "12.50",   "1.234,56",
                                                   "$1,234.56-", "(45.00)", "100 DR"};

void BM_ConvertDate(benchmark::State& state) {
    const std::string_view text = kDates[state.range(0)];
    state.SetLabel(std::string(text));
    TDate date = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TDateHelper::ConvertDate(text, date, "m/d/y", 0));
        benchmark::DoNotOptimize(date);
    }
}
BENCHMARK(BM_ConvertDate)->DenseRange(0, kDates.size() - 1);

void BM_TryParseAmount(benchmark::State& state) {
    const std::string_view text = kAmounts[state.range(0)];
    state.SetLabel(std::string(text));
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TryParseAmount(text, value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_TryParseAmount)->DenseRange(0, kAmounts.size() - 1);

// The same texts without the shortcut for plain figures, to show what it saves.
void BM_TryParseAmountGeneral(benchmark::State& state) {
    const std::string_view text = kAmounts[state.range(0)];
    state.SetLabel(std::string(text));
    const FormatSettings& fs = DefaultFormatSettings();
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TryParseAmountGeneral(text, value, false, fs));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_TryParseAmountGeneral)->DenseRange(0, kAmounts.size() - 1);

void BM_MatchPrepared(benchmark::State& state) {
    static const TMatchHelper::TKeywords labels(
        R"("DEBIT PURCHASE","DEBIT CARD PURCHASE","POS PURCHASE","BILL PAYMENT")");
    for (auto _ : state)
        benchmark::DoNotOptimize(TMatchHelper::Match("CORNER CAFE 0412", labels, false, true));
}
BENCHMARK(BM_MatchPrepared);

// Payee and memo pairs as the OFX reader hands them over; one payee is a generic label.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPayeeMemos{{
    {"AMAZON.COM", "Ref P7WEMS"},
    {"SAFEWAY", "SAFEWAY Paid with rewards"},
    {"WHOLE FOODS MARKET", "Business lunch; client A"},
    {"POS PURCHASE", "CORNER CAFE 0412"},
}};

// Setting the two texts back each round is part of the figure; their storage is reused.
void BM_EnhanceMemo(benchmark::State& state) {
    const auto [payee, memo] = kPayeeMemos[state.range(0)];
    state.SetLabel(std::string(payee));
    TParsedTransaction t;
    for (auto _ : state) {
        t.SetPayee(payee);
        t.SetMemo(memo);
        t.EnhanceMemo();
        benchmark::DoNotOptimize(t.Payee().data());
    }
}
BENCHMARK(BM_EnhanceMemo)->DenseRange(0, kPayeeMemos.size() - 1);

}  // namespace

BENCHMARK_MAIN();
