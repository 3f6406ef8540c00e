/*
 * Builds documents with TOle2Builder and checks reads in many piece sizes, exact end-of-stream and
 * seek behaviour, and the message each kind of damage raises. Replacing a stream is checked on the
 * written tables' layout and sizes, on the other streams surviving, and on storage deletion. Where
 * python3-olefile is installed, a Python script lists each file's streams as a second opinion, and
 * where soffice is installed it converts sample files and their copies to compare the results.
 */
#include "xls/ole2/ole2_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "core/error.h"
#include "core/testing/run_command.h"
#include "xls/ole2/ole2_builder.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using core::testing::HavePythonModules;
using core::testing::RunCommand;
using Bytes = std::vector<uint8_t>;

// The messages the layer raises; the empty quotes mean that no name was given.
const std::string FileInvalid = "The file \"\" is invalid";
const std::string RecordsInvalid = "Error reading Excel records. File invalid";
const std::string InvalidOperation = "Invalid OLE Stream operation on stream: \"\"";

// The i >> 9 term makes each 512-byte block differ: without it, bytes i and i + 512 would match,
// since 512 * 7 is a multiple of 256, so a sector read from the wrong place could pass.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
  return bytes;
}

// The message an action raises, or "no error".
std::string MessageOf(const std::function<void()>& action) {
  // Only the layer's error is caught; any other exception escapes and fails the test.
  try {
    action();
  } catch (const core::EVarnelError& error) {
    return error.what();
  }
  return "no error";
}

// Reads the whole stream in one call, from a fresh reader each time.
Bytes ReadStream(const Bytes& document, std::u16string_view name) {
  TMemoryStream stream(document);
  TOle2File ole(stream);
  ole.SelectStream(name);
  Bytes data(ole.Length());
  ole.Read(data);
  return data;
}

// A memory stream that remembers the size it was last told to reserve.
struct TReservingStream : TMemoryStream {
  int64_t Reserved = -1;
  // Records the size before passing it on, so the finished size can be compared with it.
  void Reserve(int64_t size) override {
    Reserved = size;
    TMemoryStream::Reserve(size);
  }
};

// A copy of `source` with stream `name` replaced by `content`, written in
// pieces of varied size the way the record layer writes. The size reserved
// beforehand must be the size of the finished document.
Bytes ReplaceStream(const Bytes& source, std::u16string_view name, const Bytes& content,
                    const std::vector<std::u16string>& deleteStorages = {}) {
  TMemoryStream input(source);
  TReservingStream output;
  TOle2File ole(input);
  ole.PrepareForWrite(output, name, deleteStorages);
  // Reserved before any write, as the size must be known up front.
  ole.ReserveStream(static_cast<int64_t>(content.size()));
  // Piece sizes go 1, 4, 13, 40, 121, 364, 1093, 3280, 841 and on, crossing sector boundaries at
  // many offsets.
  for (size_t done = 0, piece = 1; done < content.size();
       done += piece, piece = piece * 3 % 9000 + 1)
    ole.WriteMem(content.data() + done, std::min(piece, content.size() - done));
  ole.Close();
  // The size PlanTail predicted must be the size Close produced.
  EXPECT_EQ(output.Reserved, output.Size());
  return output.TakeBytes();
}

// Each file's streams as the independent reader lists them: path → size, sha1
// and the sha1 without trailing zero bytes, tab-separated; or "ERROR" → reason.
using TStreamList = std::map<std::string, std::map<std::string, std::string>>;

TStreamList ListStreams(const std::vector<fs::path>& files) {
  std::string command = "/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/ole_streams.py'";
  for (const fs::path& file : files) command += " '" + file.string() + "'";
  TStreamList list;
  std::istringstream lines(RunCommand(command));
  for (std::string line; std::getline(lines, line);) {
    // Each line is file, stream and the rest; lines without two tabs are skipped, and the rest
    // keeps its own tabs.
    size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    list[line.substr(0, tab1)][line.substr(tab1 + 1, tab2 - tab1 - 1)] = line.substr(tab2 + 1);
  }
  return list;
}

struct TTempDir {
  // Named by process id, so runs in parallel processes do not share a folder.
  fs::path Path = fs::temp_directory_path() / ("varnel_ole2_test_" + std::to_string(getpid()));
  TTempDir() { fs::create_directories(Path); }
  ~TTempDir() { fs::remove_all(Path); }
};

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// --- reading ---------------------------------------------------------------

