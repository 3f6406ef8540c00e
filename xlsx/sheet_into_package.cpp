/*
 * Saves a grid into the first sheet of an .xlsx package, either an existing file or the built-in
 * empty workbook, and writes the result to a target file. TSourcePackage opens the old zip both
 * raw and parsed. MakeEdits works out which parts are replaced, dropped and added, covering
 * drawings for pictures, a styles part, recalculation on load and the parts only the old sheet led
 * to. WritePackage then builds the new archive in memory from old entries and new text, and
 * ReadOut streams its bytes into a TSafeFile that is committed last. The TSourcePackage and the
 * TEdits must both stay alive until WritePackage closes the archive, because its entry sources
 * point into them.
 */
#include "xlsx/sheet_into_package.h"

#include <zip.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>

#include "cells/workbook_facts.h"
#include "core/error.h"
#include "core/safe_file.h"
#include "xlsx/new_workbook_parts.h"
#include "xlsx/sheet_part_writer.h"
#include "xlsx/styles_editor.h"
#include "xlsx/workbook_parts.h"
#include "xlsx/xml_edit.h"
#include "xlsx/zip_package.h"

namespace xlsx {

namespace {

// RelationshipElement appends a short name such as "image" or "styles" to this base to form the
// Type attribute.
constexpr std::string_view RelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view DrawingType =
    "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr std::string_view StylesType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
// The old sheet's properties lie at its start.
constexpr zip_uint64_t SheetHeadBytes = 64 * 1024;

// `to` as a relationship of `from` names it, relative to from's folder.
std::string RelativeTarget(std::string_view from, std::string_view to) {
  // A from with no slash makes rfind return npos, and npos plus one wraps to 0, so the folder is
  // empty and to comes back unchanged.
  std::string_view fromFolder = std::string_view(from).substr(0, from.rfind('/') + 1);
  // common moves only at a slash both strings share, so it always marks the end of a whole shared
  // folder, never part of a name.
  size_t common = 0;
  for (size_t i = 0; i < fromFolder.size() && i < to.size() && fromFolder[i] == to[i]; ++i)
    if (to[i] == '/') common = i + 1;
  std::string target;
  // Each folder of from below the shared part costs one "../": from "xl/worksheets/sheet1.xml" to
  // "xl/drawings/drawing1.xml" the shared part is "xl/", "worksheets/" holds one slash, and the
  // result is "../drawings/drawing1.xml".
  for (size_t i = common; i < fromFolder.size(); ++i)
    if (fromFolder[i] == '/') target += "../";
  return target + std::string(to.substr(common));
}

// Folds only ASCII A to Z; part names and extensions are compared case-insensitively through it.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return lower;
}

// Only target is escaped; id and type go into the attributes as they are, so they must hold no
// characters XML needs escaped.
std::string RelationshipElement(std::string_view id, std::string_view type,
                                std::string_view target) {
  std::string out = "<Relationship Id=\"" + std::string(id) + "\" Type=\"" +
                    std::string(RelationshipTypes) + std::string(type) + "\" Target=\"";
  AppendXmlEscaped(target, out);
  return out + "\"/>";
}

// Wraps already built Relationship elements into a whole relationships part; an empty string gives
// a part with no relationships.
std::string RelationshipsXml(const std::string& elements) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         elements + "</Relationships>";
}

// Every zip failure ends here as an EVarnelError naming the file and libzip's reason.
[[noreturn]] void FailZip(const std::string& fileName, zip_error_t* error) {
  throw core::EVarnelError("The workbook " + fileName + " cannot be written: " + ZipReason(error));
}

