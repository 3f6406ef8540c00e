// Builds small compound documents (no DIFAT sectors): the built-in empty
// workbook's, and those of tests and benchmarks. The layout lets a test find
// and damage any part: header, FAT sectors from sector 0, directory sectors, MiniFAT
// sectors, the mini stream, then the big streams in entry order, each chain contiguous.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "xls/ole2/ole2_directory.h"
#include "xls/ole2/ole2_header.h"

namespace xls {

// One directory entry to write; Left, Right and Child are entry numbers with FREESECT meaning no
// link, and Data is written only for streams.
struct TBuilderEntry {
  std::u16string Name;
  uint8_t Type = STGTY_STREAM;
  std::vector<uint8_t> Data;
  uint32_t Left = FREESECT, Right = FREESECT, Child = FREESECT;  // entry numbers; the root is 0
  uint8_t Colour = DECOLOR_BLACK;
};

// The bytes written, together with where each part lies so a test can patch it.
struct TBuiltDocument {
  std::vector<uint8_t> Bytes;
  uint32_t SectorSize = 512;
  uint32_t DirSector = 0, MiniFatSector = 0, MiniStreamSector = 0;
  std::vector<uint32_t> Start;  // per entry, root first: first sector or mini sector

  // The header fills the first sector, or 512 bytes of it when sectors are smaller.
  size_t SectorOffset(uint32_t sector) const {
    // With 512-byte sectors sector 0 starts at 512; with 4096-byte sectors the header sector takes
    // 4096 bytes, so sector 3 starts at 16384.
    return std::max<size_t>(SectorSize, 512) + size_t{sector} * SectorSize;
  }
  // FAT sectors come first, so the FAT's entries lie one after the other.
  size_t FatEntryOffset(uint32_t sector) const { return SectorOffset(0) + size_t{sector} * 4; }
  size_t EntryOffset(uint32_t entry) const {
    // entry / perSector picks the directory sector, counted from DirSector since the directory
    // chain is contiguous, and entry % perSector picks the slot in it.
    uint32_t perSector = SectorSize / TOle2Directory::EntrySize;
    return SectorOffset(DirSector + entry / perSector) +
           entry % perSector * TOle2Directory::EntrySize;
  }
  void Set32(size_t offset, uint32_t value) { cells::SetU32(Bytes.data() + offset, value); }
};

class TOle2Builder {
 public:
  // Entries[i] is entry number i + 1; the root is entry 0 and is made in Build.
  std::vector<TBuilderEntry> Entries;  // entries 1, 2, …
  uint32_t RootChild = FREESECT;
  uint16_t SectorShift = 9;  // 12 makes a version 4 document

  // Streams side by side under the root, linked as a list of right siblings.
  static TOle2Builder Flat(std::vector<std::pair<std::u16string, std::vector<uint8_t>>> streams) {
    TOle2Builder builder;
    for (auto& [name, data] : streams) builder.Entries.push_back({name, STGTY_STREAM, data});
    // Entry i + 1 gets entry i + 2 as its right sibling, so the root's child starts a chain
    // through all entries; the last keeps FREESECT.
    for (size_t i = 0; i + 1 < builder.Entries.size(); ++i)
      builder.Entries[i].Right = static_cast<uint32_t>(i + 2);
    if (!builder.Entries.empty()) builder.RootChild = 1;
    return builder;
  }