TEST(TOle2FileRead, StreamsReadInAnyPieceSizes) {
  // Below the cutoff (mini stream), exactly the cutoff (regular sectors) and beyond it.
  Bytes small = Pattern(1000, 1), exact = Pattern(4096, 2), big = Pattern(10000, 3);
  Bytes document =
      TOle2Builder::Flat({{u"Small", small}, {u"Exact", exact}, {u"Big", big}}).Build().Bytes;
  for (auto [name, expected] : {std::pair{u"Small", &small}, {u"Exact", &exact}, {u"Big", &big}}) {
    // Pieces around the 512-byte sector size, and larger than whole streams.
    for (size_t piece : {1, 7, 64, 511, 512, 513, 1537, 3000, 10000}) {
      SCOPED_TRACE(std::to_string(piece) + " byte pieces");
      TMemoryStream stream(document);
      TOle2File ole(stream);
      ole.SelectStream(name);
      ASSERT_EQ(ole.Length(), static_cast<int64_t>(expected->size()));
      Bytes data;
      while (!ole.Eof()) {
        // Clipped to what remains, so the last piece never reads past the end.
        Bytes part(std::min<size_t>(piece, ole.Length() - ole.Position()));
        ole.Read(part);
        data.insert(data.end(), part.begin(), part.end());
      }
      EXPECT_EQ(data, *expected);
    }
  }
}

TEST(TOle2FileRead, DocumentMayStartInsideTheStream) {
  Bytes document = TOle2Builder::Flat({{u"Workbook", Pattern(6000, 4)}}).Build().Bytes;
  // 100 bytes before the document make every sector position shift by 100.
  Bytes prefixed(100, 0x55);
  prefixed.insert(prefixed.end(), document.begin(), document.end());
  TMemoryStream stream(prefixed);
  stream.Seek(100);
  TOle2File ole(stream);
  ole.SelectStream(u"Workbook");
  Bytes data(6000);
  ole.Read(data);
  EXPECT_EQ(data, Pattern(6000, 4));
}

TEST(TOle2FileRead, NamesMatchWithoutRegardToCaseAndTheFirstWins) {
  Bytes document =
      TOle2Builder::Flat(
          {{u"Book", {'b'}}, {u"Workbook", {'w'}}, {u"WORKBOOK", {'W'}}, {u"Übersicht", {'u'}}})
          .Build()
          .Bytes;
  // WORKBOOK finds Workbook because that entry comes first; book finds Book only, since lengths
  // must match; the Ü pair checks case folding beyond ASCII.
  for (auto [asked, first] : {std::pair{u"WORKBOOK", 'w'},
                              {u"workbook", 'w'},
                              {u"wOrKbOoK", 'w'},
                              {u"üBERSICHT", 'u'},
                              {u"book", 'b'}}) {
    EXPECT_EQ(ReadStream(document, asked), Bytes{static_cast<uint8_t>(first)});
  }
  TMemoryStream stream(document);
  // Five entries plus three unused, empty ones fill two directory sectors of four entries each.
  EXPECT_EQ(TOle2File(stream).EntryNames(),
            (std::vector<std::u16string>{u"Root Entry", u"Book", u"Workbook", u"WORKBOOK",
                                         u"Übersicht", u"", u"", u""}));
}

TEST(TOle2FileRead, MissingStreamMakesTheFileInvalid) {
  Bytes document = TOle2Builder::Flat({{u"Book", Pattern(5000, 5)}}).Build().Bytes;
  EXPECT_EQ(MessageOf([&] { ReadStream(document, u"Workbook"); }), FileInvalid);
}

TEST(TOle2FileRead, ReadsExactlyToTheEndAndNoFurther) {
  for (size_t size : {100, 5000}) {  // mini stream and regular sectors
    SCOPED_TRACE(size);
    Bytes document = TOle2Builder::Flat({{u"Workbook", Pattern(size, 6)}}).Build().Bytes;
    TMemoryStream stream(document);
    TOle2File ole(stream);
    ole.SelectStream(u"Workbook");
    // Leaves exactly four bytes after the head, so NextEof(3) is false and NextEof(4) is true.
    Bytes head(size - 4), tail(4);
    ole.Read(head);
    EXPECT_FALSE(ole.NextEof(3));
    EXPECT_TRUE(ole.NextEof(4));
    ole.Read(tail);
    EXPECT_TRUE(ole.Eof());
    EXPECT_EQ(MessageOf([&] { ole.ReadMem(tail.data(), 1); }),
              "End of stream reached with 1 bytes left to read");
    // Selecting again rewinds to 0; the null buffer is never touched, because the size check fails
    // first.
    ole.SelectStream(u"Workbook");
    EXPECT_EQ(MessageOf([&] { ole.ReadMem(nullptr, size + 5); }),
              "End of stream reached with 5 bytes left to read");
  }
}

