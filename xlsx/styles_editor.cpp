/*
 * Keeps the styles part as text and edits it by splicing strings, never by re-serialising it. The
 * constructor indexes the existing cellXfs entries by their exact text and the custom number
 * formats by escaped code. Style then hands out cell format indices, either reusing a match or
 * queuing new <numFmt> and <xf> text. Result splices the queued text into the cellXfs and numFmts
 * lists and updates their counts. New entries are numbered after the existing ones, so the indices
 * Style returns hold only for the text Result produces.
 */
#include "xlsx/styles_editor.h"

#include <charconv>

#include "core/error.h"
#include "core/utf8.h"
#include "xlsx/new_workbook_parts.h"
#include "xlsx/xml_edit.h"

namespace xlsx {

namespace {

int ToInt(std::string_view text) {
  // The -1 stays when the text is no number, since from_chars leaves the value untouched on
  // failure; a -1 id then leaves nextNumberFormat_ as it is.
  int value = -1;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The start tag with its count attribute set to `count`, open for content
// also where it was written as an empty element.
std::string WithCount(std::string_view tag, size_t count) {
  const std::string value = std::to_string(count);
  std::string open;
  // Example: "<cellXfs/>" becomes "<cellXfs>", so the caller can append children and a closing
  // tag.
  if (tag.ends_with("/>")) {
    open = std::string(tag.substr(0, tag.size() - 2)) + ">";
    tag = open;
  }
  if (const std::optional<std::string_view> old = XmlAttribute(tag, "count")) {
    // The attribute's value is a view into tag, so its offset there locates the digits to replace:
    // count="2" with 5 gives count="5".
    const size_t at = static_cast<size_t>(old->data() - tag.data());
    return std::string(tag.substr(0, at)) + value + std::string(tag.substr(at + old->size()));
  }
  // Without a count attribute, one goes before the closing ">": "<numFmts>" with 3 gives "<numFmts
  // count="3">".
  return std::string(tag.substr(0, tag.size() - 1)) + " count=\"" + value + "\">";
}

}  // namespace

TStylesEditor::TStylesEditor(std::string styles) : xml_(std::move(styles)) {
  if (xml_.empty()) {
    xml_ = MinimalStyles;
    changed_ = true;
  }
  const std::optional<TXmlElement> cellXfs = FindXmlElement(xml_, "cellXfs");
  if (!cellXfs) throw core::EVarnelError("The workbook's styles part has no list of cell formats");
  prefix_ = cellXfs->Prefix;
  // Every xf inside cellXfs gets its position as its index. Duplicates are counted too, so the
  // numbering matches the file, and the first of identical texts keeps the map entry.
  for (auto xf = FindXmlElement(xml_, "xf", cellXfs->TagEnd); xf && xf->End <= cellXfs->InnerEnd;
       xf = FindXmlElement(xml_, "xf", xf->End))
    cellFormats_.try_emplace(xml_.substr(xf->Begin, xf->End - xf->Begin), cellFormatCount_++);
  // Each existing code is keyed by its raw, still escaped attribute text, which is why Style
  // escapes a code before looking it up. nextNumberFormat_ ends one above the highest id seen,
  // never below 164.
  if (const std::optional<TXmlElement> numFmts = FindXmlElement(xml_, "numFmts"))
    for (auto f = FindXmlElement(xml_, "numFmt", numFmts->TagEnd); f && f->End <= numFmts->End;
         f = FindXmlElement(xml_, "numFmt", f->End)) {
      const std::string_view tag = std::string_view(xml_).substr(f->Begin, f->TagEnd - f->Begin);
      const int id = ToInt(XmlAttribute(tag, "numFmtId").value_or(""));
      if (const std::optional<std::string_view> code = XmlAttribute(tag, "formatCode"))
        numberFormats_.try_emplace(std::string(*code), id);
      nextNumberFormat_ = std::max(nextNumberFormat_, id + 1);
    }
}

uint32_t TStylesEditor::Style(std::u16string_view code, bool wrap) {
  // Memoised per (code, wrap), so each pair adds at most one xf.
  auto [it, added] = styles_.try_emplace({std::u16string(code), wrap}, 0);
  if (!added) return it->second;
  int numberFormat = 0;
  if (!code.empty()) {
    std::string escaped;
    AppendXmlEscaped(core::ToUtf8(code), escaped);
    // A code already in the part reuses its id; a new one takes the next free id, e.g. 164 and
    // then 165 when the part had none.
    auto [known, isNew] = numberFormats_.try_emplace(escaped, nextNumberFormat_);
    if (isNew) {
      ++nextNumberFormat_;
      ++newNumberFormatCount_;
      newNumberFormats_ += "<numFmt numFmtId=\"" + std::to_string(known->second) +
                           "\" formatCode=\"" + escaped + "\"/>";
    }
    numberFormat = known->second;
  }
  // The numFmtId 0 is General, so applyNumberFormat is written only for another format.
  const std::string xf = "<xf numFmtId=\"" + std::to_string(numberFormat) +
                         "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"" +
                         (numberFormat ? " applyNumberFormat=\"1\"" : "") +
                         " applyAlignment=\"1\"><alignment horizontal=\"left\"" +
                         (wrap ? " wrapText=\"1\"" : "") + "/></xf>";
  // An identical xf from an earlier save is reused. The comparison is by exact text, so only an
  // unprefixed part can match, because the text built here carries no prefix.
  if (const auto known = cellFormats_.find(xf); known != cellFormats_.end() && prefix_.empty())
    return it->second = known->second;
  newCellFormats_ += xf;
  // New formats are numbered after all existing ones: with 10 entries already, the first new one
  // is 10 and the next 11.
  it->second = cellFormatCount_ + added_++;
  changed_ = true;
  return it->second;
}

std::string TStylesEditor::Result() const {
  // When nothing is queued, the part comes back exactly as read, or as MinimalStyles when it was
  // empty.
  if (added_ == 0 && newNumberFormatCount_ == 0) return xml_;
  // Elements go in with the prefix the part gives its own.
  auto prefixed = [](const std::string& elements, const std::string& prefix) {
    if (prefix.empty()) return elements;
    std::string out;
    for (size_t i = 0; i < elements.size(); ++i) {
      out += elements[i];
      // Writes the prefix after "<" or "</": with "x:", "<xf>" becomes "<x:xf>" and "</xf>"
      // becomes "</x:xf>". The ++i below skips the "/" already written.
      if (elements[i] == '<') out += elements[i + 1] == '/' ? "/" + prefix : prefix;
      if (elements[i] == '<' && elements[i + 1] == '/') ++i;
    }
    return out;
  };
  std::string xml = xml_;
  // The cell formats first: they lie after the number formats, whose edit
  // moves them.
  const TXmlElement cellXfs = *FindXmlElement(xml, "cellXfs");
  const size_t total = cellFormatCount_ + added_;
  xml = xml.substr(0, cellXfs.Begin) +
        WithCount(std::string_view(xml).substr(cellXfs.Begin, cellXfs.TagEnd - cellXfs.Begin),
                  total) +
        (cellXfs.SelfClosing() ? "" : xml.substr(cellXfs.TagEnd, cellXfs.InnerEnd - cellXfs.TagEnd)) +
        prefixed(newCellFormats_, cellXfs.Prefix) + "</" + cellXfs.Prefix + "cellXfs>" +
        xml.substr(cellXfs.End);
  if (newNumberFormatCount_ == 0) return xml;
  if (const std::optional<TXmlElement> numFmts = FindXmlElement(xml, "numFmts")) {
    size_t count = 0;
    // The count is taken from the numFmt elements themselves, not from the old count attribute.
    for (auto f = FindXmlElement(xml, "numFmt", numFmts->TagEnd); f && f->End <= numFmts->End;
         f = FindXmlElement(xml, "numFmt", f->End))
      ++count;
    return xml.substr(0, numFmts->Begin) +
           WithCount(std::string_view(xml).substr(numFmts->Begin, numFmts->TagEnd - numFmts->Begin),
                     count + static_cast<size_t>(newNumberFormatCount_)) +
           (numFmts->SelfClosing() ? "" : xml.substr(numFmts->TagEnd, numFmts->InnerEnd - numFmts->TagEnd)) +
           prefixed(newNumberFormats_, numFmts->Prefix) + "</" + numFmts->Prefix + "numFmts>" +
           xml.substr(numFmts->End);
  }
  // The list of number formats is the style sheet's first child.
  const std::optional<TXmlElement> sheet = FindXmlElement(xml, "styleSheet");
  if (!sheet) throw core::EVarnelError("The workbook's styles part has no style sheet");
  const std::string& prefix = sheet->Prefix;
  // Without a numFmts list, a new one goes right after the styleSheet start tag and counts only
  // the new formats.
  return xml.substr(0, sheet->TagEnd) + "<" + prefix + "numFmts count=\"" +
         std::to_string(newNumberFormatCount_) + "\">" + prefixed(newNumberFormats_, prefix) +
         "</" + prefix + "numFmts>" + xml.substr(sheet->TagEnd);
}

}  // namespace xlsx