// zip_discard drops an archive without writing it, so an output archive must be released from its
// unique_ptr after a successful zip_close, which has already freed it.
struct TZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct TSourceFreer {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct TFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The package as it was: its entries in order, raw for copying, and parsed
// for its relationships.
class TSourcePackage {
 public:
  // The file is parsed by TZipPackage and opened a second time through libzip to copy entries raw;
  // a failed open only yields an int code, which is turned into a zip_error_t for the message.
  explicit TSourcePackage(const std::string& fileName) : fileName_(fileName), parsed_(fileName) {
    int code = 0;
    raw_.reset(zip_open(fileName.c_str(), ZIP_RDONLY, &code));
    if (!raw_) {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      FailZip(fileName, &error);
    }
    ListEntries();
  }
  // A package held in memory, which must outlive this.
  explicit TSourcePackage(std::span<const uint8_t> bytes)
      : fileName_("(new workbook)"), parsed_(bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // A freep of 0 makes the source neither copy nor free the bytes, which is why they must
    // outlive the package.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) raw_.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!raw_) {
      // A source that zip_open_from_source refused still belongs to the caller and is freed here;
      // if the buffer source itself could not be made there is nothing to free.
      if (source) zip_source_free(source);
      FailZip(fileName_, &error);
    }
    ListEntries();
  }

 private:
  // Entries keep libzip's index order, which WritePackage relies on when it copies entry i by
  // index; an entry whose name cannot be read gets an empty name. names_ holds the same names as a
  // set for Has.
  void ListEntries() {
    const zip_int64_t count = zip_get_num_entries(raw_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip_get_name(raw_.get(), static_cast<zip_uint64_t>(i), 0);
      entries_.push_back(name ? name : "");
    }
    names_.insert(entries_.begin(), entries_.end());
  }

 public:
  const TZipPackage& Parsed() const { return parsed_; }
  zip_t* Raw() const { return raw_.get(); }
  const std::vector<std::string>& Entries() const { return entries_; }
  // An exact, case-sensitive lookup of an entry name.
  bool Has(const std::string& part) const { return names_.count(part) > 0; }

  // A part the save edits as text. The edits find elements in UTF-8 (or
  // ASCII) text; a part in UTF-16, which the import reads but no common
  // writer makes, is refused rather than edited wrongly.
  std::string Text(const std::string& part) const {
    const std::vector<uint8_t> bytes = parsed_.ReadAll(part, cells::MaxSmallPartBytes);
    // A zero byte is taken as a sign of UTF-16, where each ASCII character carries one; the read
    // is capped at MaxSmallPartBytes.
    if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end())
      throw core::EVarnelError("The part " + part + " of " + fileName_ +
                               " is not in UTF-8, so the grid cannot be saved into the workbook; "
                               "save it under a new name");
    return std::string(bytes.begin(), bytes.end());
  }
  // Up to `count` bytes of the part's start.
  std::string Head(const std::string& part, zip_uint64_t count) const {
    // A part that cannot be opened, or a read that fails, gives an empty head, in which
    // FindXmlElement then finds nothing; otherwise the string, sized to count first, is cut to the
    // bytes zip_fread returned.
    std::unique_ptr<zip_file_t, TFileCloser> file(zip_fopen(raw_.get(), part.c_str(), 0));
    if (!file) return {};
    std::string head(count, '\0');
    const zip_int64_t read = zip_fread(file.get(), head.data(), count);
    head.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return head;
  }

  const std::vector<TRelationship>& Relationships(const std::string& part) {
    // Each part's relationships are read once and kept; the returned reference stays valid after
    // later calls add other parts, since std::map never moves its nodes.
    auto [it, added] = relationships_.try_emplace(part);
    if (added) it->second = ReadRelationships(parsed_, part);
    return it->second;
  }

  // The parts reachable from the package's relationships, each part's own
  // taken from `of`.
  std::set<std::string> Reachable(
      const std::function<const std::vector<TRelationship>&(const std::string&)>& of) {
    std::set<std::string> seen;
    // A depth-first walk starting from the empty part name. The start itself is never added to
    // seen, and targets missing from the package are skipped. Because seen only admits new names,
    // each part is expanded once even when relationships form a cycle.
    std::vector<std::string> open = {""};
    while (!open.empty()) {
      const std::string part = std::move(open.back());
      open.pop_back();
      for (const TRelationship& r : of(part))
        if (Has(r.Target) && seen.insert(r.Target).second) open.push_back(r.Target);
    }
    return seen;
  }

 private:
  std::string fileName_;
  TZipPackage parsed_;
  std::unique_ptr<zip_t, TZipCloser> raw_;
  std::vector<std::string> entries_;
  std::set<std::string> names_;
  std::map<std::string, std::vector<TRelationship>> relationships_;
};