TEST(TOle2FileRead, SeekForwardSkipsAndNeverGoesBack) {
  Bytes content = Pattern(5000, 7);
  Bytes document = TOle2Builder::Flat({{u"Workbook", content}}).Build().Bytes;
  TMemoryStream stream(document);
  TOle2File ole(stream);
  ole.SelectStream(u"Workbook");
  ole.SeekForward(1234);
  uint8_t byte;
  ole.ReadMem(&byte, 1);
  EXPECT_EQ(byte, content[1234]);
  // Any offset below the position is refused.
  EXPECT_EQ(MessageOf([&] { ole.SeekForward(10); }),
            "Tabulon can't read the properties of this file.");
  EXPECT_EQ(MessageOf([&] { ole.SeekForward(5003); }),
            "End of stream reached with 3 bytes left to read");
}

// --- damaged documents -------------------------------------------------------

// Entry 1 "Big" (6000 bytes in 12 sectors), entry 2 "Small" (300 bytes in 5
// mini sectors), entry 3 "Workbook".
TBuiltDocument DamageBase() {
  // Three entries: one past the cutoff, one in the mini stream, and the one the copy case
  // replaces.
  return TOle2Builder::Flat(
             {{u"Big", Pattern(6000, 8)}, {u"Small", Pattern(300, 9)}, {u"Workbook", {1}}})
      .Build();
}

