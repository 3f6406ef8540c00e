/*
 * Opens a compound document from a byte stream and loads its FAT through the header's DIFAT slots
 * and any DIFAT sectors, then the MiniFAT and the root entry, all read through a one-sector
 * buffer. For reading, SelectStream copies a directory entry into DIR, and ReadMem maps stream
 * positions to sectors with the FAT's cached FindSector, going through the root's mini stream for
 * streams below the cutoff. For writing, PrepareForWrite copies the header space, the other data
 * chains, the directory and the MiniFAT to the output, then points Stream, Header and FAT at the
 * copy. WriteMem then appends raw bytes after the copy, and Close must come last to add the
 * padding, tables and header.
 */
#include "xls/ole2/ole2_file.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "xls/ole2/ole2_errors.h"

namespace xls {

namespace {

// The output document while PrepareForWrite fills it: sectors are appended in
// order, so the new FAT's length is always the number of the next sector.
struct TOutputDocument {
  TStream& Output;
  // A copy of the source header; the starts set on it become the output's header once
  // PrepareForWrite ends.
  TOle2Header Header;
  // The output's FAT so far; each appended sector must get exactly one entry here before the next
  // Append.
  TOle2FAT FAT;

  // Numbers the sector by the FAT's current length, which is why the caller must Add its entry
  // before appending again. The position check catches an output that did not grow by exactly one
  // sector: after sector 3 the stream must stand where SectorPos(4) starts.
  uint32_t Append(const uint8_t* sector) {
    uint32_t number = static_cast<uint32_t>(FAT.Size());
    Output.Write(sector, Header.SectorSize);
    if (Output.Position() != Header.SectorPos(number + 1))
      throw core::EVarnelError("New Stream IO Error");
    return number;
  }
  // Appends a one-sector chain and links it after `previous` (none: FREESECT);
  // returns the new sector's number.
  uint32_t AppendLinked(const uint8_t* sector, uint32_t previous) {
    uint32_t number = Append(sector);
    FAT.Add(ENDOFCHAIN);
    // Replaces the ENDOFCHAIN the earlier sector got when it was appended.
    if (previous != FREESECT) FAT.Set(previous, number);
    return number;
  }
};

}  // namespace

TOle2File::TOle2File(TStream& stream) : Stream(&stream) {
  // Sector positions count from here, so a document may sit after other bytes in the stream.
  Header.StartOfs = stream.Position();
  // Too short for the header's fixed part: refused before anything is read.
  if (stream.Size() - Header.StartOfs < static_cast<int64_t>(HeaderDifatOffset))
    RaiseOle2FileInvalid();
  if (stream.Read(Header.Bytes.data(), HeaderDifatOffset) != HeaderDifatOffset ||
      std::memcmp(Header.Bytes.data(), Ole2Signature, sizeof Ole2Signature) != 0)
    RaiseOle2FileInvalid();
  Header.LoadGeometry();
  // Sizes other than the format's own would make the buffers and the padding
  // of a written stream as large as the header claims.
  if ((Header.uSectorShift != 9 && Header.uSectorShift != 12) || Header.uMiniSectorShift != 6 ||
      Header.ulMiniSectorCutoff != 4096)
    RaiseOle2FileInvalid();
  // LoadSector needs the buffer sized before the tables load.
  Buffer.Data.resize(Header.SectorSize);
  // The MiniFAT's chain is walked through the FAT, so the FAT must load first; the root entry is
  // the first 128 bytes of the directory's first sector, and its start sector is where the mini
  // stream begins.
  LoadFAT();
  LoadMiniFAT();
  ROOT.emplace(LoadSector(Header.Get32(TOle2Header::OfsSectDirStart)));
}

TOle2File::~TOle2File() {
  try {
    Close();
  } catch (const core::EVarnelError&) {
    // Close reports failures; a destructor cannot.
  }
}

int64_t TOle2File::SectorsInFile() const {
  // A cut last sector counts as whole: with 512-byte sectors and 1300 bytes after the header,
  // (1300 + 511) / 512 = 3.
  int64_t bytes = Stream->Size() - Header.StartOfs - Header.HeaderBytes();
  return bytes <= 0 ? 0 : (bytes + Header.SectorSize - 1) / Header.SectorSize;
}

void TOle2File::AddFatSectors(const uint8_t* slots, size_t count) {
  // FAT entries beyond the sectors the file holds could only name missing
  // sectors, so the table stops there whatever the header counts claim.
  const uint32_t perSector = Header.EntriesPerSector();
  // The entries that whole FAT sectors covering the file hold: 130 file sectors at 128 entries per
  // sector give a limit of 256.
  const size_t limit = (SectorsInFile() + perSector - 1) / perSector * perSector;
  for (size_t i = 0; i < count && FAT.Size() < limit; ++i) {
    uint32_t sector = cells::GetU32(slots + 4 * i);
    if (sector == ENDOFCHAIN) break;
    // A free slot still stands for one FAT sector's worth of entries, so the sectors listed after
    // it keep their numbers.
    if (sector == FREESECT) {
      for (uint32_t k = 0; k < perSector; ++k) FAT.Add(FREESECT);
      continue;
    }
    // LoadSector refuses a FAT sector that starts beyond the file.
    const uint8_t* data = LoadSector(sector);
    for (uint32_t k = 0; k < perSector; ++k) FAT.Add(cells::GetU32(data + 4 * k));
  }
}

void TOle2File::LoadFAT() {
  const int64_t sectors = SectorsInFile();
  const uint32_t perSector = Header.EntriesPerSector();
  // Reserves no more than the file could need, whatever the header's FAT count claims.
  FAT.Reserve(std::min<int64_t>(Header.Get32(TOle2Header::OfsCsectFat), sectors) * perSector);

  // The header's DIFAT slots, read from just after its fixed part.
  uint8_t difat[HeaderFullSize - HeaderDifatOffset] = {};
  Stream->Seek(Header.StartOfs + HeaderDifatOffset);
  Stream->Read(difat, sizeof difat);
  AddFatSectors(difat, HeaderDifatSlots);

  const uint32_t count = Header.Get32(TOle2Header::OfsCsectDif);
  // A DIFAT count above the sectors the file holds, such as 0xFFFFFFFF, cannot be honoured.
  if (count > sectors) RaiseOle2RecordsInvalid();
  std::vector<uint8_t> difatSector(Header.SectorSize);
  // Refuses a DIFAT sector beyond the file or met a second time, so a looping DIFAT chain ends.
  TChainGuard guard(sectors);
  uint32_t next = Header.Get32(TOle2Header::OfsSectDifStart);
  for (uint32_t i = 0; i < count; ++i) {
    if (next == ENDOFCHAIN) RaiseOle2RecordsInvalid();
    guard.Visit(next);
    // Copied out because AddFatSectors loads FAT sectors through the same buffer, which would
    // overwrite this DIFAT sector before its link is read.
    std::memcpy(difatSector.data(), LoadSector(next), Header.SectorSize);
    AddFatSectors(difatSector.data(), perSector - 1);
    // The last slot of each DIFAT sector links to the next one; the others list FAT sectors.
    next = cells::GetU32(difatSector.data() + 4 * (perSector - 1));
  }
}

void TOle2File::LoadMiniFAT() {
  const uint32_t count = Header.Get32(TOle2Header::OfsCsectMiniFat);
  // Checked against the file so the reserve below stays bounded.
  if (count > SectorsInFile()) RaiseOle2RecordsInvalid();
  const uint32_t perSector = Header.EntriesPerSector();
  MiniFAT.Reserve(static_cast<size_t>(count) * perSector);
  // Sized by the FAT, so a sector the FAT has no entry for is refused before FAT.Next is asked
  // about it.
  TChainGuard guard(FAT.Size());
  uint32_t sector = Header.Get32(TOle2Header::OfsSectMiniFatStart);
  for (uint32_t i = 0; i < count; ++i) {
    if (sector == ENDOFCHAIN) RaiseOle2RecordsInvalid();
    guard.Visit(sector);
    const uint8_t* data = LoadSector(sector);
    for (uint32_t k = 0; k < perSector; ++k) MiniFAT.Add(cells::GetU32(data + 4 * k));
    // Follows the FAT only while sectors are still wanted, so the last sector's own FAT entry is
    // never read.
    if (i + 1 < count) sector = FAT.Next(sector);
  }
}

const uint8_t* TOle2File::LoadSector(uint32_t sector) {
  // Same sector as the last call; the pointer returned stays valid only until the next LoadSector.
  if (Buffer.Sector == sector) return Buffer.Data.data();
  int64_t position = Header.SectorPos(sector);
  if (position >= Stream->Size()) RaiseOle2RecordsInvalid();
  Stream->Seek(position);
  size_t got = Stream->Read(Buffer.Data.data(), Header.SectorSize);
  // A last sector cut short by the end of the file reads on as zeros.
  std::fill(Buffer.Data.begin() + got, Buffer.Data.end(), 0);
  Buffer.Sector = sector;
  return Buffer.Data.data();
}

// Bypasses the sector buffer, which keeps both its contents and its sector number.
void TOle2File::ReadSectors(uint32_t sector, uint32_t count, uint8_t* out) {
  int64_t position = Header.SectorPos(sector);
  // Only the first sector's start is checked here; callers check the sectors after it.
  if (position >= Stream->Size()) RaiseOle2RecordsInvalid();
  size_t want = static_cast<size_t>(count) * Header.SectorSize;
  Stream->Seek(position);
  size_t got = Stream->Read(out, want);
  std::fill(out + got, out + want, 0);
}

std::vector<uint32_t> TOle2File::DirectoryChain() {
  std::vector<uint32_t> chain;
  // A sector seen twice or outside the FAT is refused, so a looping directory chain cannot run
  // forever.
  TChainGuard guard(FAT.Size());
  for (uint32_t sector = Header.Get32(TOle2Header::OfsSectDirStart); sector != ENDOFCHAIN;
       sector = FAT.Next(sector)) {
    guard.Visit(sector);
    chain.push_back(sector);
  }
  return chain;
}

std::vector<TOneDirEntry> TOle2File::ReadAllEntries() {
  std::vector<TOneDirEntry> entries;
  for (uint32_t sector : DirectoryChain()) {
    const uint8_t* data = LoadSector(sector);
    // Each directory sector holds SectorSize / 128 entries, four with 512-byte sectors; the
    // vector's index is the entry id that Left, Right and Child refer to.
    for (uint32_t ofs = 0; ofs < Header.SectorSize; ofs += TOle2Directory::EntrySize) {
      const uint8_t* entry = data + ofs;
      entries.push_back(
          {TOle2Directory::Name(entry), cells::GetU32(entry + TOle2Directory::OfsLeft),
           cells::GetU32(entry + TOle2Directory::OfsRight),
           cells::GetU32(entry + TOle2Directory::OfsChild), entry[TOle2Directory::OfsColour]});
    }
  }
  return entries;
}

std::vector<std::u16string> TOle2File::EntryNames() {
  std::vector<std::u16string> names;
  for (TOneDirEntry& entry : ReadAllEntries()) names.push_back(std::move(entry.Name));
  return names;
}

void TOle2File::SelectStream(std::u16string_view name) {
  // Refused in write mode, naming the stream asked for.
  if (PreparedForWrite) RaiseOle2InvalidOperation(name);
  for (uint32_t sector : DirectoryChain()) {
    const uint8_t* data = LoadSector(sector);
    for (uint32_t ofs = 0; ofs < Header.SectorSize; ofs += TOle2Directory::EntrySize) {
      // Entries of every type are compared, root and storages included; an unused entry has an
      // empty name.
      if (!TOle2Directory::NamesEqual(TOle2Directory::Name(data + ofs), name)) continue;
      // DIR keeps its own copy of the entry, since the buffer changes with the next LoadSector.
      DIR.emplace(data + ofs);
      StreamPos = 0;
      return;
    }
  }
  // No entry matched, which is reported as an invalid file.
  RaiseOle2FileInvalid();
}

void TOle2File::ReadMem(void* buffer, size_t count) {
  // Write mode is refused first; in read mode with nothing selected the call does nothing.
  if (PreparedForWrite) RaiseOle2InvalidOperation(u"");
  if (!DIR) return;
  // Asking past the end reports the overshoot and copies nothing: 105 bytes from position 0 of a
  // 100-byte stream leaves 5.
  if (StreamPos + static_cast<int64_t>(count) > DIR->Size)
    RaiseOle2EndOfStream(StreamPos + static_cast<int64_t>(count) - DIR->Size);
  if (DIR->Size < Header.ulMiniSectorCutoff)
    ReadFromMiniStream(static_cast<uint8_t*>(buffer), count);
  else
    ReadFromSectors(static_cast<uint8_t*>(buffer), count);
  StreamPos += static_cast<int64_t>(count);
}

void TOle2File::ReadFromMiniStream(uint8_t* out, size_t count) {
  // Two lookups per mini sector: the MiniFAT gives mini sector m, and the FAT gives the regular
  // sector holding m in the root's chain. With 512-byte sectors of 8 minis, position 700 is mini
  // link 10; if that is mini sector 19, it lies in root link 2 at offset (19 % 8) * 64 + 700 % 64
  // = 252.
  const uint32_t miniPerSector = Header.SectorSize / Header.MiniSectorSize;
  uint64_t position = static_cast<uint64_t>(StreamPos);
  while (count > 0) {
    uint32_t mini = MiniFAT.FindSector(DIR->StartSector(), position >> Header.uMiniSectorShift);
    uint32_t sector = FAT.FindSector(ROOT->StartSector(), mini / miniPerSector);
    uint32_t within = position & (Header.MiniSectorSize - 1);
    // Copies only to the end of the current mini sector, as the next one may sit anywhere.
    size_t n = std::min<size_t>(Header.MiniSectorSize - within, count);
    const uint8_t* data = LoadSector(sector);
    std::memcpy(out, data + (mini % miniPerSector) * Header.MiniSectorSize + within, n);
    out += n;
    count -= n;
    position += n;
  }
}

void TOle2File::ReadFromSectors(uint8_t* out, size_t count) {
  const uint32_t start = DIR->StartSector();
  uint64_t position = static_cast<uint64_t>(StreamPos);
  while (count > 0) {
    uint64_t link = position >> Header.uSectorShift;
    uint32_t sector = FAT.FindSector(start, link);
    uint32_t within = position & (Header.SectorSize - 1);
    size_t n;
    // An aligned read of at least one sector gathers a run of chain sectors whose numbers follow
    // each other and still start inside the file. With 512-byte sectors, position 1024 and count
    // 2000: link 2, wanted 3; if links 3 and 4 are sector+1 and sector+2, 1536 bytes go in one
    // read and the other 464 through LoadSector.
    if (within == 0 && count >= Header.SectorSize) {
      // Whole sectors that follow each other in the file go straight to the
      // caller in one stream read.
      uint64_t wanted = count / Header.SectorSize;
      uint32_t run = 1;
      // The FindSector cache makes each further link cost a single step.
      while (run < wanted && FAT.FindSector(start, link + run) == sector + run &&
             Header.SectorPos(sector + run) < Stream->Size())
        ++run;
      ReadSectors(sector, run, out);
      n = static_cast<size_t>(run) * Header.SectorSize;
    } else {
      // An unaligned or short piece goes through the sector buffer up to the sector's end.
      n = std::min<size_t>(Header.SectorSize - within, count);
      std::memcpy(out, LoadSector(sector) + within, n);
    }
    out += n;
    count -= n;
    position += n;
  }
}

void TOle2File::SeekForward(int64_t offset) {
  // Checked before the mode, so a backward seek in write mode reports the seek.
  if (offset < StreamPos) RaiseOle2SeekBackwards();
  if (PreparedForWrite) RaiseOle2InvalidOperation(u"");
  if (!DIR) return;
  // An offset equal to the size is allowed; 5003 in a 5000-byte stream reports 3.
  if (offset > DIR->Size) RaiseOle2EndOfStream(offset - DIR->Size);
  StreamPos = offset;
}

void TOle2File::PrepareForWrite(TStream& output, std::u16string_view streamName,
                                const std::vector<std::u16string>& storagesToDelete) {
  if (PreparedForWrite) RaiseOle2InvalidOperation(u"");
  // Dropped first, so a failure further on leaves no stream selected.
  DIR.reset();
  TOutputDocument doc{output, Header, {}};
  // The output's sector numbers count from where it now stands; the header space is written as
  // zeros here and filled in by Close.
  doc.Header.StartOfs = output.Position();
  output.Write(std::vector<uint8_t>(Header.HeaderBytes()).data(), Header.HeaderBytes());

  std::optional<TOle2StorageDeletion> deletion;
  // Built only when storages are to be deleted, from all entries in directory order, so that Apply
  // works by entry index.
  if (!storagesToDelete.empty()) deletion.emplace(ReadAllEntries(), storagesToDelete);

  const uint32_t sectorSize = Header.SectorSize;
  // Every source sector is copied at most once: chains that share or loop
  // cannot make the copy larger than the source.
  std::vector<bool> copied(FAT.Size());
  // Rewrites the entry's start to the number its first copied sector will get, then appends the
  // chain's sectors one after another. Copying stops at ENDOFCHAIN or once the 32-bit size is
  // covered: a 6000-byte stream in 512-byte sectors takes 12 sectors, the twelfth marked
  // ENDOFCHAIN as 6144 >= 6000.
  auto copyChain = [&](uint8_t* entry) {
    uint32_t sector = cells::GetU32(entry + TOle2Directory::OfsStart);
    const uint64_t size = cells::GetU32(entry + TOle2Directory::OfsSize);
    if (sector == ENDOFCHAIN) return;
    cells::SetU32(entry + TOle2Directory::OfsStart, static_cast<uint32_t>(doc.FAT.Size()));
    for (uint64_t done = 0; sector != ENDOFCHAIN && done < size;) {
      // A sector outside the source FAT, or already copied by this chain or another, is refused.
      if (sector >= copied.size() || copied[sector]) RaiseOle2RecordsInvalid();
      copied[sector] = true;
      doc.Append(LoadSector(sector));
      done += sectorSize;
      // Follows the FAT only while bytes are still wanted, so a chain longer than its size is cut
      // short.
      if (done < size) sector = FAT.Next(sector);
      bool last = done >= size || sector == ENDOFCHAIN;
      // Nothing else is appended while a chain is copied, so the next sector of the chain will be
      // numbered FAT.Size() + 1.
      doc.FAT.Add(last ? ENDOFCHAIN : static_cast<uint32_t>(doc.FAT.Size() + 1));
    }
  };

  std::optional<TOle2Directory> written;
  std::vector<uint8_t> dirSector(sectorSize);
  uint32_t previous = FREESECT;
  size_t index = 0;
  for (uint32_t source : DirectoryChain()) {
    // Copied, because copyChain's LoadSector calls replace the buffer's contents while this
    // sector's entries are still being edited.
    std::memcpy(dirSector.data(), LoadSector(source), sectorSize);
    int64_t writtenOffset = -1;
    for (uint32_t ofs = 0; ofs < sectorSize; ofs += TOle2Directory::EntrySize, ++index) {
      uint8_t* entry = dirSector.data() + ofs;
      // An entry for which Apply returns true gets no data copied.
      if (deletion && deletion->Apply(index, entry)) continue;
      uint8_t type = entry[TOle2Directory::OfsType];
      if (type != STGTY_STREAM && type != STGTY_ROOT) continue;  // no data of their own
      // Only the first stream or root entry with the name becomes the written one; its chain is
      // not copied, and its start and size are cleared for Close to set.
      if (!written && TOle2Directory::NamesEqual(TOle2Directory::Name(entry), streamName)) {
        cells::SetU32(entry + TOle2Directory::OfsStart, ENDOFCHAIN);
        cells::SetU32(entry + TOle2Directory::OfsSize, 0);
        written.emplace(entry);
        writtenOffset = ofs;
        continue;
      }
      // Small streams travel inside the root's mini stream.
      if (type == STGTY_STREAM &&
          cells::GetU32(entry + TOle2Directory::OfsSize) < Header.ulMiniSectorCutoff)
        continue;
      // Big streams and the root, whose chain is the mini stream, are copied; a small stream needs
      // nothing more because its bytes travel inside the mini stream.
      copyChain(entry);
    }
    // The entry's absolute byte position in the output: this directory sector is written at the
    // current position, after every data chain its entries caused.
    if (writtenOffset >= 0) DIRStartPos = output.Position() + writtenOffset;
    // Directory sectors are chained in the order met, and the first becomes the header's directory
    // start.
    uint32_t number = doc.AppendLinked(dirSector.data(), previous);
    if (previous == FREESECT) doc.Header.Set32(TOle2Header::OfsSectDirStart, number);
    previous = number;
  }
  // No stream matched: refused, although the output already holds the copied sectors.
  if (!written) RaiseOle2InvalidOperation(u"");

  // The MiniFAT as loaded: exactly the source's MiniFAT sectors, in order.
  std::vector<uint8_t> miniSector(sectorSize);
  const uint32_t perSector = Header.EntriesPerSector();
  uint32_t miniStart = ENDOFCHAIN;
  previous = FREESECT;
  // The loaded MiniFAT holds whole sectors of entries, so first + k stays in range; an empty
  // MiniFAT leaves its start at ENDOFCHAIN.
  for (size_t first = 0; first < MiniFAT.Size(); first += perSector) {
    for (uint32_t k = 0; k < perSector; ++k)
      cells::SetU32(miniSector.data() + 4 * k, MiniFAT[first + k]);
    previous = doc.AppendLinked(miniSector.data(), previous);
    if (miniStart == ENDOFCHAIN) miniStart = previous;
  }
  doc.Header.Set32(TOle2Header::OfsSectMiniFatStart, miniStart);

  // From here sector numbers refer to the output, so the buffer is emptied and the source's root
  // and MiniFAT are dropped.
  Header = doc.Header;
  FAT = std::move(doc.FAT);
  MiniFAT = TOle2MiniFAT();
  Stream = &output;
  Buffer.Sector = FREESECT;
  ROOT.reset();
  PreparedForWrite = true;
  // WriteMem's bytes land right after the last appended sector, which gives the stream the next
  // sector number.
  written->SetStartSector(static_cast<uint32_t>(FAT.Size()));
  written->Size = 0;
  DIR = written;
  StreamPos = 0;
}

void TOle2File::WriteMem(const void* buffer, size_t count) {
  // Without a stream nothing happens, even in read mode; with one selected in read mode the call
  // is refused.
  if (!DIR) return;
  if (!PreparedForWrite) RaiseOle2InvalidOperation(u"");
  // Goes straight to the output at its current position, which must still be just after the copied
  // sectors.
  Stream->Write(buffer, count);
  DIR->Size += static_cast<int64_t>(count);
  StreamPos = DIR->Size;
}

void TOle2File::Write16(uint16_t value) {
  // Low byte first, as Write32 stores through SetU32.
  uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  WriteMem(bytes, sizeof bytes);
}

void TOle2File::Write32(uint32_t value) {
  uint8_t bytes[4];
  cells::SetU32(bytes, value);
  WriteMem(bytes, sizeof bytes);
}

// Finds the table sizes as a fixed point: the FAT must cover its own sectors and the DIFAT
// sectors, and more FAT sectors may need more DIFAT sectors. With f = 17, s = 16385 and 128
// entries per sector: h = 16403, nFat grows from 129 to 130, and 21 FAT sectors beyond the
// header's slots need one DIFAT sector. With nDif = 1, h = 16404 gives 130 again and the loop
// ends.
TOle2File::TTail TOle2File::PlanTail(uint64_t streamSize) const {
  const uint64_t sectorSize = Header.SectorSize;
  const uint64_t perSector = Header.EntriesPerSector();
  const uint64_t f = FAT.Size();
  // Close pads smaller streams to the cutoff, so the plan starts from at least the cutoff.
  const uint64_t size = std::max<uint64_t>(streamSize, Header.ulMiniSectorCutoff);
  // The stream takes sectors f .. f+s-1; sector f+s is reserved (never
  // written, and free: outside the stream's chain, as readers such as xlrd
  // refuse a chain longer than its stream); DIFAT sectors follow, then FAT
  // sectors.
  const uint64_t s = (size - 1) / sectorSize + 1;
  uint64_t nDif = 0, nFat = 0;
  for (;;) {
    uint64_t h = f + s + 1 + nDif;
    // Starts at what h alone needs and grows while the FAT's own entries spill over: f = 1, s =
    // 126 gives h = 128, nFat = 1, then (128 + 1 + 127) / 128 = 2.
    nFat = (h + perSector - 1) / perSector;
    for (uint64_t grown; (grown = (h + nFat + perSector - 1) / perSector) != nFat;) nFat = grown;
    // Each DIFAT sector lists perSector - 1 FAT sectors, because its last slot is the link.
    uint64_t needed = nFat > HeaderDifatSlots
                          ? (nFat - HeaderDifatSlots + perSector - 2) / (perSector - 1)
                          : nDif;
    if (needed == nDif) break;
    nDif = needed;
  }
  return {s, nDif, nFat};
}

void TOle2File::ReserveStream(int64_t size) {
  if (!PreparedForWrite) return;
  const TTail tail = PlanTail(static_cast<uint64_t>(size));
  // Counts the same sectors Close writes (copied sectors, stream, reserved sector, DIFAT and FAT),
  // so `size` must be the stream's final length for the reserve to match the result.
  const uint64_t sectors =
      FAT.Size() + tail.StreamSectors + 1 + tail.DifatSectors + tail.FatSectors;
  Stream->Reserve(Header.StartOfs + Header.HeaderBytes() +
                  static_cast<int64_t>(sectors * Header.SectorSize));
}

void TOle2File::Close() {
  if (!PreparedForWrite) return;
  // Cleared first, so a later Close or the destructor does nothing after this one, even if it
  // fails.
  PreparedForWrite = false;
  const uint32_t sectorSize = Header.SectorSize;
  const uint64_t perSector = Header.EntriesPerSector();
  const uint64_t f = FAT.Size();

  // A written stream is never small, so it never goes into the mini stream.
  uint64_t size = static_cast<uint64_t>(DIR->Size);
  // A 100-byte stream gets 3996 zeros and is recorded as 4096 bytes long.
  if (size < Header.ulMiniSectorCutoff) {
    Stream->Write(std::vector<uint8_t>(Header.ulMiniSectorCutoff - size).data(),
                  Header.ulMiniSectorCutoff - size);
    size = Header.ulMiniSectorCutoff;
  }
  // Padded to a whole sector on disk only; the recorded size stays as it is, e.g. 4097.
  if (size % sectorSize != 0) {
    size_t pad = sectorSize - size % sectorSize;
    Stream->Write(std::vector<uint8_t>(pad).data(), pad);
  }
  const TTail tail = PlanTail(size);
  const uint64_t s = tail.StreamSectors, nDif = tail.DifatSectors, nFat = tail.FatSectors;
  // d0 is the first DIFAT sector, just after the reserved sector f + s, which is never written.
  const uint64_t d0 = f + s + 1;
  Header.Set32(TOle2Header::OfsCsectFat, static_cast<uint32_t>(nFat));
  Header.Set32(TOle2Header::OfsCsectDif, static_cast<uint32_t>(nDif));
  Header.Set32(TOle2Header::OfsSectDifStart, nDif > 0 ? static_cast<uint32_t>(d0) : ENDOFCHAIN);

  // The written entry is rewritten in place at the position remembered when its directory sector
  // was copied.
  DIR->SetStartSector(static_cast<uint32_t>(f));
  DIR->Size = static_cast<int64_t>(size);
  Stream->Seek(DIRStartPos);
  Stream->Write(DIR->Save().data(), TOle2Directory::EntrySize);

  const uint64_t fatStart = d0 + nDif;
  // The header's fixed part, then its DIFAT slots naming the first FAT sectors; the remaining
  // slots stay 0xFFFFFFFF.
  std::vector<uint8_t> block(HeaderFullSize, 0xFF);
  std::memcpy(block.data(), Header.Bytes.data(), HeaderDifatOffset);
  for (uint64_t i = 0; i < std::min<uint64_t>(HeaderDifatSlots, nFat); ++i)
    cells::SetU32(block.data() + HeaderDifatOffset + 4 * i, static_cast<uint32_t>(fatStart + i));
  Stream->Seek(Header.StartOfs);
  Stream->Write(block.data(), block.size());

  // DIFAT sectors list the FAT sectors the header has no slot for.
  block.assign(nDif * sectorSize, 0xFF);
  // FAT sector i beyond the header's slots goes into DIFAT sector slot / (perSector - 1) at slot %
  // (perSector - 1): with 128 entries per sector, i = 129 is slot 20 of the first.
  for (uint64_t i = HeaderDifatSlots; i < nFat; ++i) {
    uint64_t slot = i - HeaderDifatSlots;
    uint64_t l = slot / (perSector - 1), k = slot % (perSector - 1);
    cells::SetU32(block.data() + l * sectorSize + 4 * k, static_cast<uint32_t>(fatStart + i));
  }
  // Each DIFAT sector but the last links to the next in its last slot; the last keeps 0xFFFFFFFF
  // there.
  for (uint64_t l = 0; l + 1 < nDif; ++l)
    cells::SetU32(block.data() + l * sectorSize + 4 * (perSector - 1),
                  static_cast<uint32_t>(d0 + l + 1));
  // Seeks past the reserved sector; the FAT then follows the DIFAT at the stream's position.
  Stream->Seek(Header.SectorPos(static_cast<uint32_t>(d0)));
  Stream->Write(block.data(), block.size());

  block.assign(nFat * sectorSize, 0xFF);
  uint64_t entry = 0;
  auto put = [&](uint32_t value) { cells::SetU32(block.data() + 4 * entry++, value); };
  // Entries in sector order: the copied FAT, then the new stream's chain (with f = 1 and s = 8,
  // entries 1 to 7 hold 2 to 8 and entry 8 holds ENDOFCHAIN), then the reserved, DIFAT and FAT
  // sectors; the rest of the last FAT sector stays 0xFFFFFFFF.
  for (uint32_t value : FAT.Entries()) put(value);
  for (uint64_t i = 1; i < s; ++i) put(static_cast<uint32_t>(f + i));
  put(ENDOFCHAIN);
  put(FREESECT);  // the reserved sector
  for (uint64_t i = 0; i < nDif; ++i) put(DIFSECT);
  for (uint64_t i = 0; i < nFat; ++i) put(FATSECT);
  // Lands at fatStart, right after the DIFAT sectors just written.
  Stream->Write(block.data(), block.size());
}

}  // namespace xls