// A name of the form prefix N suffix that the package does not use.
std::string FreeName(const TSourcePackage& package, const std::set<std::string>& taken,
                     const std::string& prefix, const std::string& suffix) {
  // Counts up from 1: with xl/drawings/drawing1.xml in the package and drawing2 free, the result
  // is "xl/drawings/drawing2.xml". taken holds names already chosen in this save that the package
  // does not have yet.
  for (int n = 1;; ++n) {
    std::string name = prefix + std::to_string(n) + suffix;
    if (!package.Has(name) && !taken.count(name)) return name;
  }
}

// The workbook set to calculate every formula when it is opened.
std::string WithCalculationOnLoad(const std::string& workbook) {
  // With a calcPr present only its start tag changes: "<calcPr/>" becomes "<calcPr
  // fullCalcOnLoad="1"/>", and an existing fullCalcOnLoad="0" just has its value replaced. old is
  // a view into tag, so its offset is a pointer difference.
  if (const std::optional<TXmlElement> calcPr = FindXmlElement(workbook, "calcPr")) {
    const std::string tag = workbook.substr(calcPr->Begin, calcPr->TagEnd - calcPr->Begin);
    std::string edited;
    if (const std::optional<std::string_view> old = XmlAttribute(tag, "fullCalcOnLoad")) {
      const size_t at = static_cast<size_t>(old->data() - tag.data());
      edited = tag.substr(0, at) + "1" + tag.substr(at + old->size());
    } else {
      // close is where "/>" or ">" begins, so the attribute goes in just before it.
      const size_t close = tag.ends_with("/>") ? tag.size() - 2 : tag.size() - 1;
      edited = tag.substr(0, close) + " fullCalcOnLoad=\"1\"" + tag.substr(close);
    }
    return workbook.substr(0, calcPr->Begin) + edited + workbook.substr(calcPr->TagEnd);
  }
  // calcPr follows these, in this order.
  const std::optional<TXmlElement> sheets = FindXmlElement(workbook, "sheets");
  if (!sheets) throw core::EVarnelError("The workbook part lists no sheets");
  // Without a calcPr, one is inserted after whichever of sheets, functionGroups,
  // externalReferences and definedNames ends last. Those three are searched only after the sheets
  // element, and the new element takes the sheets element's namespace prefix so it matches the
  // rest of the part.
  size_t at = sheets->End;
  for (const char* before : {"functionGroups", "externalReferences", "definedNames"})
    if (const std::optional<TXmlElement> e = FindXmlElement(workbook, before, sheets->End))
      at = std::max(at, e->End);
  return workbook.substr(0, at) + "<" + sheets->Prefix + "calcPr fullCalcOnLoad=\"1\"/>" +
         workbook.substr(at);
}

// The content types without the parts dropped and with the new ones.
std::string EditContentTypes(const std::string& types, const std::set<std::string>& dropped,
                             const std::map<std::string, std::string>& extensions,
                             const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::set<std::string> droppedNames;
  // Dropped names are made comparable to PartName by adding "/" and folding case, so dropping
  // "xl/calcChain.xml" also removes an Override for "/xl/calcchain.xml".
  for (const std::string& part : dropped) droppedNames.insert("/" + Lower(part));
  std::string edited = RemoveXmlElements(types, "Override", [&](std::string_view tag) {
    const std::optional<std::string_view> name = XmlAttribute(tag, "PartName");
    return name && droppedNames.count(Lower(*name)) > 0;
  });
  const std::optional<TXmlElement> root = FindXmlElement(edited, "Types");
  if (!root) throw core::EVarnelError("The package's content types are damaged");
  std::set<std::string> known;
  // Declared Default extensions are gathered in lower case; a new extension gets a Default only
  // when missing, so an existing "png" Default is not repeated.
  for (auto d = FindXmlElement(edited, "Default"); d; d = FindXmlElement(edited, "Default", d->End))
    if (const auto extension = XmlAttribute(
            std::string_view(edited).substr(d->Begin, d->TagEnd - d->Begin), "Extension"))
      known.insert(Lower(*extension));
  std::string added;
  for (const auto& [extension, type] : extensions)
    if (!known.count(extension))
      added += "<" + root->Prefix + "Default Extension=\"" + extension + "\" ContentType=\"" +
               type + "\"/>";
  // Each new override is appended without looking for an existing Override of the same name.
  for (const auto& [part, type] : overrides)
    added +=
        "<" + root->Prefix + "Override PartName=\"/" + part + "\" ContentType=\"" + type + "\"/>";
  return *AppendToXmlElement(edited, "Types", added);
}