TEST(TOle2FileDamage, BrokenDocumentsEndInAClearError) {
  enum TAction { Open, SelectMissing, ReadBig, ReadSmall, Copy };
  struct TCase {
    const char* Name;
    std::function<void(TBuiltDocument&)> Damage;
    TAction Action;
    std::string Message;
  };
  const uint32_t ofsDifStart = TOle2Header::OfsSectDifStart, ofsDif = TOle2Header::OfsCsectDif;
  // Each case damages a fresh copy of the same document and names the step that must fail: opening
  // checks the header, DIFAT, MiniFAT and root sector, while later steps walk the directory,
  // stream, mini stream or copied chains.
  const TCase cases[] = {
      {"75 bytes", [](TBuiltDocument& d) { d.Bytes.resize(75); }, Open, FileInvalid},
      {"wrong signature", [](TBuiltDocument& d) { d.Bytes[7] = 0; }, Open, FileInvalid},
      {"huge sector shift", [](TBuiltDocument& d) { d.Bytes[TOle2Header::OfsSectorShift] = 40; },
       Open, FileInvalid},
      {"huge stream cutoff",
       [](TBuiltDocument& d) { d.Set32(TOle2Header::OfsMiniSectorCutoff, 0xFFFFFFF0); }, Open,
       FileInvalid},
      {"DIFAT chain shorter than its count",
       [&](TBuiltDocument& d) { d.Set32(ofsDif, 1), d.Set32(ofsDifStart, ENDOFCHAIN); }, Open,
       RecordsInvalid},
      {"DIFAT count beyond the file",
       [&](TBuiltDocument& d) { d.Set32(ofsDif, 0xFFFFFFFF), d.Set32(ofsDifStart, 0); }, Open,
       RecordsInvalid},
      {"DIFAT sector looping to itself",
       [&](TBuiltDocument& d) {
         // The directory sector doubles as a DIFAT sector whose last slot, at byte 508 of its 512,
         // links back to itself; the guard refuses the second visit.
         d.Set32(ofsDif, 3), d.Set32(ofsDifStart, d.DirSector);
         d.Set32(d.SectorOffset(d.DirSector) + 508, d.DirSector);
       },
       Open, RecordsInvalid},
      {"MiniFAT count beyond its chain",
       [](TBuiltDocument& d) { d.Set32(TOle2Header::OfsCsectMiniFat, 2); }, Open, RecordsInvalid},
      {"MiniFAT count of gigabytes",
       [](TBuiltDocument& d) { d.Set32(TOle2Header::OfsCsectMiniFat, 0x7FFFFFFF); }, Open,
       RecordsInvalid},
      {"FAT sector beyond the file", [](TBuiltDocument& d) { d.Set32(HeaderDifatOffset, 900000); },
       Open, RecordsInvalid},
      {"directory beyond the file",
       [](TBuiltDocument& d) { d.Set32(TOle2Header::OfsSectDirStart, 5000); }, Open,
       RecordsInvalid},
      {"directory chain looping",
       [](TBuiltDocument& d) { d.Set32(d.FatEntryOffset(d.DirSector), d.DirSector); },
       SelectMissing, RecordsInvalid},
      {"stream chain looping",
       [](TBuiltDocument& d) { d.Set32(d.FatEntryOffset(d.Start[1] + 3), d.Start[1]); }, ReadBig,
       RecordsInvalid},
      {"stream chain leaving the FAT",
       [](TBuiltDocument& d) { d.Set32(d.FatEntryOffset(d.Start[1] + 3), 70000); }, ReadBig,
       RecordsInvalid},
      {"stream starting beyond the file",
       [](TBuiltDocument& d) { d.Set32(d.EntryOffset(1) + TOle2Directory::OfsStart, 100); },
       ReadBig, RecordsInvalid},
      {"stream claiming gigabytes",
       [](TBuiltDocument& d) { d.Set32(d.EntryOffset(1) + TOle2Directory::OfsSize, 0xFFFFFF00); },
       ReadBig, RecordsInvalid},
      {"mini stream chain leaving the MiniFAT",
       [](TBuiltDocument& d) {
         // The MiniFAT entry of Small's second mini sector points outside the MiniFAT, so the walk
         // to the next mini sector is refused.
         d.Set32(d.SectorOffset(d.MiniFatSector) + 4 * (d.Start[2] + 1), 5000);
       },
       ReadSmall, RecordsInvalid},
      {"mini stream chain looping",
       [](TBuiltDocument& d) {
         // The same entry points back to Small's first mini sector, a loop the walk refuses.
         d.Set32(d.SectorOffset(d.MiniFatSector) + 4 * (d.Start[2] + 1), d.Start[2]);
       },
       ReadSmall, RecordsInvalid},
      {"copying a looping chain",
       [](TBuiltDocument& d) { d.Set32(d.FatEntryOffset(d.Start[1] + 3), d.Start[1]); }, Copy,
       RecordsInvalid},
      {"copying two entries sharing a chain",
       [](TBuiltDocument& d) {
         // Small is pointed at Big's chain with a size above the cutoff, so both get copied and
         // the second copy meets sectors already copied.
         d.Set32(d.EntryOffset(2) + TOle2Directory::OfsStart, d.Start[1]);
         d.Set32(d.EntryOffset(2) + TOle2Directory::OfsSize, 6000);
       },
       Copy, RecordsInvalid},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBuiltDocument doc = DamageBase();
    c.Damage(doc);
    std::string message = MessageOf([&] {
      TMemoryStream stream(doc.Bytes), output;
      TOle2File ole(stream);
      switch (c.Action) {
        case Open:
          return;
        case SelectMissing:
          return ole.SelectStream(u"Missing");
        case ReadBig:
        case ReadSmall: {
          ole.SelectStream(c.Action == ReadBig ? u"Big" : u"Small");
          // Capped at 1 MiB so that a size claiming gigabytes costs little memory; the read still
          // runs past the chain's end and is refused.
          Bytes data(std::min<int64_t>(ole.Length(), 1 << 20));
          return ole.Read(data);
        }
        case Copy:
          return ole.PrepareForWrite(output, u"Workbook");
      }
    });
    EXPECT_EQ(message, c.Message);
  }
}

TEST(TOle2FileDamage, CopyOfAStreamClaimingGigabytesStaysSmall) {
  TBuiltDocument doc = DamageBase();
  // Big's entry claims nearly 4 GiB, but its chain ends after 12 sectors.
  doc.Set32(doc.EntryOffset(1) + TOle2Directory::OfsSize, 0xFFFFFF00);
  Bytes copy = ReplaceStream(doc.Bytes, u"Workbook", Pattern(10, 1));
  // The copy follows the chain only to ENDOFCHAIN, so the claimed size adds nothing: the new
  // 4096-byte stream and its tables stay within 8192 bytes of the source.
  EXPECT_LT(copy.size(), doc.Bytes.size() + 8192);
}

// --- writing ----------------------------------------------------------------

uint32_t Get32(const Bytes& bytes, size_t offset) {
  return cells::GetU32(bytes.data() + offset);
}

// Written documents here have 512-byte sectors.
size_t SectorOffset(uint32_t sector) {
  // A 512-byte header, then sector n at 512 + 512n.
  return 512 + size_t{sector} * 512;
}

