/*
 * Reads the package-wide parts by streaming each one through ParseXmlPart into a small handler,
 * under a byte limit per part. ReadWorkbookParts follows the root relationships to the workbook
 * part and reads its first sheet id and date system. It then resolves that id, the shared strings
 * part and the styles part through the workbook's relationships. Shared strings are appended into
 * one text buffer and one reading buffer, each string capped to the cell limit as its runs arrive.
 * Cell formats are resolved to number format codes: custom codes first, then built-in ones by id.
 */
#include "xlsx/workbook_parts.h"

#include <algorithm>
#include <charconv>

#include "cells/numfmt/builtin_formats.h"
#include "cells/workbook_facts.h"
#include "core/error.h"
#include "core/utf8.h"
#include "xlsx/xml_stream.h"

namespace xlsx {

namespace {

bool IsTrue(const char* value) {
  // A missing attribute counts as false.
  return value && (std::string_view(value) == "1" || std::string_view(value) == "true");
}

int ToInt(const char* value, int fallback = 0) {
  if (!value) return fallback;
  // Text that is no number keeps the fallback, since from_chars leaves result untouched; "12px"
  // gives 12.
  int result = fallback;
  const std::string_view text(value);
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}

// The folder of a part, with its final "/" ("xl/" for "xl/workbook.xml").
std::string_view Folder(std::string_view part) {
  const size_t slash = part.rfind('/');
  // A name with no slash gives an empty folder; the package relationships use "" as their source.
  return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

// A relationship target as a part name: relative to the folder of the part
// that holds the relationship, or from the package root when it starts with
// "/"; "." and ".." segments resolved.
std::string ResolveTarget(std::string_view source, std::string_view target) {
  std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                             : std::string(Folder(source)) + std::string(target);
  std::vector<std::string> segments;
  // The <= lets the last segment, which has no slash after it, be read. Example: from
  // "xl/worksheets/sheet1.xml", "../drawings/drawing1.xml" gives segments xl and worksheets, then
  // ".." drops worksheets, giving "xl/drawings/drawing1.xml".
  for (size_t at = 0; at <= path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string segment = path.substr(at, slash - at);
    if (segment == "..") {
      // A ".." above the root is dropped rather than raising an error, and empty or "." segments
      // add nothing.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

class TRelationshipsHandler : public TXmlHandler {
 public:
  TRelationshipsHandler(std::string_view source, std::vector<TRelationship>& out)
      : source_(source), out_(out) {}
  void Start(std::string_view name, const char** attrs) override {
    if (name != "Relationship") return;
    const char* id = Attribute(attrs, "Id");
    const char* type = Attribute(attrs, "Type");
    const char* target = Attribute(attrs, "Target");
    const char* mode = Attribute(attrs, "TargetMode");
    // External targets and entries lacking an Id, Type or Target give no relationship.
    if (!id || !type || !target || (mode && std::string_view(mode) == "External")) return;
    const std::string_view typeText(type);
    // rfind gives npos for a type with no '/', and npos + 1 wraps to 0, so the whole type is kept.
    out_.push_back({id, std::string(typeText.substr(typeText.rfind('/') + 1)),
                    ResolveTarget(source_, target)});
  }

 private:
  std::string_view source_;
  std::vector<TRelationship>& out_;
};

class TWorkbookHandler : public TXmlHandler {
 public:
  void Start(std::string_view name, const char** attrs) override {
    if (name == "workbookPr") {
      Is1904 = IsTrue(Attribute(attrs, "date1904"));
    } else if (name == "sheet" && FirstSheetId.empty()) {
      if (const char* id = Attribute(attrs, "id")) FirstSheetId = id;
      HasSheet = true;
    }
  }
  bool Is1904 = false, HasSheet = false;
  std::string FirstSheetId;
};

// Strings: the text of <t> elements of an <si>, outside its <rPh> runs,
// which give its reading.
class TSharedStringsHandler : public TXmlHandler {
 public:
  explicit TSharedStringsHandler(TSharedStrings& out) : out_(out) {}
  // The formatting of rich text runs, all the attributes there are, is not
  // read.
  bool ReadsAttributes() const override { return false; }
  void Start(std::string_view name, const char** attrs) override {
    if (name == "t") {
      // raw_ collects one <t> element's text, which may arrive over several Text calls.
      inText_ = true;
      raw_.clear();
    } else if (name == "si") {
      // Records where this string begins in each buffer, so the cap applies to the whole string
      // and not to each run.
      textStart_ = out_.TextBuffer().size();
      readingStart_ = out_.ReadingBuffer().size();
    } else if (name == "rPh") {
      inReading_ = true;
    }
  }
  void End(std::string_view name) override {
    if (name == "t") {
      inText_ = false;
      std::u16string& buffer = inReading_ ? out_.ReadingBuffer() : out_.TextBuffer();
      // The string is capped as its runs come, so that many long runs never
      // pile up.
      AppendCellText(raw_, buffer);
      // Only a cut in the text marks the string as cut; a cut in the reading does not.
      if (CapCellText(buffer, inReading_ ? readingStart_ : textStart_) && !inReading_) cut_ = true;
    } else if (name == "rPh") {
      inReading_ = false;
    } else if (name == "si") {
      // Every <si> ends one string, even an empty one, so string indices follow the part's order.
      out_.EndString(cut_);
      cut_ = false;
    }
  }
  void Text(std::string_view text) override {
    // Character data outside <t> is ignored.
    if (inText_ && !AppendBounded(raw_, text) && !inReading_) cut_ = true;
  }

 private:
  TSharedStrings& out_;
  bool inText_ = false, inReading_ = false, cut_ = false;
  size_t textStart_ = 0, readingStart_ = 0;  // where the open string's text and reading start
  std::string raw_;
};

class TStylesHandler : public TXmlHandler {
 public:
  void Start(std::string_view name, const char** attrs) override {
    // numFmt elements are gathered wherever they appear; a missing id becomes -1.
    if (name == "numFmt") {
      const char* code = Attribute(attrs, "formatCode");
      std::u16string text;
      if (code) core::AppendUtf16(code, text);
      Custom.push_back({ToInt(Attribute(attrs, "numFmtId"), -1), std::move(text)});
    } else if (name == "cellXfs") {
      inCellXfs_ = true;
    } else if (name == "xf" && inCellXfs_) {
      Ids.push_back(ToInt(Attribute(attrs, "numFmtId")));
    }
  }
  void End(std::string_view name) override {
    if (name == "cellXfs") inCellXfs_ = false;
  }
  std::vector<std::pair<int, std::u16string>> Custom;
  std::vector<int> Ids;

 private:
  bool inCellXfs_ = false;
};

}  // namespace

void AppendCellText(std::string_view utf8, std::u16string& out) {
  auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  size_t from = 0;
  // Example: "a_x000D_b" gives 'a', CR and 'b'. A "_x" not followed by four hex digits and '_'
  // stays as text, and the search goes on one byte further.
  for (size_t at = utf8.find("_x"); at != std::string_view::npos; at = utf8.find("_x", at + 1)) {
    if (at + 7 > utf8.size() || utf8[at + 6] != '_' || !hex(utf8[at + 2]) || !hex(utf8[at + 3]) ||
        !hex(utf8[at + 4]) || !hex(utf8[at + 5]))
      continue;
    core::AppendUtf16(utf8.substr(from, at - from), out);
    unsigned value = 0;
    std::from_chars(utf8.data() + at + 2, utf8.data() + at + 6, value, 16);
    // Four hex digits give at most 0xFFFF, so the value fits one UTF-16 unit.
    out += static_cast<char16_t>(value);
    from = at + 7;
    // Together with the loop's +1, the next search starts just after the closing '_'.
    at += 6;
  }
  core::AppendUtf16(utf8.substr(from), out);
}

std::string RelationshipsPart(std::string_view part) {
  const std::string_view folder = Folder(part);
  // For the package relationships the source is "", which gives "_rels/.rels".
  return std::string(folder) + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

std::vector<TRelationship> ReadRelationships(const TZipPackage& package, std::string_view part) {
  const std::string rels = RelationshipsPart(part);
  std::vector<TRelationship> list;
  // A part without a relationships part has none; this is not an error.
  if (!package.Has(rels)) return list;
  TRelationshipsHandler handler(part, list);
  ParseXmlPart(package, rels, cells::MaxSmallPartBytes, handler);
  return list;
}

TRelationshipIndex::TRelationshipIndex(const std::vector<TRelationship>& list) {
  byId_.reserve(list.size());
  // try_emplace keeps the first relationship of a repeated id, as FindRelationship's scan does.
  // The keys view the list's Id strings.
  for (const TRelationship& r : list) byId_.try_emplace(r.Id, &r);  // the first of an id
}

const TRelationship* TRelationshipIndex::Find(std::string_view id) const {
  const auto it = byId_.find(id);
  return it != byId_.end() ? it->second : nullptr;
}

const TRelationship* FindRelationship(const std::vector<TRelationship>& list, std::string_view id) {
  for (const TRelationship& r : list)
    if (r.Id == id) return &r;
  return nullptr;
}

TWorkbookParts ReadWorkbookParts(const TZipPackage& package) {
  // The workbook part is the package's office document, xl/workbook.xml by
  // default.
  std::string workbook = "xl/workbook.xml";
  // Without root relationships the default name stands; with several officeDocument entries, the
  // last one wins.
  if (package.Has("_rels/.rels"))
    for (const TRelationship& r : ReadRelationships(package, ""))
      if (r.Type == "officeDocument") workbook = r.Target;
  if (!package.Has(workbook))
    throw core::EVarnelError("The package holds no workbook (" + workbook +
                             " is missing): it is no Excel workbook");
  TWorkbookHandler handler;
  ParseXmlPart(package, workbook, cells::MaxSmallPartBytes, handler);
  if (!handler.HasSheet) throw core::EVarnelError("The workbook has no sheet");

  TWorkbookParts parts;
  parts.Workbook = workbook;
  parts.Is1904 = handler.Is1904;
  const std::vector<TRelationship> rels = ReadRelationships(package, workbook);
  const TRelationship* sheet = FindRelationship(rels, handler.FirstSheetId);
  // A missing or empty FirstSheetId finds nothing here and raises this error.
  if (!sheet || !package.Has(sheet->Target))
    throw core::EVarnelError("The workbook's first sheet (relationship \"" + handler.FirstSheetId +
                             "\") is missing from the package");
  parts.FirstSheet = sheet->Target;
  for (const TRelationship& r : rels) {
    // Parts that are named but absent from the package stay empty; of those present, the last of
    // each type wins.
    if (r.Type == "sharedStrings" && package.Has(r.Target)) parts.SharedStrings = r.Target;
    if (r.Type == "styles" && package.Has(r.Target)) parts.Styles = r.Target;
  }
  return parts;
}

void TSharedStrings::EndString(bool cut) {
  // Offsets are stored as uint32_t, so larger buffers are refused before the casts below.
  if (texts_.size() > UINT32_MAX || readings_.size() > UINT32_MAX)
    throw core::EVarnelError("The shared strings are too large");
  // The index pushed is that of the string now ending. Strings end in order, so cut_ stays
  // ascending for Cut's binary search.
  if (cut) cut_.push_back(static_cast<uint32_t>(starts_.size()));
  // starts_ holds each string's end offset: strings "ab" and "c" give 2 and 3, and View takes
  // string 1 from 2 to 3.
  starts_.push_back(static_cast<uint32_t>(texts_.size()));
  readingStarts_.push_back(static_cast<uint32_t>(readings_.size()));
}

bool TSharedStrings::Cut(size_t i) const {
  return std::binary_search(cut_.begin(), cut_.end(), i);
}

bool AppendBounded(std::string& raw, std::string_view text) {
  // min keeps the subtraction from wrapping once raw holds the maximum; room is then 0.
  const size_t room = MaxRawCellText - std::min(raw.size(), MaxRawCellText);
  raw.append(text.substr(0, room));
  return text.size() <= room;
}

bool CapCellText(std::u16string& text, size_t start) {
  // start must not exceed text.size(), or the difference wraps.
  if (text.size() - start <= cells::MaxCellText) return false;
  size_t end = start + cells::MaxCellText;
  // When the kept part would end with a high surrogate, that unit goes too, leaving MaxCellText -
  // 1 units.
  if ((text[end - 1] & 0xFC00) == 0xD800) --end;  // a high surrogate whose pair is cut off
  text.resize(end);
  return true;
}

TSharedStrings ReadSharedStrings(const TZipPackage& package, std::string_view part) {
  TSharedStrings strings;
  // A workbook without a shared strings part gives an empty table.
  if (part.empty()) return strings;
  TSharedStringsHandler handler(strings);
  // Read under the sheet parts' byte limit, not MaxSmallPartBytes.
  ParseXmlPart(package, part, cells::MaxSheetPartBytes, handler);
  return strings;
}

std::vector<std::u16string> ReadCellFormatCodes(const TZipPackage& package, std::string_view part) {
  std::vector<std::u16string> codes;
  if (part.empty()) return codes;
  TStylesHandler handler;
  ParseXmlPart(package, part, cells::MaxSmallPartBytes, handler);
  // The custom codes by id, the last of one id winning.
  std::unordered_map<int, std::u16string> custom;
  for (auto& [id, code] : handler.Custom) custom[id] = std::move(code);
  codes.reserve(handler.Ids.size());
  for (int id : handler.Ids) {
    const auto it = custom.find(id);
    std::u16string code = it != custom.end() ? it->second : std::u16string();
    // A missing or empty custom code falls back to the built-in code for the id; id 0 stays empty,
    // which is General.
    if (code.empty() && id > 0) code = cells::BuiltinFormat(id);
    codes.push_back(std::move(code));
  }
  return codes;
}

}  // namespace xlsx
