// TOle2File: reads one named stream of a compound document (the OLE2
// structured storage of .xls files) sequentially, and writes a copy of a
// document in which one named stream is replaced by new content, also
// sequentially. It never edits a document in place and never owns the byte
// streams it is given.
//
// Read mode: create over a stream positioned at the document's start, then
// SelectStream and ReadMem. Write mode: PrepareForWrite copies the document
// to the output without the named stream's data, the Write calls append the
// new content, and Close finishes the output (tables and header).
//
// Failures raise core::EVarnelError with the layer's English messages. Broken
// tables and chains (loops, sectors beyond the file or the tables, counts the
// file cannot hold) end in "Error reading Excel records. File invalid".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xls/ole2/ole2_directory.h"
#include "xls/ole2/ole2_fat.h"
#include "xls/ole2/ole2_header.h"
#include "xls/ole2/ole2_storage_deletion.h"
#include "xls/ole2/stream.h"

namespace xls {

// The one sector last read, so that reads inside it cost no stream access.
struct TSectorBuffer {
  std::vector<uint8_t> Data;
  uint32_t Sector = FREESECT;  // none
};

class TOle2File {
 public:
  // Parses the document that starts at the stream's current position.
  explicit TOle2File(TStream& stream);
  TOle2File(const TOle2File&) = delete;
  TOle2File& operator=(const TOle2File&) = delete;
  // Finishes a written document as Close does; call Close to learn of failures.
  ~TOle2File();

  // Read side. SelectStream picks the first entry whose name matches without
  // regard to case, wherever it sits in the directory, and rewinds.
  void SelectStream(std::u16string_view name);
  // The names of all directory entries in directory order, empty ones included.
  std::vector<std::u16string> EntryNames();
  // Copies the next `count` bytes of the selected stream; does nothing when
  // none is selected.
  void ReadMem(void* buffer, size_t count);
  // Fills `buffer`; does nothing for an empty one.
  void Read(std::span<uint8_t> buffer) {
    if (!buffer.empty()) ReadMem(buffer.data(), buffer.size());
  }
  // True when position + count reaches the end: NextEof(3) asks whether fewer
  // than four bytes are left.
  bool NextEof(int64_t count) const { return StreamPos + count >= Length(); }
  bool Eof() const { return StreamPos >= Length(); }
  // The selected or written stream's size; 0 when there is none.
  int64_t Length() const { return DIR ? DIR->Size : 0; }
  // The size of the whole document, which no stream read from it can exceed.
  int64_t DocumentSize() const { return Stream->Size(); }
  // The read position; in write mode the number of bytes written.
  int64_t Position() const { return StreamPos; }
  // Skips forward to `offset`; going back is refused.
  void SeekForward(int64_t offset);

  // Write side. Copies the document to `output` (from its current position)
  // leaving out the data of stream `streamName` and of the storages named in
  // `storagesToDelete` (matched exactly), then switches to write mode.
  void PrepareForWrite(TStream& output, std::u16string_view streamName,
                       const std::vector<std::u16string>& storagesToDelete = {});
  // Append to the stream being written.
  void WriteMem(const void* buffer, size_t count);
  void Write(std::span<const uint8_t> buffer, size_t startOffset = 0) {
    if (startOffset < buffer.size())
      WriteMem(buffer.data() + startOffset, buffer.size() - startOffset);
  }
  // Tells the output the size of the finished document when the stream
  // written is `size` bytes long, so that a document built in memory is
  // allocated once.
  void ReserveStream(int64_t size);
  void Write16(uint16_t value);
  void Write32(uint32_t value);
  // In write mode: pads the stream, writes its entry, the header, the DIFAT
  // and the FAT. Nothing in read mode.
  void Close();

 private:
  // The sectors that follow the copied document when Close finishes a
  // stream of streamSize bytes.
  struct TTail {
    uint64_t StreamSectors, DifatSectors, FatSectors;
  };
  TTail PlanTail(uint64_t streamSize) const;
  void LoadFAT();
  void LoadMiniFAT();
  // Appends the FAT sectors listed in `slots` up to the first ENDOFCHAIN.
  void AddFatSectors(const uint8_t* slots, size_t count);
  // The sector's bytes through the sector buffer; a sector that starts beyond
  // the end of the stream is refused, a cut last sector reads on as zeros.
  const uint8_t* LoadSector(uint32_t sector);
  // Reads `count` whole sectors from `sector` on straight into `out`.
  void ReadSectors(uint32_t sector, uint32_t count, uint8_t* out);
  // The sectors of the directory chain in order.
  std::vector<uint32_t> DirectoryChain();
  void ReadFromMiniStream(uint8_t* out, size_t count);
  void ReadFromSectors(uint8_t* out, size_t count);
  int64_t SectorsInFile() const;
  std::vector<TOneDirEntry> ReadAllEntries();

  TStream* Stream;
  TOle2Header Header;
  TOle2FAT FAT;
  TOle2MiniFAT MiniFAT;
  TSectorBuffer Buffer;
  std::optional<TOle2Directory> ROOT;
  std::optional<TOle2Directory> DIR;
  int64_t StreamPos = 0;
  bool PreparedForWrite = false;
  int64_t DIRStartPos = -1;
};

}  // namespace xls