// Entry n of a written document's FAT, found through the header's DIFAT slots
// and the first DIFAT sector.
uint32_t FatEntry(const Bytes& doc, uint32_t n) {
  // 128 entries per FAT sector and 109 header slots: entry 16402 lies in FAT slot 128, so the
  // first DIFAT sector's slot 19 names its sector, and it sits at index 16402 % 128 = 18.
  uint32_t slot = n / 128;
  uint32_t fatSector =
      slot < 109
          ? Get32(doc, HeaderDifatOffset + 4 * slot)
          : Get32(doc, SectorOffset(Get32(doc, TOle2Header::OfsSectDifStart)) + 4 * (slot - 109));
  return Get32(doc, SectorOffset(fatSector) + 4 * (n % 128));
}

TEST(TOle2FileWrite, StreamSectorsAndTableSizes) {
  struct TCase {
    size_t OtherBytes;  // a big stream copied before the written one
    size_t Written;
    int64_t Length;            // the written stream's size afterwards
    uint32_t Before, Sectors;  // F and S: sectors before the stream and of it
    uint32_t FatSectors, DifatSectors;
  };
  // In the last case, 16 sectors of Other plus the directory make F = 17; 8388731 bytes need 16385
  // sectors; and F + S + 1 = 16403 entries grow to 130 FAT sectors, 21 beyond the header's slots,
  // so one DIFAT sector.
  const TCase cases[] = {
      {0, 100, 4096, 1, 8, 1, 0},           // padded to the cutoff, counted in the size
      {0, 4096, 4096, 1, 8, 1, 0},          // a whole number of sectors: no padding
      {0, 4097, 4097, 1, 9, 1, 0},          // padded on disk only
      {0, 125 * 512, 64000, 1, 125, 1, 0},  // F+S+1 = 127: one FAT sector is enough
      {0, 126 * 512, 64512, 1, 126, 2, 0},  // F+S+1 = 128: two
      {8192, 8388731, 8388731, 17, 16385, 130, 1},
  };
  TTempDir temp;
  std::vector<fs::path> outputs;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Written);
    std::vector<std::pair<std::u16string, Bytes>> streams{{u"Workbook", Pattern(4096, 1)}};
    if (c.OtherBytes) streams.push_back({u"Other", Pattern(c.OtherBytes, 2)});
    Bytes content = Pattern(c.Written, 3);
    Bytes out = ReplaceStream(TOle2Builder::Flat(streams).Build().Bytes, u"Workbook", content);

    uint32_t f = c.Before, s = c.Sectors;
    EXPECT_EQ(Get32(out, TOle2Header::OfsCsectFat), c.FatSectors);
    EXPECT_EQ(Get32(out, TOle2Header::OfsCsectDif), c.DifatSectors);
    // The DIFAT, when there is one, starts just after the reserved sector.
    EXPECT_EQ(Get32(out, TOle2Header::OfsSectDifStart), c.DifatSectors ? f + s + 1 : ENDOFCHAIN);
    // The file ends right after the FAT sectors, with nothing written beyond them.
    EXPECT_EQ(out.size(), SectorOffset(f + s + 1 + c.DifatSectors + c.FatSectors));
    // The stream's chain ends at its last sector; the reserved one is free.
    EXPECT_EQ(FatEntry(out, f + s - 1), ENDOFCHAIN);
    EXPECT_EQ(FatEntry(out, f + s), FREESECT);
    // The sector after the reserved one is the first DIFAT sector if any, else the first FAT
    // sector.
    EXPECT_EQ(FatEntry(out, f + s + 1), c.DifatSectors ? DIFSECT : FATSECT);

    Bytes expected = content;
    // A stream padded to the cutoff reads back with the padding as zeros.
    expected.resize(c.Length, 0);
    EXPECT_EQ(ReadStream(out, u"Workbook"), expected);
    if (c.OtherBytes) {
      EXPECT_EQ(ReadStream(out, u"Other"), Pattern(c.OtherBytes, 2));
    }
    // Kept on disk for the olefile pass below.
    outputs.push_back(temp.Path / (std::to_string(c.Written) + ".xls"));
    WriteFile(outputs.back(), out);
  }
  // The independent reader agrees on the stream sizes, DIFAT sector included.
  if (!HavePythonModules("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  TStreamList list = ListStreams(outputs);
  for (size_t i = 0; i < outputs.size(); ++i)
    EXPECT_EQ(std::stoll(list[outputs[i].string()]["Workbook"]), cases[i].Length)
        << outputs[i].filename();
}

TEST(TOle2FileWrite, CopyKeepsEveryOtherStreamAndStartsAnywhere) {
  // Mini-stream streams, an empty one, and one of exactly 4096 bytes, which sits in regular
  // sectors.
  std::vector<std::pair<std::u16string, Bytes>> streams{
      {u"\x05SummaryInformation", Pattern(300, 1)},
      {u"Big", Pattern(9000, 2)},
      {u"Workbook", Pattern(700, 3)},
      {u"Empty", {}},
      {u"\x05"
       u"DocumentSummaryInformation",
       Pattern(4096, 4)}};
  Bytes source = TOle2Builder::Flat(streams).Build().Bytes;
  Bytes content = Pattern(20000, 5);

  TMemoryStream input(source), output;
  // Seven bytes before the copy check that the output's sector positions count from where the
  // document starts.
  output.Write("prefix!", 7);
  {
    TOle2File ole(input);
    // Asked in upper case; the entry named Workbook matches.
    ole.PrepareForWrite(output, u"WORKBOOK", {});
    ole.Write(content, 0);
    EXPECT_EQ(ole.Position(), 20000);
  }  // finished by the destructor
  // Reopened at offset 7, where the copied document begins.
  output.Seek(7);
  TOle2File copy(output);
  for (auto& [name, data] : streams) {
    copy.SelectStream(name);
    Bytes read(copy.Length());
    copy.Read(read);
    EXPECT_EQ(read, name == u"Workbook" ? content : data);
  }
}

TEST(TOle2FileWrite, OperationsOutsideTheirModeAreRefused) {
  Bytes source = TOle2Builder::Flat({{u"Workbook", Pattern(5000, 1)}}).Build().Bytes;
  TMemoryStream input(source), output, second;
  TOle2File ole(input);
  uint8_t byte = 0;
  ole.WriteMem(&byte, 1);  // no stream selected: nothing happens
  ole.SelectStream(u"Workbook");
  // Read mode with a stream selected: writing is refused with an empty name.
  EXPECT_EQ(MessageOf([&] { ole.Write16(1); }), InvalidOperation);
  // No entry to replace, so preparing is refused.
  EXPECT_EQ(MessageOf([&] { ole.PrepareForWrite(output, u"Missing"); }), InvalidOperation);

  TMemoryStream input2(source), output2;
  TOle2File writer(input2);
  writer.PrepareForWrite(output2, u"Workbook");
  // Stored low byte first: 0x04030201 reads back as 1, 2, 3, 4.
  writer.Write32(0x04030201);
  EXPECT_EQ(writer.Position(), 4);
  EXPECT_EQ(MessageOf([&] { writer.PrepareForWrite(second, u"Workbook"); }), InvalidOperation);
  EXPECT_EQ(MessageOf([&] { writer.ReadMem(&byte, 1); }), InvalidOperation);
  // SelectStream is the one refusal that names the stream asked for.
  EXPECT_EQ(MessageOf([&] { writer.SelectStream(u"Workbook"); }),
            "Invalid OLE Stream operation on stream: \"Workbook\"");
  writer.Close();
  Bytes written = ReadStream(output2.Bytes(), u"Workbook");
  // Only the first four bytes are compared; the rest is padding up to the cutoff.
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{1, 2, 3, 4}));
}

