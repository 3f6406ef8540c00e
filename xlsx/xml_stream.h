// Streamed reading of a package's XML parts: parts in UTF-8 (all that writers
// make) by TXmlScanner, any other encoding by expat. Element and attribute
// names reach the handler without their namespace (the local name), which
// suffices for the few names the reader looks for and accepts every prefix
// writers use. A part with a document type declaration is refused before any
// entity is declared, so neither entity expansion nor external entities can
// happen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xlsx/zip_package.h"

namespace xlsx {

class TXmlHandler {
 public:
  virtual ~TXmlHandler() = default;
  // attrs: name, value, name, value, ..., nullptr (names without namespace).
  virtual void Start(std::string_view name, const char** attrs) = 0;
  // Whether Start reads its attributes: a handler that never does may be
  // given none, which spares building them.
  virtual bool ReadsAttributes() const { return true; }
  virtual void End(std::string_view name) {}
  // Character data, in pieces of any size.
  virtual void Text(std::string_view text) {}
};

// The value of the attribute with this local name, or nullptr.
const char* Attribute(const char** attrs, std::string_view name);

// Parses the part through the handler; malformed XML, a document type
// declaration, or a part over `limit` bytes raise core::EVarnelError. A
// handler's exception ends the parse and propagates.
void ParseXmlPart(const TZipPackage& package, std::string_view part, uint64_t limit,
                  TXmlHandler& handler);

}  // namespace xlsx
