// Opens a compound document from arbitrary bytes, reads every stream it names
// in record-sized pieces, then writes a copy with one stream replaced and
// checks that the copy reads back what was written.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/error.h"
#include "xls/ole2/ole2_file.h"

namespace {

void ReadAll(xls::TOle2File& ole) {
  uint8_t piece[2048];
  for (bool header = true; !ole.Eof(); header = !header) {
    size_t want = header ? 4 : 1 + ole.Position() % sizeof piece;
    ole.ReadMem(piece, std::min<int64_t>(want, ole.Length() - ole.Position()));
  }
}

// `unique`: no other entry bears the name, so selecting it in the copy finds
// the written entry.
void CopyWithReplacedStream(xls::TOle2File& ole, const std::u16string& name, bool unique,
                            const std::vector<std::u16string>& deleted, const uint8_t* data,
                            size_t size) {
  xls::TMemoryStream output;
  size_t count = std::min<size_t>(size, 9000);
  ole.PrepareForWrite(output, name, deleted);
  ole.WriteMem(data, count);
  ole.Write16(0x0A0B);
  ole.Write32(0x01020304);
  ole.Close();
  if (!unique || !deleted.empty()) return;  // the written entry may have gone with a storage

  xls::TOle2File copy(output);
  copy.SelectStream(name);
  std::vector<uint8_t> back(copy.Length());
  copy.Read(back);
  if (back.size() < count + 6 || std::memcmp(back.data(), data, count) != 0 ||
      back[count] != 0x0B || back[count + 5] != 0x01)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    xls::TMemoryStream input(std::vector<uint8_t>(data, data + size));
    xls::TOle2File ole(input);
    const std::vector<std::u16string> names = ole.EntryNames();
    for (size_t i = 0; i < std::min<size_t>(names.size(), 64); ++i) {
      const std::u16string& name = names[i];
      try {
        ole.SelectStream(name);
        ReadAll(ole);
      } catch (const core::EVarnelError&) {
      }
    }
    std::u16string written = names.empty() ? u"Workbook" : names[size % names.size()];
    std::vector<std::u16string> deleted;
    if (names.size() > 2 && size % 3 == 0) deleted.push_back(names[size % 7 % names.size()]);
    bool unique = std::count_if(names.begin(), names.end(), [&](const std::u16string& name) {
                    return xls::TOle2Directory::NamesEqual(name, written);
                  }) <= 1;
    CopyWithReplacedStream(ole, written, unique, deleted, data, size);
  } catch (const core::EVarnelError&) {
  }
  return 0;
}
