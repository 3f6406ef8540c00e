// Number format rendering: one million (value, format code) pairs per run for
// each kind of code and for a mix of them, the codes parsed once and found
// through a TNumberFormatCache as the import does. Prints renderings per
// second; the general text runs beside snprintf("%.15g") as a baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cells/numfmt/number_format.h"
#include "cells/numfmt/number_format_cache.h"

namespace {

constexpr int kPairs = 1'000'000;

struct TKind {
  const char* Name;
  std::vector<std::u16string> Codes;
  double Low, High;  // values drawn uniformly from [Low, High)
};

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      {"general", {u"", u"General"}, -1e6, 1e6},
      {"fixed", {u"0", u"0.00", u"#,##0", u"#,##0.00"}, -1e6, 1e6},
      {"percent", {u"0%", u"0.00%", u"0.0%"}, -2, 2},
      {"date",
       {u"yyyy/mm/dd", u"yyyy/mm/dd hh:mm", u"h:mm AM/PM", u"[$-409]d-mmm-yy",
        u"yyyy\"年\"m\"月\"d\"日\"", u"[h]:mm:ss"},
       0,
       60000},
      {"custom",
       {u"#,##0_);[Red](#,##0)", u"[<0]\"neg\";0.0",
        u"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)", u"0.00E+00",
        u"[$¥-411]#,##0", u"000-0000", u"#,##0\"円\""},
       -1e6,
       1e6},
      {"era",
       {u"[$-411]ggge\"年\"m\"月\"d\"日\"", u"[$-411]ge.m.d", u"m月d日(aaa)",
        u"[DBNum1][$-411]ggge年m月d日"},
       0,
       60000},
      {"fraction", {u"# ?/?", u"# ?\?/??", u"?/8", u"# ??\?/???"}, -1e4, 1e4},
  };
  return kinds;
}

struct TPair {
  double Value;
  const std::u16string* Code;
};

// `kind` < 0: the mix of every kind.
std::vector<TPair> MakePairs(int kind) {
  std::mt19937_64 rng(42);
  std::vector<TPair> pairs(kPairs);
  for (TPair& p : pairs) {
    const TKind& k = Kinds()[kind >= 0 ? kind : rng() % Kinds().size()];
    // Half the values whole numbers, as many spreadsheet cells are.
    double v = std::uniform_real_distribution<double>(k.Low, k.High)(rng);
    if (rng() % 2 && k.High > 100) v = double(static_cast<long long>(v));
    p = {v, &k.Codes[rng() % k.Codes.size()]};
  }
  return pairs;
}

void BM_Render(benchmark::State& state, int kind) {
  const std::vector<TPair> pairs = MakePairs(kind);
  cells::TNumberFormatCache cache;
  std::u16string text;
  cells::TRenderInfo info;
  size_t chars = 0;
  for (auto _ : state) {
    for (const TPair& p : pairs) {
      cache.Get(*p.Code).Render(cells::TFormatValue::FromNumber(p.Value), false, text, info);
      chars += text.size();
    }
  }
  benchmark::DoNotOptimize(chars);
  state.counters["renderings/s"] =
      benchmark::Counter(double(kPairs) * state.iterations(), benchmark::Counter::kIsRate);
}

// The same mix, parsing the code at every rendering: what the cache saves.
void BM_RenderUncached(benchmark::State& state) {
  const std::vector<TPair> pairs = MakePairs(-1);
  std::u16string text;
  uint32_t colour = 0;
  bool isDate, isTime;
  for (auto _ : state)
    for (const TPair& p : pairs)
      cells::RenderCellText(cells::TFormatValue::FromNumber(p.Value), *p.Code, false, text, colour,
                            isDate, isTime);
  state.counters["renderings/s"] =
      benchmark::Counter(double(kPairs) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_BaselineSnprintf(benchmark::State& state) {
  const std::vector<TPair> pairs = MakePairs(0);
  char buffer[32];
  size_t chars = 0;
  for (auto _ : state)
    for (const TPair& p : pairs) chars += std::snprintf(buffer, sizeof buffer, "%.15g", p.Value);
  benchmark::DoNotOptimize(chars);
  state.counters["renderings/s"] =
      benchmark::Counter(double(kPairs) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Render, general, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, fixed, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, percent, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, date, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, custom, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, era, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, fraction, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, mix, -1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineSnprintf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::Main(
      argc, argv,
      {{"general text vs snprintf %.15g", "BM_Render/general", "BM_BaselineSnprintf"},
       {"cached mix vs parsing every code", "BM_Render/mix", "BM_RenderUncached"}});
}
