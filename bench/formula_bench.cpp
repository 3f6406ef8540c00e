// Parses 100,000 typical formula texts (sums, conditions, lookups, references
// to another sheet, strings, percentages) into BIFF8 tokens, and has xlwt
// compile the same texts for comparison. Reports formulas per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "xls/formula/parse_string.h"

namespace {

// The number of texts written to the file and parsed in each iteration; both rate counters divide
// by it.
constexpr size_t FormulaCount = 100000;

// Two sheets whose EXTERNSHEET entries the parser asks for.
class TSheets : public xls::TFormulaSheets {
 public:
  // The parser sees two sheets, so a reference such as Sheet2!A1 resolves to index 1.
  int SheetCount() const override { return 2; }
  std::u16string_view SheetName(int index) const override {
    return index == 0 ? u"Sheet1" : u"Sheet2";
  }
  // Any sheet range gets EXTERNSHEET index 0, so each reference to another sheet costs the same in
  // the parse.
  uint16_t AddExternSheet(int firstSheet, int lastSheet) override { return 0; }
};

std::string Formula(std::mt19937& random) {
  // Both row numbers, from 1 to 500, are drawn before the shape, so every call uses three draws of
  // `random`.
  auto row = [&] { return std::to_string(1 + random() % 500); };
  const std::string r = row(), s = row();
  switch (random() % 12) {
    case 0:
      return "=SUM(A" + r + ":B" + s + ")*2";
    case 1:
      return "=A" + r + "+B" + r;
    case 2:
      return "=IF(A" + r + ">0,\"yes\",\"no\")";
    case 3:
      return "=ROUND(C" + r + "/D" + r + ",2)";
    case 4:
      return "=AVERAGE(A1:A" + r + ")";
    case 5:
      return "=Sheet2!A" + r + "*1.5";
    case 6:
      return "=VLOOKUP(A" + r + ",Sheet2!$A$1:$B$100,2,FALSE)";
    case 7:
      return "=CONCATENATE(A" + r + ",\" \",B" + r + ")";
    case 8:
      return "=MAX(A" + r + ":C" + s + ")-MIN(A" + r + ":C" + s + ")";
    case 9:
      return "=$A$1*B" + r + "+C" + r + "%";
    case 10:
      return "=COUNTIF(A1:A100,A" + r + ")";
    default:
      return "=IF(AND(A" + r + ">=1,B" + r + "<>\"\"),A" + r + "&\"日本\",0)";
  }
}

// The texts as UTF-8 lines (for the peer) and as the UTF-16 cell texts we parse.
struct TFormulas {
  std::vector<std::u16string> Texts;
  std::string File;
};

const TFormulas& Formulas() {
  static const TFormulas formulas = [] {
    TFormulas result;
    result.File = (bench::WorkFolder() / "formulas.txt").string();
    std::ofstream out(result.File, std::ios::binary);
    // A fixed seed gives the same texts in each run, so both sides parse identical input.
    std::mt19937 random(20240601);
    for (size_t i = 0; i < FormulaCount; ++i) {
      std::string text = Formula(random);
      out << text << '\n';
      std::u16string wide;
      // Hand-decodes UTF-8 into UTF-16. Only single bytes and three-byte sequences are handled;
      // those are the only ones Formula emits.
      for (size_t k = 0; k < text.size(); ++k) {
        if (static_cast<unsigned char>(text[k]) < 0x80) {
          wide += text[k];
        } else {  // the three-byte UTF-8 of 日本
          // The lead byte's low 4 bits become bits 12 to 15. The next two bytes' low 6 bits fill
          // bits 6 to 11 and 0 to 5. Then `k` skips those two continuation bytes.
          wide += static_cast<char16_t>((text[k] & 0x0F) << 12 | (text[k + 1] & 0x3F) << 6 |
                                        (text[k + 2] & 0x3F));
          k += 2;
        }
      }
      result.Texts.push_back(std::move(wide));
    }
    return result;
  }();
  return formulas;
}

void Ours(benchmark::State& state) {
  const TFormulas& formulas = Formulas();
  TSheets sheets;
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::u16string& text : formulas.Texts) {
      // Each text gets a fresh parser. Summing TotalSize into `bytes` keeps the parse from being
      // optimized away.
      xls::TParseString parser(text, &sheets);
      parser.Parse();
      bytes += parser.TotalSize();
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["formulas/s"] =
      benchmark::Counter(double(FormulaCount) * state.iterations(), benchmark::Counter::kIsRate);
}

void Peer(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    // The peer compiles the same file in a separate process, and `result->first` is its time in
    // seconds.
    const auto result = bench::RunPeer("xlwt_formula_peer.py", Formulas().File);
    if (!result) {
      state.SkipWithError("peer failed: xlwt_formula_peer.py");
      // Leaving at once skips setting the counter, so a failed peer reports no rate.
      return;
    }
    seconds = result->first;
    state.SetIterationTime(seconds);
  }
  // Uses the last iteration's time, which is the only one since Peer runs once.
  state.counters["formulas/s"] = double(FormulaCount) / seconds;
}

}  // namespace

BENCHMARK(Ours)->Name("parse/varnel")->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
// Manual time is needed because the peer's work happens outside this process.
BENCHMARK(Peer)->Name("parse/xlwt")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Pairs the two runs under one label so Main can compare them.
  return bench::Main(argc, argv, {{"parse vs xlwt", "parse/varnel", "parse/xlwt"}});
}
