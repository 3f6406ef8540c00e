// Small .xlsx packages crafted to cost much (a picture anchored across the
// whole sheet, number formats by cell formats, anchors by relationships, a
// cell's text of 100 MB, a cell repeated at one reference, one picture
// behind many anchors, a flood of empty shared strings) beside an ordinary
// package of the same file size: each pair should stay within 3x of each
// other in time, and each one's peak memory within 16x of its file
// (peak_x_file). A crafted package that is refused counts as its refusal.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "core/error.h"
#include "core/grid.h"
#include "xlsx/grid_xlsx_import.h"
#include "xlsx/testing/zip_parts.h"

namespace {

namespace fs = std::filesystem;
using xlsx::testing::Anchor;
using xlsx::testing::Package;
using xlsx::testing::PackageWithDrawing;
using xlsx::testing::Sheet;
using xlsx::testing::TParts;

std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  // Reserving the full length first avoids repeated regrowth when building millions of copies.
  out.reserve(piece.size() * count);
  for (size_t k = 0; k < count; ++k) out += piece;
  return out;
}

// The crafted packages, made once each.
const std::map<std::string, std::function<TParts()>>& Crafted() {
  // Built once; each lambda runs only when MakeFiles calls it through `at(name)`, so only the
  // requested package is made.
  static const std::map<std::string, std::function<TParts()>> crafted = {
      {"WholeSheetPicture",
       [] {
         std::string anchors;
         // One hundred anchors, each spanning from the first cell to the corner the header calls
         // the whole sheet.
         for (int k = 1; k <= 100; ++k) anchors += Anchor(0, 0, 16383, 1048575, 1);
         return PackageWithDrawing(R"(<row r="1"><c r="A1"><v>1</v></c></row>)", anchors, 1);
       }},
      {"FormatsByStyles",
       [] {
         // 300,000 number formats and as many cell formats, with ids counting from 164, while the
         // sheet's single cell uses style 5.
         constexpr int Count = 300000;
         std::string styles = "<styleSheet><numFmts>";
         for (int k = 0; k < Count; ++k)
           styles += "<numFmt numFmtId=\"" + std::to_string(164 + k) + "\" formatCode=\"0.0\"/>";
         styles += "</numFmts><cellXfs>";
         for (int k = 0; k < Count; ++k)
           styles += "<xf numFmtId=\"" + std::to_string(164 + k) + "\"/>";
         return Package(Sheet(R"(<row r="1"><c r="A1" s="5"><v>1</v></c></row>)"),
                        {{"xl/styles.xml", styles + "</cellXfs></styleSheet>"}});
       }},
      {"AnchorsByRelationships",
       [] {
         constexpr int Count = 40000;
         std::string anchors;
         for (int k = 0; k < Count; ++k)
           anchors += Anchor(k % 200 * 2, k / 200 * 2, k % 200 * 2, k / 200 * 2, k + 1);
         return PackageWithDrawing("", anchors, Count);
       }},
      {"LongText",
       [] {
         // One inline string of 100 << 20 = 104,857,600 bytes.
         return Package(Sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" +
                              std::string(100 << 20, 'x') + "</t></is></c></row>"));
       }},
      {"RepeatedCell",
       [] {
         // Five million cells in row 1, all at reference A1.
         return Package(Sheet(R"(<row r="1">)" + Repeat(R"(<c r="A1"><v>1</v></c>)", 5'000'000) +
                              "</row>"));
       }},
      {"PictureBehindAnchors",
       [] {
         std::mt19937 random(3);
         std::string picture = xlsx::testing::Png;
         // A PNG header followed by random bytes up to 20 MiB, so the picture barely deflates.
         // Four anchors point at it.
         picture.resize(20 << 20);
         for (size_t k = xlsx::testing::Png.size(); k < picture.size(); ++k)
           picture[k] = static_cast<char>(random());
         std::string anchors;
         for (int k = 0; k < 4; ++k) anchors += Anchor(k * 2, 0, k * 2, 0, 1);
         TParts parts = PackageWithDrawing("", anchors, 1);
         parts["xl/media/image1.png"] = picture;
         return parts;
       }},
      {"EmptySharedStrings",
       [] {
         // The workbook relationships name sharedStrings.xml so its ten million empty items are
         // read. The cell refers to item 0.
         return Package(Sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"),
                        {{"xl/_rels/workbook.xml.rels",
                          xlsx::testing::Rels({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                               {"rId2", "sharedStrings", "sharedStrings.xml"}})},
                         {"xl/sharedStrings.xml", "<sst>" + Repeat("<si/>", 10'000'000) + "</sst>"}});
       }},
  };
  return crafted;
}

