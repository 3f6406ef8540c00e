// Reads and writes a 50 MB "Workbook" stream through the compound document
// container in record-sized pieces (a 4-byte record header, then a body of
// about 2 KB), and compares the read with python3-olefile doing the same and
// with a plain read of the file's bytes in the same pieces. Reports MB/s of
// the stream.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_support.h"
#include "xls/ole2/ole2_builder.h"
#include "xls/ole2/ole2_file.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t StreamBytes = 50u << 20;

// Records with bodies of 1 to 4 KB, 2 KB on average, of random bytes.
const std::vector<uint8_t>& StreamContent() {
  static const std::vector<uint8_t> content = [] {
    std::vector<uint8_t> bytes;
    bytes.reserve(StreamBytes);
    std::mt19937 random(20240601);
    while (bytes.size() + 4 < StreamBytes) {
      size_t body = std::min<size_t>(1024 + random() % 2049, StreamBytes - bytes.size() - 4);
      uint16_t id = static_cast<uint16_t>(random());
      bytes.insert(bytes.end(), {uint8_t(id), uint8_t(id >> 8), uint8_t(body), uint8_t(body >> 8)});
      for (size_t i = 0; i < body; ++i) bytes.push_back(static_cast<uint8_t>(random()));
    }
    bytes.resize(StreamBytes, 0);
    return bytes;
  }();
  return content;
}

// Writes `content` as the "Workbook" stream of a copy of a small document
// (with a summary stream in its mini stream), record by record.
void WriteDocument(const std::string& file, const std::vector<uint8_t>& content) {
  static const std::vector<uint8_t> source =
      xls::TOle2Builder::Flat({{u"\x05SummaryInformation", std::vector<uint8_t>(400, 7)},
                               {u"Workbook", std::vector<uint8_t>(4096, 0)}})
          .Build()
          .Bytes;
  xls::TMemoryStream input(source);
  xls::TFileStream output(file, xls::TFileStream::TMode::Create);
  xls::TOle2File ole(input);
  ole.PrepareForWrite(output, u"Workbook");
  for (size_t at = 0; at + 4 <= content.size();) {
    size_t body = std::min<size_t>(cells::GetU16(&content[at + 2]), content.size() - at - 4);
    ole.WriteMem(&content[at], 4);
    ole.WriteMem(&content[at + 4], body);
    at += 4 + body;
  }
  ole.Close();
  output.Flush();
}

const std::string& DocumentFile() {
  static const std::string file = [] {
    std::string path = (bench::WorkFolder() / "workbook.xls").string();
    WriteDocument(path, StreamContent());
    return path;
  }();
  return file;
}

double StreamMegabytes() {
  return double(StreamBytes) / 1e6;
}

// Rates by wall-clock time, as the peer measures itself.
void SetRate(benchmark::State& state) {
  state.counters["MB/s"] =
      benchmark::Counter(StreamMegabytes() * state.iterations(), benchmark::Counter::kIsRate);
}

void OursRead(benchmark::State& state) {
  DocumentFile();  // built before the timing starts
  std::vector<uint8_t> record(1 << 16);
  for (auto _ : state) {
    xls::TFileStream input(DocumentFile(), xls::TFileStream::TMode::Read);
    xls::TOle2File ole(input);
    ole.SelectStream(u"Workbook");
    while (!ole.NextEof(3)) {
      ole.ReadMem(record.data(), 4);
      size_t body = std::min<size_t>(cells::GetU16(&record[2]), ole.Length() - ole.Position());
      ole.ReadMem(record.data() + 4, body);
    }
    ole.ReadMem(record.data(), ole.Length() - ole.Position());
    benchmark::DoNotOptimize(record.data());
  }
  SetRate(state);
}

// The same pieces (sizes taken from the records in memory) read from the
// file with stdio, container left out.
void PlainRead(benchmark::State& state) {
  DocumentFile();
  const std::vector<uint8_t>& content = StreamContent();
  std::vector<uint8_t> record(1 << 16);
  std::vector<char> buffer(xls::TFileStream::BufferSize);  // the container's buffer size
  for (auto _ : state) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(DocumentFile().c_str(), "rb"),
                                               std::fclose);
    std::setvbuf(file.get(), buffer.data(), _IOFBF, buffer.size());
    for (size_t at = 0; at + 4 <= content.size();) {
      size_t body = std::min<size_t>(cells::GetU16(&content[at + 2]), content.size() - at - 4);
      if (std::fread(record.data(), 1, 4, file.get()) != 4 ||
          std::fread(record.data() + 4, 1, body, file.get()) != body)
        state.SkipWithError("short read");
      at += 4 + body;
    }
    benchmark::DoNotOptimize(record.data());
  }
  SetRate(state);
}

// bench/peers/ole2_olefile_read.py in a fresh interpreter; the script times
// itself, so the interpreter's start-up is not counted.
void OlefileRead(benchmark::State& state) {
  double seconds = 0, rate = 0;
  for (auto _ : state) {
    const auto result = bench::RunPeer("ole2_olefile_read.py", DocumentFile());
    if (!result) {
      state.SkipWithError("peer failed: ole2_olefile_read.py");
      return;
    }
    std::tie(seconds, rate) = *result;
    state.SetIterationTime(seconds);
  }
  state.counters["MB/s"] = rate;
}

void OursWrite(benchmark::State& state) {
  StreamContent();
  const std::string file = (bench::WorkFolder() / "written.xls").string();
  for (auto _ : state) WriteDocument(file, StreamContent());
  SetRate(state);
}

}  // namespace

BENCHMARK(OursRead)
    ->Name("read/varnel")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRead)
    ->Name("read/plain_fread")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OlefileRead)
    ->Name("read/python_olefile")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OursWrite)
    ->Name("write/varnel")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(argc, argv,
                     {{"stream read vs python3-olefile", "read/varnel", "read/python_olefile"},
                      {"stream read vs plain fread", "read/varnel", "read/plain_fread"}});
}
