/*
 * Finds elements and attributes in XML held as text by scanning its characters, with no parse
 * tree, and edits it by splicing byte ranges so that everything outside an edit is copied
 * unchanged. FindXmlElement underlies the rest: RemoveXmlElements calls it again from the End of
 * each match, and AppendToXmlElement uses its first match. Elements match by local name, so
 * "x:row" and "row" are both found for "row". Quotes in attribute values are skipped wherever a
 * tag's closing '>' is sought.
 */
#include "xlsx/xml_edit.h"

namespace xlsx {

namespace {

bool IsNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// The position after the '>' closing the tag that starts at `at`, quotes in
// attribute values skipped; npos when it never closes.
size_t TagEnd(std::string_view xml, size_t at) {
  // Holds the open quote character, or 0, so that a '>' inside a value ends nothing: in <c
  // v="a>b"> only the last '>' closes the tag.
  char quote = 0;
  for (size_t i = at; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Past a markup construct that is no element ("<!--", "<?", "<![CDATA["):
// where it ends, npos if it never does.
size_t SkipSpecial(std::string_view xml, size_t at) {
  const auto past = [&](std::string_view end) {
    const size_t found = xml.find(end, at);
    return found == std::string_view::npos ? found : found + end.size();
  };
  if (xml.substr(at).starts_with("<!--")) return past("-->");
  if (xml.substr(at).starts_with("<![CDATA[")) return past("]]>");
  if (xml.substr(at).starts_with("<?")) return past("?>");
  // Anything else opened by "<!", such as a document type declaration, ends at its first '>'
  // outside quotes.
  return TagEnd(xml, at);  // a declaration
}

}  // namespace

std::optional<TXmlElement> FindXmlElement(std::string_view xml, std::string_view name,
                                          size_t from) {
  // Every pass moves at forward: past a construct, one byte past an end tag's '<', or to the end
  // of a start tag whose name does not match.
  for (size_t at = xml.find('<', from); at != std::string_view::npos; at = xml.find('<', at)) {
    const char next = at + 1 < xml.size() ? xml[at + 1] : 0;
    if (next == '!' || next == '?') {
      at = SkipSpecial(xml, at);
      if (at == std::string_view::npos) return std::nullopt;
      continue;
    }
    if (next == '/') {
      ++at;
      continue;
    }
    size_t nameEnd = at + 1;
    while (nameEnd < xml.size() && !IsNameEnd(xml[nameEnd])) ++nameEnd;
    const std::string_view qname = xml.substr(at + 1, nameEnd - at - 1);
    const size_t colon = qname.find(':');
    // For "x:row" the local name is "row" and Prefix becomes "x:".
    const std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    const size_t tagEnd = TagEnd(xml, at);
    if (tagEnd == std::string_view::npos) return std::nullopt;
    if (local != name) {
      at = tagEnd;
      continue;
    }
    TXmlElement element;
    element.Begin = at;
    element.TagEnd = element.InnerEnd = element.End = tagEnd;
    element.Prefix = colon == std::string_view::npos ? "" : std::string(qname.substr(0, colon + 1));
    // The byte before the closing '>' is '/' for "<name/>"; at least two bytes are there, because
    // the tag holds '<' and '>'.
    if (xml[tagEnd - 2] == '/') return element;
    // The closing tag must repeat the qualified name exactly: "<x:c>" is closed only by "</x:c>",
    // and a space before its '>' means it is not found.
    const std::string closing = "</" + std::string(qname) + ">";
    const size_t close = xml.find(closing, tagEnd);
    if (close == std::string_view::npos) return std::nullopt;
    element.InnerEnd = close;
    element.End = close + closing.size();
    return element;
  }
  return std::nullopt;
}

std::optional<std::string_view> XmlAttribute(std::string_view startTag, std::string_view name) {
  // Attributes follow the element's name; a value may hold any character
  // but its own quote.
  size_t at = 1;
  while (at < startTag.size() && !IsNameEnd(startTag[at])) ++at;
  // Each pass skips white space and '/', stops at '>', then reads one name="value" pair.
  while (at < startTag.size()) {
    while (at < startTag.size() && (IsNameEnd(startTag[at]) && startTag[at] != '>')) ++at;
    if (at >= startTag.size() || startTag[at] == '>') break;
    const size_t nameStart = at;
    while (at < startTag.size() && startTag[at] != '=' && !IsNameEnd(startTag[at])) ++at;
    const std::string_view attribute = startTag.substr(nameStart, at - nameStart);
    while (at < startTag.size() && startTag[at] != '"' && startTag[at] != '\'') ++at;
    if (at >= startTag.size()) break;
    const char quote = startTag[at];
    const size_t valueEnd = startTag.find(quote, at + 1);
    if (valueEnd == std::string_view::npos) break;
    // The value comes back as written, without its quotes; for v="1" it is 1.
    if (attribute == name) return startTag.substr(at + 1, valueEnd - at - 1);
    at = valueEnd + 1;
  }
  return std::nullopt;
}

std::string RemoveXmlElements(std::string_view xml, std::string_view name,
                              const std::function<bool(std::string_view startTag)>& remove) {
  std::string out;
  size_t copied = 0;
  // The next search starts after the whole element, so elements nested inside a match are never
  // offered to remove.
  for (auto element = FindXmlElement(xml, name); element;
       element = FindXmlElement(xml, name, element->End)) {
    if (!remove(xml.substr(element->Begin, element->TagEnd - element->Begin))) continue;
    // copied marks how far the text has been copied; each removed element's [Begin, End) is left
    // out.
    out.append(xml.substr(copied, element->Begin - copied));
    copied = element->End;
  }
  out.append(xml.substr(copied));
  return out;
}

std::optional<std::string> AppendToXmlElement(std::string_view xml, std::string_view name,
                                              std::string_view content) {
  const std::optional<TXmlElement> element = FindXmlElement(xml, name);
  if (!element) return std::nullopt;
  if (!element->SelfClosing())
    return std::string(xml.substr(0, element->InnerEnd)) + std::string(content) +
           std::string(xml.substr(element->InnerEnd));
  // "<name .../>" opens to hold the content.
  const std::string_view tag = xml.substr(element->Begin, element->TagEnd - element->Begin);
  const std::string qname(tag.substr(1, tag.find_first_of(" \t\r\n/>", 1) - 1));
  // TagEnd - 2 drops the "/>", so "<a x='1'/>" becomes "<a x='1'>" + content + "</a>".
  return std::string(xml.substr(0, element->TagEnd - 2)) + ">" + std::string(content) + "</" +
         qname + ">" + std::string(xml.substr(element->End));
}

void AppendXmlEscaped(std::string_view utf8, std::string& out) {
  // Bytes are copied one at a time, so UTF-8 sequences pass through whole; '\'' is not escaped, so
  // a value built here must go between double quotes.
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

}  // namespace xlsx