// The parts of the new package that differ from the old one's.
struct TEdits {
  std::map<std::string, std::string> Replaced;  // existing parts with new content
  // Entries left out of the new package; EditContentTypes also takes this set to remove their
  // Overrides.
  std::set<std::string> Dropped;
  std::vector<std::pair<std::string, std::string>> Added;  // new parts, in order
  // Picture entries written after Added, each holding the object's PictureData as its bytes.
  std::vector<std::pair<std::string, std::shared_ptr<const core::TCellObject>>> Media;
};

TEdits MakeEdits(const core::Grid& grid, TSourcePackage& package) {
  const TWorkbookParts parts = ReadWorkbookParts(package.Parsed());
  const std::string& sheet = parts.FirstSheet;
  const std::vector<TRelationship> workbookRels = package.Relationships(parts.Workbook);
  // A first sheet linked from the workbook by any relationship type other than "worksheet" is
  // refused before anything is written.
  for (const TRelationship& r : workbookRels)
    if (r.Target == sheet && r.Type != "worksheet")
      throw core::EVarnelError("The first sheet of the workbook is a " + r.Type +
                               ", which holds no cells; save the grid under a new name");

  TEdits edits;
  // The old sheet's properties stay when they can be copied as they are.
  std::string properties;
  // Only the first SheetHeadBytes of the old sheet are read. A sheetPr that is not found within
  // them, or one with a namespace prefix, leaves properties empty.
  const std::string head = package.Head(sheet, SheetHeadBytes);
  if (const std::optional<TXmlElement> sheetPr = FindXmlElement(head, "sheetPr"))
    if (sheetPr->Prefix.empty())
      properties = head.substr(sheetPr->Begin, sheetPr->End - sheetPr->Begin);
  // With no styles part the editor starts from an empty string. WriteSheetPart gets the editor and
  // the workbook's 1904 date flag, and styles.Changed() afterwards decides whether styles are
  // written.
  TStylesEditor styles(parts.Styles.empty() ? std::string() : package.Text(parts.Styles));
  TSheetPart written = WriteSheetPart(grid, parts.Is1904, properties, styles);
  edits.Replaced[sheet] = std::move(written.Xml);

  std::set<std::string> taken;
  std::vector<std::pair<std::string, std::string>> overrides;
  std::map<std::string, std::string> extensions;
  std::string sheetRels;
  if (!written.Pictures.empty()) {
    // One drawing holds every picture. Each image gets a free media name and a relationship id
    // rId1, rId2 and so on, following its position in written.Pictures, the same list
    // WriteDrawingPart receives; extensions keeps the first content type given for each extension.
    const std::string drawing = FreeName(package, taken, "xl/drawings/drawing", ".xml");
    taken.insert(drawing);
    std::string drawingRels;
    for (size_t i = 0; i < written.Pictures.size(); ++i) {
      const TPlacedPicture& picture = written.Pictures[i];
      const std::string media = FreeName(package, taken, "xl/media/image", "." + picture.Extension);
      taken.insert(media);
      drawingRels += RelationshipElement("rId" + std::to_string(i + 1), "image",
                                         RelativeTarget(drawing, media));
      extensions.emplace(picture.Extension, picture.ContentType);
      edits.Media.emplace_back(media, picture.Object);
    }
    edits.Added.emplace_back(drawing, WriteDrawingPart(written.Pictures));
    edits.Added.emplace_back(RelationshipsPart(drawing), RelationshipsXml(drawingRels));
    overrides.emplace_back(drawing, DrawingType);
    // The new sheet relationships hold only rId1 to the drawing; none of the old sheet's
    // relationships are carried over.
    sheetRels =
        RelationshipsXml(RelationshipElement("rId1", "drawing", RelativeTarget(sheet, drawing)));
  }
  const std::string sheetRelsPart = RelationshipsPart(sheet);
  // An old sheet relationships part with no drawing is dropped, an old one with a drawing is
  // replaced, a new one is added only for a drawing, and with neither nothing happens.
  if (package.Has(sheetRelsPart) && sheetRels.empty())
    edits.Dropped.insert(sheetRelsPart);
  else if (package.Has(sheetRelsPart))
    edits.Replaced[sheetRelsPart] = sheetRels;
  else if (!sheetRels.empty())
    edits.Added.emplace_back(sheetRelsPart, sheetRels);

  // The workbook's relationships lose the calculation chain, which lists the
  // old sheet's formulas, and gain a styles part where there was none.
  std::string stylesPart = parts.Styles;
  const std::string workbookRelsPart = RelationshipsPart(parts.Workbook);
  const bool hasChain = std::any_of(workbookRels.begin(), workbookRels.end(),
                                    [](const TRelationship& r) { return r.Type == "calcChain"; });
  // The workbook relationships part is rewritten only when a calcChain relationship must go or the
  // styles changed; every Relationship whose Type ends in "/calcChain" is removed.
  if (hasChain || styles.Changed()) {
    std::string rels =
        RemoveXmlElements(package.Text(workbookRelsPart), "Relationship", [](std::string_view tag) {
          const auto type = XmlAttribute(tag, "Type");
          return type && type->ends_with("/calcChain");
        });
    if (stylesPart.empty()) {
      stylesPart = package.Has("xl/styles.xml") ? FreeName(package, taken, "xl/styles", ".xml")
                                                : "xl/styles.xml";
      std::string id = "rIdStyles";
      while (std::any_of(workbookRels.begin(), workbookRels.end(),
                         [&](const TRelationship& r) { return r.Id == id; }))
        id += "1";
      const std::optional<std::string> with = AppendToXmlElement(
          rels, "Relationships",
          RelationshipElement(id, "styles", RelativeTarget(parts.Workbook, stylesPart)));
      if (!with) throw core::EVarnelError("The workbook's relationships are damaged");
      rels = *with;
      overrides.emplace_back(stylesPart, StylesType);
      edits.Added.emplace_back(stylesPart, styles.Result());
    } else if (styles.Changed()) {
      edits.Replaced[stylesPart] = styles.Result();
    }
    edits.Replaced[workbookRelsPart] = std::move(rels);
  }
  // Only a sheet with formulas changes the workbook part, setting it to calculate every formula on
  // load.
  if (written.HasFormula)
    edits.Replaced[parts.Workbook] = WithCalculationOnLoad(package.Text(parts.Workbook));

  // Every part only the old sheet or the calculation chain led to goes.
  const std::vector<TRelationship> none;
  std::vector<TRelationship> keptWorkbookRels;
  for (const TRelationship& r : workbookRels)
    if (r.Type != "calcChain") keptWorkbookRels.push_back(r);
  // before walks every relationship; after walks the links as the new package has them, with the
  // old sheet leading nowhere and the workbook without calcChain. A part only the old sheet
  // reached, or the calculation chain, is in before but not after and is dropped; a part another
  // sheet still links stays, and the sheet itself stays reachable from the workbook.
  const std::set<std::string> before =
      package.Reachable([&](const std::string& part) -> const std::vector<TRelationship>& {
        return package.Relationships(part);
      });
  const std::set<std::string> after =
      package.Reachable([&](const std::string& part) -> const std::vector<TRelationship>& {
        if (part == sheet) return none;
        if (part == parts.Workbook) return keptWorkbookRels;
        return package.Relationships(part);
      });
  for (const std::string& part : before)
    if (!after.count(part)) {
      edits.Dropped.insert(part);
      // Relationships parts are never targets, so no walk lists them; each dropped part's own
      // relationships part is dropped with it here.
      if (package.Has(RelationshipsPart(part))) edits.Dropped.insert(RelationshipsPart(part));
    }

  // (A package without content types is no valid one, but the import reads
  // it; it is saved as it came.)
  const std::string types = "[Content_Types].xml";
  // The content types lose the Overrides of every dropped name and gain the new extensions plus
  // the drawing and styles Overrides.
  if (package.Has(types))
    edits.Replaced[types] =
        EditContentTypes(package.Text(types), edits.Dropped, extensions, overrides);
  return edits;
}

