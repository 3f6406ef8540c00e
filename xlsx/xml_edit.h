// Small edits of a package's XML part held as text: finding an element by its
// local name, reading an attribute of its start tag, and escaping text. The
// edits the package writer makes (removing a relationship, appending a cell
// format) change only the bytes they must, so that the rest of a part stays
// as its writer made it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace xlsx {

// An element of the text: [Begin, End) is all of it, [Begin, TagEnd) its
// start tag; Inner is where its content starts ([TagEnd, InnerEnd), empty for
// an element written as "<name/>").
struct TXmlElement {
  size_t Begin = 0, TagEnd = 0, InnerEnd = 0, End = 0;
  std::string Prefix;  // the namespace prefix with its colon ("x:"), or empty
  bool SelfClosing() const { return InnerEnd == TagEnd && End == TagEnd; }
};

// The first element at or after `from` whose local name is `name`, skipping
// comments, processing instructions and CDATA sections; nothing when there
// is none or the text is not well formed around it.
std::optional<TXmlElement> FindXmlElement(std::string_view xml, std::string_view name,
                                          size_t from = 0);

// The value of the attribute `name` (with no prefix) in a start tag, as it is
// written (entities not decoded); nothing without one.
std::optional<std::string_view> XmlAttribute(std::string_view startTag, std::string_view name);

// The text without the elements named `name` for which `remove`, given
// their start tag, is true.
std::string RemoveXmlElements(std::string_view xml, std::string_view name,
                              const std::function<bool(std::string_view startTag)>& remove);

// The text with `content` put at the end of the first element named `name`
// (its document element, say); nothing when there is no such element.
std::optional<std::string> AppendToXmlElement(std::string_view xml, std::string_view name,
                                              std::string_view content);

// Appends text escaped for an attribute value or for character data.
void AppendXmlEscaped(std::string_view utf8, std::string& out);

}  // namespace xlsx