  TBuiltDocument Build() const {
    // Streams under cutoff bytes go to the mini stream in 64-byte mini sectors; storages and the
    // root take no sectors of their own.
    constexpr uint32_t miniSize = 64, cutoff = 4096;
    const uint32_t sectorSize = 1u << SectorShift, perSector = sectorSize / 4;
    const uint32_t entriesPerSector = sectorSize / TOle2Directory::EntrySize;
    auto ceilDiv = [](size_t a, size_t b) { return static_cast<uint32_t>((a + b - 1) / b); };
    auto isSmall = [](const TBuilderEntry& e) {
      return e.Type == STGTY_STREAM && e.Data.size() < cutoff;
    };

    // Each stream is rounded up on its own: a 100-byte stream takes two mini sectors, a 5000-byte
    // one ten 512-byte sectors.
    uint32_t miniCount = 0, bigCount = 0;
    for (const TBuilderEntry& e : Entries) {
      if (isSmall(e))
        miniCount += ceilDiv(e.Data.size(), miniSize);
      else if (e.Type == STGTY_STREAM)
        bigCount += ceilDiv(e.Data.size(), sectorSize);
    }
    // The + 1 makes room for the root entry.
    const uint32_t dirCount = ceilDiv(Entries.size() + 1, entriesPerSector);
    const uint32_t miniFatCount = ceilDiv(miniCount, perSector);
    const uint32_t miniStreamCount = ceilDiv(size_t{miniCount} * miniSize, sectorSize);
    const uint32_t others = dirCount + miniFatCount + miniStreamCount + bigCount;
    // The FAT must map its own sectors too, so fatCount grows until its entries cover them: with
    // 512-byte sectors (128 entries) and 200 other sectors, one FAT sector is too few and two
    // cover all 202.
    uint32_t fatCount = 1;
    while (ceilDiv(others + fatCount, perSector) > fatCount) ++fatCount;

    TBuiltDocument doc;
    doc.SectorSize = sectorSize;
    doc.DirSector = fatCount;
    doc.MiniFatSector = doc.DirSector + dirCount;
    doc.MiniStreamSector = doc.MiniFatSector + miniFatCount;
    const uint32_t total = fatCount + others;
    // Zero-filled: the header plus total sectors.
    doc.Bytes.assign(doc.SectorOffset(total), 0);
    std::vector<uint32_t> fat(size_t{fatCount} * perSector, FREESECT);
    std::vector<uint32_t> miniFat(size_t{miniFatCount} * perSector, FREESECT);
    // Links count sectors one after another from first and ends with ENDOFCHAIN; a count of zero
    // writes nothing.
    auto chain = [](std::vector<uint32_t>& table, uint32_t first, uint32_t count) {
      for (uint32_t i = 0; i < count; ++i)
        table[first + i] = i + 1 < count ? first + i + 1 : ENDOFCHAIN;
    };
    for (uint32_t i = 0; i < fatCount; ++i) fat[i] = FATSECT;
    chain(fat, doc.DirSector, dirCount);
    chain(fat, doc.MiniFatSector, miniFatCount);
    chain(fat, doc.MiniStreamSector, miniStreamCount);

    // Entry data: small streams into the mini stream, big ones after it.
    doc.Start.assign(Entries.size() + 1, ENDOFCHAIN);
    // Mini sectors are numbered from the start of the mini stream; big streams take the sectors
    // after it.
    uint32_t nextMini = 0, nextBig = doc.MiniStreamSector + miniStreamCount;
    for (size_t i = 0; i < Entries.size(); ++i) {
      const TBuilderEntry& e = Entries[i];
      // Storages and empty streams keep ENDOFCHAIN as their start and take no space.
      if (e.Type != STGTY_STREAM || e.Data.empty()) continue;
      size_t offset;
      if (isSmall(e)) {
        uint32_t count = ceilDiv(e.Data.size(), miniSize);
        chain(miniFat, nextMini, count);
        doc.Start[i + 1] = nextMini;
        offset = doc.SectorOffset(doc.MiniStreamSector) + size_t{nextMini} * miniSize;
        nextMini += count;
      } else {
        uint32_t count = ceilDiv(e.Data.size(), sectorSize);
        chain(fat, nextBig, count);
        doc.Start[i + 1] = nextBig;
        offset = doc.SectorOffset(nextBig);
        nextBig += count;
      }
      std::copy(e.Data.begin(), e.Data.end(), doc.Bytes.begin() + offset);
    }
    // The root's start is the mini stream; with no small streams it stays ENDOFCHAIN and its size
    // below is 0.
    if (miniCount > 0) doc.Start[0] = doc.MiniStreamSector;

    uint8_t* header = doc.Bytes.data();
    std::copy(std::begin(Ole2Signature), std::end(Ole2Signature), header);
    // With no MiniFAT the header gets start ENDOFCHAIN and count 0.
    const std::pair<size_t, uint32_t> fields32[] = {
        {TOle2Header::OfsCsectFat, fatCount},
        {TOle2Header::OfsSectDirStart, doc.DirSector},
        {TOle2Header::OfsMiniSectorCutoff, cutoff},
        {TOle2Header::OfsSectMiniFatStart, miniFatCount ? doc.MiniFatSector : ENDOFCHAIN},
        {TOle2Header::OfsCsectMiniFat, miniFatCount},
        {TOle2Header::OfsSectDifStart, ENDOFCHAIN},
        {TOle2Header::OfsCsectDif, 0}};
    for (auto [offset, value] : fields32) cells::SetU32(header + offset, value);
    header[24] = 0x3E;                       // minor version
    header[26] = SectorShift == 12 ? 4 : 3;  // major version
    // Version 4 headers hold the count of directory sectors here; version 3 leaves it 0.
    if (SectorShift == 12) cells::SetU32(header + 40, dirCount);
    header[28] = 0xFE, header[29] = 0xFF;  // byte order mark
    header[TOle2Header::OfsSectorShift] = static_cast<uint8_t>(SectorShift);
    header[TOle2Header::OfsMiniSectorShift] = 6;
    // The header's DIFAT slots name FAT sectors 0 to fatCount - 1 and mark the rest free.
    for (int i = 0; i < HeaderDifatSlots; ++i)
      cells::SetU32(header + HeaderDifatOffset + 4 * i,
                    i < static_cast<int>(fatCount) ? i : FREESECT);
    // FAT sectors are contiguous from sector 0, so the table is written as one run.
    for (uint32_t i = 0; i < fat.size(); ++i) doc.Set32(doc.FatEntryOffset(i), fat[i]);
    for (size_t i = 0; i < miniFat.size(); ++i)
      doc.Set32(doc.SectorOffset(doc.MiniFatSector) + 4 * i, miniFat[i]);

    // The root entry is made here, its child being RootChild.
    TBuilderEntry root{u"Root Entry", STGTY_ROOT, {}, FREESECT, FREESECT, RootChild};
    for (uint32_t i = 0; i <= Entries.size(); ++i) {
      const TBuilderEntry& e = i == 0 ? root : Entries[i - 1];
      uint8_t* p = doc.Bytes.data() + doc.EntryOffset(i);
      // Names are written UTF-16 little-endian byte by byte; the terminating null comes from the
      // zero fill.
      for (size_t k = 0; k < e.Name.size(); ++k) {
        p[2 * k] = e.Name[k] & 0xFF;
        p[2 * k + 1] = e.Name[k] >> 8;
      }
      // The length counts bytes including the null: "Root Entry" has 10 characters and gets 22.
      p[TOle2Directory::OfsNameLength] = static_cast<uint8_t>((e.Name.size() + 1) * 2);
      p[TOle2Directory::OfsType] = e.Type;
      p[TOle2Directory::OfsColour] = e.Colour;
      cells::SetU32(p + TOle2Directory::OfsLeft, e.Left);
      cells::SetU32(p + TOle2Directory::OfsRight, e.Right);
      cells::SetU32(p + TOle2Directory::OfsChild, e.Child);
      // Storages get start 0.
      cells::SetU32(p + TOle2Directory::OfsStart, e.Type == STGTY_STORAGE ? 0 : doc.Start[i]);
      // The root's size is the whole mini stream, miniCount * 64 bytes.
      uint32_t size = i == 0 ? miniCount * miniSize : static_cast<uint32_t>(e.Data.size());
      cells::SetU32(p + TOle2Directory::OfsSize, size);
    }
    // Unused entries of the last directory sector are empty with no links.
    for (uint32_t i = static_cast<uint32_t>(Entries.size()) + 1; i < dirCount * entriesPerSector;
         ++i) {
      // Their other fields stay zero from the fill.
      uint8_t* p = doc.Bytes.data() + doc.EntryOffset(i);
      for (size_t ofs :
           {TOle2Directory::OfsLeft, TOle2Directory::OfsRight, TOle2Directory::OfsChild})
        cells::SetU32(p + ofs, FREESECT);
    }
    return doc;
  }
};

}  // namespace xls
