// The workbook-wide parts of a package: relationships, the workbook part
// (its first sheet and date system), the shared strings and the cell styles'
// number formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/zip_package.h"

namespace xlsx {

struct TRelationship {
  std::string Id;
  std::string Type;    // the last segment of the type ("worksheet", "image", ...)
  std::string Target;  // the part's name in the package, for an internal target
};

// The name of a part's relationships part ("xl/_rels/workbook.xml.rels" for
// "xl/workbook.xml").
std::string RelationshipsPart(std::string_view part);
// The relationships of a part (from its _rels part; none without one).
std::vector<TRelationship> ReadRelationships(const TZipPackage& package, std::string_view part);
// The relationship with the id, or nullptr.
const TRelationship* FindRelationship(const std::vector<TRelationship>& list, std::string_view id);

struct TWorkbookParts {
  std::string Workbook;       // the workbook part
  std::string FirstSheet;     // the first sheet's part
  std::string SharedStrings;  // empty without one
  std::string Styles;         // empty without one
  bool Is1904 = false;
};
// Reads the package's relationships and workbook part. A package without a
// workbook part, without a sheet, or whose first sheet's part is missing
// raises core::EVarnelError.
TWorkbookParts ReadWorkbookParts(const TZipPackage& package);

// The shared strings: each a plain text (rich text runs joined) with the
// reading its phonetic runs store.
class TSharedStrings {
 public:
  size_t Count() const { return starts_.size(); }
  std::u16string_view Text(size_t i) const { return View(texts_, starts_, i); }
  std::u16string_view Reading(size_t i) const { return View(readings_, readingStarts_, i); }

  // Building: one string after the other.
  std::u16string& TextBuffer() { return texts_; }
  std::u16string& ReadingBuffer() { return readings_; }
  void EndString();

 private:
  static std::u16string_view View(const std::u16string& all, const std::vector<uint32_t>& ends,
                                  size_t i) {
    const uint32_t start = i == 0 ? 0 : ends[i - 1];
    return std::u16string_view(all).substr(start, ends[i] - start);
  }
  std::u16string texts_, readings_;
  std::vector<uint32_t> starts_, readingStarts_;  // where each string ends
};
TSharedStrings ReadSharedStrings(const TZipPackage& package, std::string_view part);

// The number format code of each cell format (cellXfs), in order.
std::vector<std::u16string> ReadCellFormatCodes(const TZipPackage& package, std::string_view part);

// Appends text decoding the escapes writers use for characters XML cannot
// hold ("_x000D_" for CR).
void AppendCellText(std::string_view utf8, std::u16string& out);

}  // namespace xlsx
