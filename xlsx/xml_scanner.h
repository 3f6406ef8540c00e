// TXmlScanner: a streaming reader of XML documents in UTF-8, the encoding
// every writer gives a package's parts, several times faster than a general
// parser on the large parts (the sheet and its shared strings). It hands the
// same events as the expat reader of xml_stream.h to a TXmlHandler: names
// without their namespace prefix, attributes without the namespace
// declarations, character data with the five predefined entities, character
// references and line ends resolved.
//
// It checks well-formedness as far as reading needs: UTF-8 and XML
// characters, names, quoting, matching start and end tags, one root, unique
// attributes, and nothing but markup outside the root. It never processes a
// document type declaration: one raises at once, so no entity is ever
// declared, expanded or fetched; a reference to any entity other than the
// five predefined ones is an error. Namespace prefixes are not checked
// against their declarations.
//
// Input arrives in pieces of any size; a token cut by a piece's end waits
// for the next one, and the work stays linear however long a token is.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/xml_stream.h"

namespace xlsx {

class TXmlScanner {
 public:
  // A document that is not well-formed, and the offset of the fault.
  struct TMalformed {
    int64_t Offset = 0;
    std::string Reason;
    bool Doctype = false;  // it holds a document type declaration
  };
  // A document declared in, or marked as, an encoding other than UTF-8,
  // found before any event was handed out.
  struct TOtherEncoding {};

  explicit TXmlScanner(TXmlHandler& handler)
      : handler_(handler), readsAttributes_(handler.ReadsAttributes()) {}

  // The next piece of the document; raises TMalformed or TOtherEncoding,
  // and lets the handler's exceptions through.
  void Feed(std::string_view piece);
  // The end of the document.
  void Finish();

 private:
  enum class TStep { Done, More };  // a token read, or cut short by the end

  // Reads the tokens of data; returns how many bytes were read.
  size_t Scan(std::string_view data, bool final);
  TStep Markup(const char*& p, const char* end);
  TStep StartTag(const char*& p, const char* end);
  TStep EndTag(const char*& p, const char* end);
  TStep Special(const char*& p, const char* end);  // <? and <!
  // Character data up to the next "<" (or the cut-off point when it is not
  // yet in data); false when it must wait for more input.
  bool Text(const char*& p, const char* end, bool final);
  // The character the reference at p ("&...;") stands for, in UTF-8: its
  // length, p moved past the reference; 0 when the input ends inside it.
  int Reference(const char*& p, const char* end, bool final, char (&out)[4]);
  // The bytes before the root's markup that are read at the start: a byte
  // order mark and the XML declaration.
  size_t Prolog(std::string_view data) const;
  [[noreturn]] void Fail(const char* at, std::string reason, bool doctype = false) const;

  TXmlHandler& handler_;
  const bool readsAttributes_;  // else each start tag hands out none
  std::string carry_;     // input of a token cut off by the last piece's end
  size_t retryAt_ = 0;    // carry_ is scanned again once it holds this many bytes
  bool started_ = false;  // the document's first bytes were looked at
  bool seenRoot_ = false;
  // Where the data being scanned starts and the document's bytes before it,
  // for the offset of a fault.
  const char* base_ = nullptr;
  int64_t consumed_ = 0;
  // The open elements' names, one after the other.
  std::string openNames_;
  std::vector<uint32_t> openLengths_;
  // The current start tag's local names and values, each ended by a NUL,
  // and the pointers the handler gets.
  std::unique_ptr<char[]> attrBytes_;
  size_t attrRoom_ = 0;
  std::vector<const char*> attrs_;
  std::vector<std::string_view> qnames_;  // for the duplicate check
  std::string text_;                      // decoded character data
};

}  // namespace xlsx