// --- against an independent reader --------------------------------------------

TEST(TOle2FileWrite, DeletedStoragesLeaveAConsistentTree) {
  if (!HavePythonModules("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  // Root → Macros (storage, with two streams below) between A and B, and B
  // has C on its left: deleting Macros moves C up to take its place.
  TOle2Builder builder;
  auto stream = [](const char16_t* name, size_t size, uint8_t seed) {
    return TBuilderEntry{name, STGTY_STREAM, Pattern(size, seed)};
  };
  // Entries[n] is directory entry n + 1, the root being entry 0.
  builder.Entries = {
      {u"Macros", STGTY_STORAGE, {}, 2, 3, 5},  // 1
      stream(u"A", 5000, 1),                    // 2
      stream(u"B", 300, 2),                     // 3
      stream(u"C", 6000, 3),                    // 4
      stream(u"dir", 7000, 4),                  // 5, below Macros
      stream(u"Module", 200, 5),                // 6, below Macros
      stream(u"Workbook", 100, 6),              // 7
  };
  builder.Entries[2].Left = 4;   // B.left = C
  builder.Entries[4].Right = 6;  // dir.right = Module
  builder.Entries[3].Right = 7;  // C.right = Workbook
  builder.RootChild = 1;
  Bytes source = builder.Build().Bytes;

  TTempDir temp;
  WriteFile(temp.Path / "source.xls", source);
  WriteFile(temp.Path / "copy.xls",
            ReplaceStream(source, u"Workbook", Pattern(5000, 9), {u"Macros"}));
  TStreamList list = ListStreams({temp.Path / "source.xls", temp.Path / "copy.xls"});
  auto names = [](const std::map<std::string, std::string>& streams) {
    std::string joined;
    for (auto& [name, info] : streams) joined += name + " ";
    return joined;
  };
  // Paths come back in std::map order, where upper case sorts before lower case, so Macros/Module
  // precedes Macros/dir.
  EXPECT_EQ(names(list[(temp.Path / "source.xls").string()]),
            "A B C Macros/Module Macros/dir Workbook ");
  auto copy = list[(temp.Path / "copy.xls").string()];
  EXPECT_EQ(names(copy), "A B C Workbook ");
  for (const char* name : {"A", "B", "C"})
    EXPECT_EQ(copy[name], list[(temp.Path / "source.xls").string()][name]) << name;
}

TEST(TOle2FileWrite, DocumentsWith4096ByteSectorsReadAndCopy) {
  TOle2Builder builder = TOle2Builder::Flat({{u"\x05SummaryInformation", Pattern(300, 1)},
                                             {u"Big", Pattern(20000, 2)},
                                             {u"Workbook", Pattern(5000, 3)}});
  // With 4096-byte sectors, each holds 1024 FAT entries and 32 directory entries.
  builder.SectorShift = 12;
  Bytes source = builder.Build().Bytes;
  EXPECT_EQ(ReadStream(source, u"Big"), Pattern(20000, 2));
  EXPECT_EQ(ReadStream(source, u"\x05SummaryInformation"), Pattern(300, 1));
  Bytes copy = ReplaceStream(source, u"Workbook", Pattern(9000, 4));
  EXPECT_EQ(ReadStream(copy, u"Workbook"), Pattern(9000, 4));

  if (!HavePythonModules("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  TTempDir temp;
  WriteFile(temp.Path / "source.xls", source);
  WriteFile(temp.Path / "copy.xls", copy);
  TStreamList list = ListStreams({temp.Path / "source.xls", temp.Path / "copy.xls"});
  auto sourceStreams = list[(temp.Path / "source.xls").string()];
  auto copyStreams = list[(temp.Path / "copy.xls").string()];
  EXPECT_EQ(std::stoll(copyStreams["Workbook"]), 9000);
  sourceStreams.erase("Workbook");
  copyStreams.erase("Workbook");
  // Once Workbook is removed from each list, the summary stream and Big remain.
  EXPECT_EQ(sourceStreams.size(), 2u);
  EXPECT_EQ(copyStreams, sourceStreams);
}

std::vector<fs::path> SampleFiles() {
  std::vector<fs::path> files;
  fs::path folder = fs::path(VARNEL_TESTDATA) / "xls";
  if (!fs::is_directory(folder)) return files;
  for (const auto& item : fs::directory_iterator(folder)) {
    std::string ext = item.path().extension().string();
    // Lower-cased so that .XLS files count as well.
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".xls") files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Reads the sample's "Workbook" stream the way the record layer does: a
// 4-byte header, then the record body, until fewer than four bytes are left.
Bytes ReadWorkbook(TOle2File& ole) {
  // Sized to the stream: every byte read advances both out and the position, so out never passes
  // the end.
  Bytes data(ole.Length());
  uint8_t* out = data.data();
  while (!ole.NextEof(3)) {
    ole.ReadMem(out, 4);
    // The record's length sits in bytes 2 and 3 of its header; a body claiming more than remains
    // is cut to what remains, so a broken last record still reads.
    size_t body = std::min<size_t>(cells::GetU16(out + 2), ole.Length() - ole.Position());
    ole.ReadMem(out + 4, body);
    out += 4 + body;
  }
  // The last 0 to 3 bytes that cannot hold a record header.
  ole.ReadMem(out, ole.Length() - ole.Position());
  return data;
}

// Copies every sample that has a "Workbook" stream into `folder` as
// "copy-<name>", the stream replaced by the bytes read from it; returns the
// samples copied.
std::vector<fs::path> CopySamples(const fs::path& folder, TStreamList& expected) {
  std::vector<fs::path> copied;
  for (const fs::path& sample : SampleFiles()) {
    SCOPED_TRACE(sample.filename().string());
    const auto& streams = expected[sample.string()];
    TFileStream input(sample.string(), TFileStream::TMode::Read);
    TOle2File ole(input);
    if (!streams.contains("Workbook")) {
      // A sample without Workbook must fail the selection and is left out of the copies.
      EXPECT_EQ(MessageOf([&] { ole.SelectStream(u"Workbook"); }), FileInvalid);
      continue;
    }
    ole.SelectStream(u"Workbook");
    // The length must match what olefile reports.
    EXPECT_EQ(ole.Length(), std::stoll(streams.at("Workbook")));
    Bytes workbook = ReadWorkbook(ole);
    TFileStream output((folder / ("copy-" + sample.filename().string())).string(),
                       TFileStream::TMode::Create);
    ole.PrepareForWrite(output, u"Workbook");
    // The bytes go back unchanged, so any difference a reader finds comes from the copy itself.
    ole.WriteMem(workbook.data(), workbook.size());
    ole.Close();
    // Flushed so that the Python reader sees the whole file.
    output.Flush();
    copied.push_back(sample);
  }
  return copied;
}

TEST(TOle2FileSamples, CopiesKeepEveryStreamByteForByte) {
  std::vector<fs::path> samples = SampleFiles();
  if (samples.empty()) GTEST_SKIP() << "sample folder " VARNEL_TESTDATA "/xls is missing";
  if (!HavePythonModules("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  TStreamList original = ListStreams(samples);
  TTempDir temp;
  std::vector<fs::path> copied = CopySamples(temp.Path, original);
  // More than half the samples must have a Workbook stream and get copied.
  EXPECT_GT(copied.size(), samples.size() / 2);

  std::vector<fs::path> copies;
  for (const fs::path& sample : copied)
    copies.push_back(temp.Path / ("copy-" + sample.filename().string()));
  TStreamList copy = ListStreams(copies);
  for (size_t i = 0; i < copied.size(); ++i) {
    SCOPED_TRACE(copied[i].filename().string());
    auto expected = original[copied[i].string()];
    auto actual = copy[copies[i].string()];
    // A workbook stream below the cutoff comes back padded with zeros to it.
    std::string workbook = expected["Workbook"];
    if (std::stoll(workbook) < 4096) {
      // The text from the last tab on, the digest without trailing zeros, which is the same for a
      // stream and its zero-padded copy.
      auto strippedDigest = [](const std::string& info) { return info.substr(info.rfind('\t')); };
      EXPECT_EQ(std::stoll(actual["Workbook"]), 4096);
      EXPECT_EQ(strippedDigest(actual["Workbook"]), strippedDigest(workbook));
      expected.erase("Workbook");
      actual.erase("Workbook");
    }
    EXPECT_EQ(actual, expected);
  }
}

TEST(TOle2FileSamples, LibreOfficeReadsCopiesAsItReadsOriginals) {
  std::vector<fs::path> samples = SampleFiles();
  if (samples.empty()) GTEST_SKIP() << "sample folder " VARNEL_TESTDATA "/xls is missing";
  if (!HavePythonModules("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  if (RunCommand("command -v soffice").empty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  TStreamList original = ListStreams(samples);
  TTempDir temp;
  std::vector<fs::path> copied = CopySamples(temp.Path, original);

  // One LibreOffice start converts originals and copies alike.
  std::string command = "timeout 600 soffice -env:UserInstallation=file://" + temp.Path.string() +
                        "/profile --headless --convert-to csv --outdir '" + temp.Path.string() +
                        "/csv'";
  for (const fs::path& sample : copied)
    command += " '" + sample.string() + "' '" +
               (temp.Path / ("copy-" + sample.filename().string())).string() + "'";
  RunCommand(command + " >/dev/null 2>&1");

  auto slurp = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A marker for a file soffice did not produce.
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(no output)");
  };
  int converted = 0;
  for (const fs::path& sample : copied) {
    std::string stem = sample.stem().string();
    std::string fromOriginal = slurp(temp.Path / "csv" / (stem + ".csv"));
    // Counts originals that converted; each copy must give the same text, even where neither
    // converted.
    converted += fromOriginal != "(no output)";
    EXPECT_EQ(slurp(temp.Path / "csv" / ("copy-" + stem + ".csv")), fromOriginal) << stem;
  }
  // More than half the originals must convert, or the comparison proves little.
  EXPECT_GT(converted, static_cast<int>(copied.size()) / 2);
}

}  // namespace
}  // namespace xls
