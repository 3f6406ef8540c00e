/*
 * Parses a package's XML part for a TXmlHandler. ParseXmlPart first feeds the part's chunks to
 * TXmlScanner. If the scanner raises TOtherEncoding, it reads the whole part again through expat
 * with the same handler. On either path, malformed input and document type declarations become
 * core::EVarnelError, while a handler's exception propagates unchanged. The expat callbacks cut
 * names down to local names and run handler calls inside Guard, which stops the parser and keeps
 * the exception for the failure path to rethrow.
 */
#include "xlsx/xml_stream.h"

#include <expat.h>

#include <exception>
#include <memory>

#include "core/error.h"
#include "xlsx/xml_scanner.h"

namespace xlsx {

namespace {

// The separator expat puts between a namespace and a local name.
constexpr char NamespaceSeparator = '\x01';

// With a separator set, expat names a namespaced element or attribute as "uri\x01local". For
// example, "u\x01a" gives "a"; a name with no namespace has no separator and is returned whole.
std::string_view LocalName(const char* name) {
  const std::string_view full(name);
  const size_t at = full.rfind(NamespaceSeparator);
  return at == std::string_view::npos ? full : full.substr(at + 1);
}

struct TParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

struct TParseState {
  XML_Parser Parser;
  TXmlHandler* Handler;
  // Only the first exception is kept.
  std::exception_ptr Error;  // a handler's exception
  bool Doctype = false;
};

// Stops the parse with the handler's exception kept for the caller.
template <class F>
void Guard(TParseState& state, F&& f) {
  // Once an exception is held, later callbacks do nothing, so the handler hears no event after its
  // throw.
  if (state.Error) return;
  try {
    f();
  } catch (...) {
    state.Error = std::current_exception();
    // The stop is not resumable, so XML_Parse returns an error status and fail() rethrows the kept
    // exception in place of an XML error.
    XML_StopParser(state.Parser, XML_FALSE);
  }
}

void OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  TParseState& state = *static_cast<TParseState*>(data);
  // Attribute names lose their namespace in place.
  for (const XML_Char** a = attrs; *a; a += 2) *a = LocalName(*a).data();
  Guard(state, [&] { state.Handler->Start(LocalName(name), attrs); });
}
void OnEnd(void* data, const XML_Char* name) {
  TParseState& state = *static_cast<TParseState*>(data);
  Guard(state, [&] { state.Handler->End(LocalName(name)); });
}
void OnText(void* data, const XML_Char* text, int length) {
  TParseState& state = *static_cast<TParseState*>(data);
  Guard(state, [&] { state.Handler->Text(std::string_view(text, static_cast<size_t>(length))); });
}
// Stops at the start of any DOCTYPE, before its subset is read; fail() sees Doctype and raises the
// refusal.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  TParseState& state = *static_cast<TParseState*>(data);
  state.Doctype = true;
  XML_StopParser(state.Parser, XML_FALSE);
}

}  // namespace

const char* Attribute(const char** attrs, std::string_view name) {
  // Guards name.front(), which an empty view cannot give.
  if (name.empty()) return nullptr;
  // The first letters compared first: most names differ there.
  for (const char** a = attrs; *a; a += 2)
    if (**a == name.front() && name == *a) return a[1];
  return nullptr;
}

namespace {

[[noreturn]] void RefuseDoctype(std::string_view part) {
  throw core::EVarnelError("The part " + std::string(part) +
                           " holds a document type declaration, which a workbook never has");
}

// A part in another encoding than UTF-8, through expat.
void ParseWithExpat(const TZipPackage& package, std::string_view part, uint64_t limit,
                    TXmlHandler& handler) {
  std::unique_ptr<XML_ParserStruct, TParserFree> parser(
      XML_ParserCreateNS(nullptr, NamespaceSeparator));
  if (!parser) throw std::bad_alloc();
  // Error starts null and Doctype false.
  TParseState state{parser.get(), &handler, nullptr};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  auto fail = [&]() {
    // The order matters because a stop from Guard or OnDoctype also makes XML_Parse fail: the
    // handler's exception comes first, then the doctype refusal, and only then expat's own error.
    if (state.Error) std::rethrow_exception(state.Error);
    if (state.Doctype) RefuseDoctype(part);
    throw core::EVarnelError("The part " + std::string(part) + " is not well-formed XML (at byte " +
                             std::to_string(XML_GetCurrentByteIndex(parser.get())) + ": " +
                             XML_ErrorString(XML_GetErrorCode(parser.get())) + ")");
  };
  package.Read(part, limit, [&](std::string_view chunk) {
    // The chunks from TZipPackage::Read are at most 65536 bytes, so the cast to int holds.
    if (XML_Parse(parser.get(), chunk.data(), static_cast<int>(chunk.size()), XML_FALSE) !=
        XML_STATUS_OK)
      fail();
  });
  // The final call tells expat the input has ended, so it can report, for example, an element
  // never closed.
  if (XML_Parse(parser.get(), nullptr, 0, XML_TRUE) != XML_STATUS_OK) fail();
}

}  // namespace

void ParseXmlPart(const TZipPackage& package, std::string_view part, uint64_t limit,
                  TXmlHandler& handler) {
  TXmlScanner scanner(handler);
  try {
    package.Read(part, limit, [&](std::string_view chunk) { scanner.Feed(chunk); });
    scanner.Finish();
  } catch (const TXmlScanner::TOtherEncoding&) {
    // Found before the handler heard of anything.
    ParseWithExpat(package, part, limit, handler);
  } catch (const TXmlScanner::TMalformed& malformed) {
    // The offset counts bytes of the part as read, across all chunks.
    if (malformed.Doctype) RefuseDoctype(part);
    throw core::EVarnelError("The part " + std::string(part) + " is not well-formed XML (at byte " +
                             std::to_string(malformed.Offset) + ": " + malformed.Reason + ")");
  }
}

}  // namespace xlsx