// An ordinary package: rows of four random words, which deflate little.
TParts Ordinary(size_t words) {
  std::mt19937 random(5);
  std::string body;
  for (size_t k = 0; k < words; ++k) {
    // Every fourth word closes the previous row and opens the next. For example, k = 4 ends row 1
    // and starts row 2.
    if (k % 4 == 0) body += (k ? "</row><row r=\"" : "<row r=\"") + std::to_string(k / 4 + 1) + "\">";
    std::string word;
    for (int c = 0; c < 8; ++c) word += static_cast<char>('a' + random() % 26);
    body += "<c t=\"inlineStr\"><is><t>" + word + "</t></is></c>";
  }
  return Package(Sheet(body + "</row>"));
}

std::string Path(const std::string& name) { return (bench::WorkFolder() / (name + ".xlsx")).string(); }

// The crafted file and an ordinary one within a tenth of its size.
void MakeFiles(const std::string& name) {
  const std::string crafted = Path(name), ordinary = Path(name + "-ordinary");
  // An existing crafted file skips the work, so the ordinary file from an earlier run is reused.
  if (fs::exists(crafted)) return;
  xlsx::testing::WriteZip(crafted, Crafted().at(name)());
  const double target = static_cast<double>(fs::file_size(crafted));
  // The first guess is 12 bytes of file per word. Each round rescales the word count by
  // target/size, up to four rounds, and stops inside ±10%. Otherwise the last try stands. Example:
  // target 1,200,000 gives 100,000 words; if that yields 1,500,000 bytes, the next try is 80,000
  // words.
  size_t words = std::max<size_t>(1, static_cast<size_t>(target / 12));
  for (int round = 0; round < 4; ++round) {
    xlsx::testing::WriteZip(ordinary, Ordinary(words));
    const double size = static_cast<double>(fs::file_size(ordinary));
    if (size > target * 0.9 && size < target * 1.1) break;
    words = std::max<size_t>(1, static_cast<size_t>(words * target / size));
  }
}

void Open(benchmark::State& state, const std::string& name, bool crafted) {
  MakeFiles(name);
  const std::string file = Path(crafted ? name : name + "-ordinary");
  size_t peak = 0;
  bool refused = false;
  for (auto _ : state) {
    bench::ResetPeakMemory();
    const size_t before = bench::PeakMemoryBytes();
    {
      auto grid = std::make_unique<core::Grid>();
      try {
        xlsx::XlsxImport(*grid, file);
      } catch (const core::EVarnelError&) {
        // A refusal still ends the iteration normally, and its time is what gets measured.
        refused = true;
      }
    }
    state.PauseTiming();
    // Peak is taken relative to the level after the reset and kept as the largest over all
    // iterations.
    peak = std::max(peak, bench::PeakMemoryBytes() - before);
    // Returns freed memory while timing is paused, so the next iteration's baseline starts low.
    malloc_trim(0);
    state.ResumeTiming();
  }
  const double fileBytes = static_cast<double>(fs::file_size(file));
  state.counters["file_KB"] = fileBytes / 1e3;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_x_file"] = static_cast<double>(peak) / fileBytes;
  // Stored as 1 if any iteration was refused.
  state.counters["refused"] = refused;
}

}  // namespace

// Defines and registers a crafted and an ordinary run, three iterations each. Their names must
// match the strings built in main.
#define HOSTILE_PAIR(Name)                                                        \
  void Name##Crafted(benchmark::State& state) { Open(state, #Name, true); }      \
  void Name##Ordinary(benchmark::State& state) { Open(state, #Name, false); }     \
  BENCHMARK(Name##Crafted)->Unit(benchmark::kMillisecond)->Iterations(3);         \
  BENCHMARK(Name##Ordinary)->Unit(benchmark::kMillisecond)->Iterations(3);

HOSTILE_PAIR(WholeSheetPicture)
HOSTILE_PAIR(FormatsByStyles)
HOSTILE_PAIR(AnchorsByRelationships)
HOSTILE_PAIR(LongText)
HOSTILE_PAIR(RepeatedCell)
HOSTILE_PAIR(PictureBehindAnchors)
HOSTILE_PAIR(EmptySharedStrings)

int main(int argc, char** argv) {
  std::vector<bench::TComparison> comparisons;
  for (const char* name : {"WholeSheetPicture", "FormatsByStyles", "AnchorsByRelationships",
                           "LongText", "RepeatedCell", "PictureBehindAnchors",
                           "EmptySharedStrings"})
    comparisons.push_back({std::string(name) + ": crafted beside ordinary of its size",
                           std::string(name) + "Crafted", std::string(name) + "Ordinary"});
  return bench::Main(argc, argv, comparisons);
}