// Writes the package into memory: the old entries in their order, copied
// compressed as they are unless replaced or dropped, then the new ones.
std::unique_ptr<zip_source_t, TSourceFreer> WritePackage(TSourcePackage& package,
                                                         const TEdits& edits,
                                                         const std::string& target) {
  zip_error_t error;
  zip_error_init(&error);
  // The archive is written into an empty memory buffer. zip_source_keep adds a reference so the
  // buffer survives zip_close, which gives up the archive's own reference, and ReadOut can read
  // the bytes afterwards; the unique_ptr later drops the kept reference.
  std::unique_ptr<zip_source_t, TSourceFreer> buffer(
      zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) FailZip(target, &error);
  zip_source_keep(buffer.get());
  std::unique_ptr<zip_t, TZipCloser> out(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (!out) {
    zip_source_free(buffer.get());  // the reference zip_open_from_source did not take
    FailZip(target, &error);
  }
  // How an entry is stored: as it was in the old package (its compressed
  // bytes copied), deflated, or stored as it is.
  enum class TStore { Copied, Deflated, Stored };
  // Failures take their error from the output archive. A source zip_file_add refused still belongs
  // to the caller and is freed. Copied entries get no compression setting, so they keep the old
  // package's method.
  auto add = [&](const std::string& name, zip_source_t* source, TStore store) {
    if (!source) FailZip(target, zip_get_error(out.get()));
    const zip_int64_t index = zip_file_add(out.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      FailZip(target, zip_get_error(out.get()));
    }
    // Deflate's fastest level: a sheet of repetitive XML still shrinks about
    // tenfold, in a fraction of the default level's time.
    if (store != TStore::Copied)
      zip_set_file_compression(out.get(), static_cast<zip_uint64_t>(index),
                               store == TStore::Deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                               store == TStore::Deflated ? 1 : 0);
  };
  auto addText = [&](const std::string& name, const std::string& text) {
    // A freep of 0 makes the buffer point at text without a copy, so text must live until
    // zip_close; here it lives in edits.
    add(name, zip_source_buffer(out.get(), text.data(), text.size(), 0), TStore::Deflated);
  };
  // Entries are visited by index because zip_source_zip copies entry i of package.Raw(), which
  // must stay open until zip_close. Dropped ones are skipped; replaced ones keep their position
  // with new text.
  for (size_t i = 0; i < package.Entries().size(); ++i) {
    const std::string& name = package.Entries()[i];
    if (edits.Dropped.count(name)) continue;
    if (const auto replaced = edits.Replaced.find(name); replaced != edits.Replaced.end())
      addText(name, replaced->second);
    else
      add(name, zip_source_zip(out.get(), package.Raw(), i, 0, 0, -1), TStore::Copied);
  }
  // Added parts follow every old entry, in the order MakeEdits listed them, and media follow
  // those.
  for (const auto& [name, text] : edits.Added) addText(name, text);
  // Compressed pictures are stored; bitmaps and metafiles deflated.
  for (const auto& [name, object] : edits.Media) {
    const std::vector<uint8_t>& data = object->PictureData;
    // The suffix test is case-sensitive, so a ".PNG" name would be deflated.
    const bool compressed =
        name.ends_with(".png") || name.ends_with(".jpeg") || name.ends_with(".gif");
    add(name, zip_source_buffer(out.get(), data.data(), data.size(), 0),
        compressed ? TStore::Stored : TStore::Deflated);
  }
  // zip_close reads every source and writes the archive; on success it has freed the archive, so
  // ownership is released instead of discarded, while on failure out still discards it.
  if (zip_close(out.get()) != 0) FailZip(target, zip_get_error(out.get()));
  out.release();
  return buffer;
}

// Hands the bytes a written archive left in its buffer to the sink, a
// megabyte at a time.
void ReadOut(zip_source_t* bytes, const std::string& target,
             const std::function<void(std::string_view)>& sink) {
  // Reads from the start until a read returns 0; the chunk buffer is reused, so sink must copy
  // what it keeps before the next read. A read error closes the source before failing.
  if (zip_source_open(bytes) != 0) FailZip(target, zip_source_error(bytes));
  std::string chunk(1 << 20, '\0');
  for (;;) {
    const zip_int64_t read = zip_source_read(bytes, chunk.data(), chunk.size());
    if (read < 0) {
      zip_source_close(bytes);
      FailZip(target, zip_source_error(bytes));
    }
    if (read == 0) break;
    sink(std::string_view(chunk.data(), static_cast<size_t>(read)));
  }
  zip_source_close(bytes);
}

void Save(const core::Grid& grid, TSourcePackage& package, const std::string& target,
          const std::function<void(TEdits&)>& adjust = {}) {
  // adjust runs after MakeEdits and before writing, so it may change any edit. The whole archive
  // is in memory before TSafeFile is made for target, and an exception at any step leaves Commit
  // unreached.
  TEdits edits = MakeEdits(grid, package);
  if (adjust) adjust(edits);
  std::unique_ptr<zip_source_t, TSourceFreer> written = WritePackage(package, edits, target);
  core::TSafeFile out(target);
  ReadOut(written.get(), target, [&out](std::string_view chunk) { out.Write(chunk); });
  out.Commit();
}

// The empty workbook's package, zipped once.
const std::string& NewWorkbookPackage() {
  // The function-local static is built once, on the first call; if the lambda throws, a later call
  // tries again. Parts go in NewWorkbookParts order with libzip's default compression, their
  // sources pointing at the static literals.
  static const std::string bytes = [] {
    const std::string name = "(new workbook)";
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, TSourceFreer> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) FailZip(name, &error);
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) FailZip(name, &error);
    for (const TNewWorkbookPart& part : NewWorkbookParts) {
      zip_source_t* source = zip_source_buffer(archive, part.Text.data(), part.Text.size(), 0);
      if (!source ||
          zip_file_add(archive, std::string(part.Name).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        if (source) zip_source_free(source);
        zip_discard(archive);
        throw core::EVarnelError("The empty workbook cannot be made");
      }
    }
    // On a failed zip_close the archive still exists and is discarded here.
    if (zip_close(archive) != 0) {
      zip_discard(archive);
      FailZip(name, &error);
    }
    std::string zipped;
    // The finished archive is copied from the buffer into the string kept for every later call.
    ReadOut(buffer.get(), name, [&zipped](std::string_view chunk) { zipped += chunk; });
    return zipped;
  }();
  return bytes;
}

}  // namespace

