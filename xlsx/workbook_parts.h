// The workbook-wide parts of a package: relationships, the workbook part
// (its first sheet and date system), the shared strings and the cell styles'
// number formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cells/workbook_facts.h"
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
// The relationship with the id, or nullptr: one look through the list.
const TRelationship* FindRelationship(const std::vector<TRelationship>& list, std::string_view id);
// The same for many ids: the list (which must outlive the index) by id.
class TRelationshipIndex {
 public:
  explicit TRelationshipIndex(const std::vector<TRelationship>& list);
  const TRelationship* Find(std::string_view id) const;

 private:
  std::unordered_map<std::string_view, const TRelationship*> byId_;
};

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
  // Ends the string; `cut` when some of its text was left out.
  void EndString(bool cut = false);
  // Whether string i lost some of its text to the cap on a cell's text.
  bool Cut(size_t i) const;

 private:
  static std::u16string_view View(const std::u16string& all, const std::vector<uint32_t>& ends,
                                  size_t i) {
    const uint32_t start = i == 0 ? 0 : ends[i - 1];
    return std::u16string_view(all).substr(start, ends[i] - start);
  }
  std::u16string texts_, readings_;
  std::vector<uint32_t> starts_, readingStarts_;  // where each string ends
  std::vector<uint32_t> cut_;                     // the strings cut, ascending
};
TSharedStrings ReadSharedStrings(const TZipPackage& package, std::string_view part);

// The number format code of each cell format (cellXfs), in order.
std::vector<std::u16string> ReadCellFormatCodes(const TZipPackage& package, std::string_view part);

// Appends text decoding the escapes writers use for characters XML cannot
// hold ("_x000D_" for CR).
void AppendCellText(std::string_view utf8, std::u16string& out);

// A cell's text is imported up to the cells::MaxCellText (32,767) UTF-16
// units a workbook cell holds; the rest is left out, and the import says so.
// The bound also holds memory: a text element of any length keeps at most
// MaxRawCellText bytes of its XML text (enough for the units written as
// "_x0041_" escapes).
inline constexpr size_t MaxRawCellText = 7 * (cells::MaxCellText + 1);
// Appends text to raw up to MaxRawCellText bytes in all; false when some of
// it was left out.
bool AppendBounded(std::string& raw, std::string_view text);
// Cuts what text holds from `start` on to cells::MaxCellText units (never
// between the halves of a surrogate pair); true when it cut.
bool CapCellText(std::u16string& text, size_t start);

}  // namespace xlsx
