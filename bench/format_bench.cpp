// Costs of the text primitives and the mask formatter on the texts the readers and writers meet.
#include <benchmark/benchmark.h>

#include "statement/FormatMask.h"
#include "statement/TextPrimitives.h"

namespace {

// An OFX-like line of 76 ASCII characters, so the primitives' plain-text paths are timed; position
// 60 used by BM_CopyAscii lies within it.
const std::string kLine =
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240115120000<TRNAMT>-1234.56<NAME>GROCERY";

void BM_PosAscii(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(text::Pos("<NAME>", kLine));
}
BENCHMARK(BM_PosAscii);

void BM_CopyAscii(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(text::Copy(kLine, 60, 8));
}
BENCHMARK(BM_CopyAscii);

void BM_LengthAscii(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(text::Length(kLine));
}
BENCHMARK(BM_LengthAscii);

void BM_AnsiUpperCase(benchmark::State& state) {
    // UTF-8 text with two accented letters, so upper-casing meets multi-byte characters.
    const std::string s = "Caf\xC3\xA9 de la Gare, Z\xC3\xBCrich";
    for (auto _ : state) benchmark::DoNotOptimize(text::AnsiUpperCase(s));
}
BENCHMARK(BM_AnsiUpperCase);

void BM_SplitCommaText(benchmark::State& state) {
    // The list includes a quoted item holding a comma.
    for (auto _ : state)
        benchmark::DoNotOptimize(text::SplitCommaText("INTEREST,DIVIDEND,\"DIV, REINV\",FEE,TAX"));
}
BENCHMARK(BM_SplitCommaText);

void BM_TryStrToFloat(benchmark::State& state) {
    // v is only written by the call; DoNotOptimize keeps the returned flag alive.
    double v;
    for (auto _ : state) benchmark::DoNotOptimize(text::TryStrToFloat("-1234.56", v));
}
BENCHMARK(BM_TryStrToFloat);

void BM_FormatFloatMoney(benchmark::State& state) {
    const FormatSettings fs;
    double v = -1234.5;
    // A mask with a negative section; -1234.5 is formatted by the second one.
    for (auto _ : state) benchmark::DoNotOptimize(FormatFloat(",0.00;-,0.00", v, fs));
}
BENCHMARK(BM_FormatFloatMoney);

void BM_FormatDateTime(benchmark::State& state) {
    const FormatSettings fs;
    // A day value with a fraction; the mask holds date fields only.
    for (auto _ : state) benchmark::DoNotOptimize(FormatDateTime("YYYY-MM-DD", 42735.5, fs));
}
BENCHMARK(BM_FormatDateTime);

void BM_FloatToStr(benchmark::State& state) {
    const FormatSettings fs;
    // A value with seven integer digits and a fraction, under default settings.
    for (auto _ : state) benchmark::DoNotOptimize(FloatToStr(1234567.5, fs));
}
BENCHMARK(BM_FloatToStr);

}  // namespace

BENCHMARK_MAIN();
