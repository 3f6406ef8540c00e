/*
 * Holds one directory entry as a copy of its raw bytes, with the stream size kept apart: the
 * constructor reads Size from the bytes, and Save writes Size back before returning them, so a
 * changed Size reaches the bytes only through Save. Name reads an entry's name, and NamesEqual
 * compares names unit by unit, treating differing units as equal when ICU upper-cases them alike.
 */
#include "xls/ole2/ole2_directory.h"

#include <unicode/uchar.h>

#include <cstring>

#include "xls/ole2/ole2_header.h"

namespace xls {

TOle2Directory::TOle2Directory(const uint8_t* entry) {
  std::memcpy(Data.data(), entry, EntrySize);
  Size = cells::GetU32(Data.data() + OfsSize);
}

std::u16string TOle2Directory::Name(const uint8_t* entry) {
  unsigned length = entry[OfsNameLength];
  // The length is in bytes and counts the terminating null: 22 gives 10 characters; below 2 or
  // above 64 gives an empty name.
  if (length < 2 || length > 64) return {};
  std::u16string name((length - 2) / 2, u'\0');
  for (size_t i = 0; i < name.size(); ++i)
    name[i] = static_cast<char16_t>(cells::GetU16(entry + 2 * i));
  return name;
}

bool TOle2Directory::NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && u_toupper(a[i]) != u_toupper(b[i])) return false;
  return true;
}

uint32_t TOle2Directory::StartSector() const {
  return cells::GetU32(Data.data() + OfsStart);
}

void TOle2Directory::SetStartSector(uint32_t sector) {
  cells::SetU32(Data.data() + OfsStart, sector);
}

const std::array<uint8_t, TOle2Directory::EntrySize>& TOle2Directory::Save() {
  cells::SetU32(Data.data() + OfsSize, static_cast<uint32_t>(Size));
  return Data;
}

}  // namespace xls