void SaveIntoPackage(const core::Grid& grid, const std::string& source, const std::string& target) {
  // package lives through Save, whose WritePackage copies old entries from its open archive.
  TSourcePackage package(source);
  Save(grid, package, target);
}

void SaveNewWorkbook(const core::Grid& grid, const std::string& target) {
  const std::string& bytes = NewWorkbookPackage();
  // The span points at the static string from NewWorkbookPackage, which outlives the package as
  // the memory constructor requires.
  TSourcePackage package(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  // Excel opens an .xlsm only when its workbook is of the macro-enabled
  // type, which a workbook without macros may be too.
  std::string extension = Lower(target.substr(std::min(target.size(), target.rfind('.'))));
  // With no dot rfind gives npos, which std::min clamps to the size, leaving an empty extension;
  // "Book.XLSM" gives ".xlsm".
  if (extension != ".xlsm") return Save(grid, package, target);
  Save(grid, package, target, [](TEdits& edits) {
    // The empty workbook has a content types part, so MakeEdits has already put its edited text in
    // Replaced. The plain main type occurs there once, in the workbook's Override, and only that
    // first match is swapped.
    std::string& types = edits.Replaced["[Content_Types].xml"];
    constexpr std::string_view Plain =
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    if (const size_t at = types.find(Plain); at != std::string::npos)
      types.replace(at, Plain.size(), "application/vnd.ms-excel.sheet.macroEnabled.main+xml");
  });
}

}  // namespace xlsx
