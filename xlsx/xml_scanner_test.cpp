// The XML scanner against expat: each document is read through the package
// reader once as UTF-8 (the scanner) and once as UTF-16 (expat), and both
// must hand out the same events, written out literally here, or both refuse
// it. The scanner must also give the same events however its input is cut
// into pieces, and refuse what expat cannot be asked about (bad UTF-8).
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/utf8.h"
#include "xlsx/xml_scanner.h"
#include "xlsx/xml_stream.h"
#include "xlsx/zip_package.h"

namespace xlsx {
namespace {

// The events as one text: <name a=v>, </name> and [text], adjacent texts
// joined, since either reader may hand text out in pieces.
class TRecorder : public TXmlHandler {
 public:
  // Pending text is flushed first, so text before a tag becomes its own bracketed event.
  // Attributes are written as " name=value" with no quotes, so a value such as "<&>\"'" shows
  // literally in the expected strings.
  void Start(std::string_view name, const char** attrs) override {
    Flush();
    events_ += "<" + std::string(name);
    for (const char** a = attrs; *a; a += 2) events_ += " " + std::string(a[0]) + "=" + a[1];
    events_ += ">";
  }
  void End(std::string_view name) override {
    Flush();
    events_ += "</" + std::string(name) + ">";
  }
  // Text only collects: either reader may split character data anywhere (a scanner piece end, an
  // expat buffer end), so pieces are joined until the next Start, End or Events call.
  void Text(std::string_view text) override { text_ += text; }
  std::string Events() {
    Flush();
    return events_;
  }

 private:
  void Flush() {
    // Empty text leaves no brackets, so a reader that hands out empty pieces records the same as
    // one that hands out none.
    if (!text_.empty()) events_ += "[" + text_ + "]";
    text_.clear();
  }
  std::string events_, text_;
};

// Builds an archive in memory whose single part is "part.xml", so documents reach ParseXmlPart
// through a real TZipPackage.
std::vector<uint8_t> ZipOf(const std::string& part) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // The extra reference keeps the buffer source alive through zip_close, which writes the archive
  // into it and would otherwise free it.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_file_add(archive, "part.xml", zip_source_buffer(archive, part.data(), part.size(), 0), 0);
  zip_close(archive);
  zip_source_open(buffer);
  // Seeking to the end and telling gives the archive's size; the seek back to the start precedes
  // the read.
  zip_source_seek(buffer, 0, SEEK_END);
  std::vector<uint8_t> bytes(static_cast<size_t>(zip_source_tell(buffer)));
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

// The events of the part, or "error: " and the message.
std::string Parse(const std::string& part) {
  const std::vector<uint8_t> bytes = ZipOf(part);
  const TZipPackage package(bytes);
  TRecorder recorder;
  try {
    // 1 << 20 is a limit of 1048576 bytes, far above any document here. ParseXmlPart itself picks
    // the scanner for UTF-8 and expat otherwise, so this one call tests both readers.
    ParseXmlPart(package, "part.xml", 1 << 20, recorder);
  } catch (const core::EVarnelError& e) {
    // ParseXmlPart turns both the scanner's and expat's faults into core::EVarnelError, so either
    // refusal shows as "error: " and its message.
    return std::string("error: ") + e.what();
  }
  return recorder.Events();
}

// The document in UTF-16LE with a byte order mark, declared so.
std::string Utf16(std::string document) {
  // The old mark is dropped since a UTF-16 one is written below. Every "UTF-8" or "utf-8" anywhere
  // in the document becomes "UTF-16", so the declaration matches the bytes.
  if (document.starts_with("\xEF\xBB\xBF")) document.erase(0, 3);
  for (const char* name : {"UTF-8", "utf-8"})
    for (size_t at; (at = document.find(name)) != std::string::npos;)
      document.replace(at, 5, "UTF-16");
  std::u16string wide;
  core::AppendUtf16(document, wide);
  // FF FE marks little-endian UTF-16; each code unit then goes low byte first, so U+3042 becomes
  // 42 30.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The scanner fed in pieces of `size` bytes.
std::string ScanInPieces(const std::string& document, size_t size) {
  TRecorder recorder;
  TXmlScanner scanner(recorder);
  try {
    // Pieces of exactly size bytes, with a shorter last piece: 13 bytes in pieces of 5 go as 5, 5
    // and 3, cutting tokens and UTF-8 sequences anywhere.
    for (size_t at = 0; at < document.size(); at += size)
      scanner.Feed(std::string_view(document).substr(at, size));
    scanner.Finish();
  } catch (const TXmlScanner::TMalformed& e) {
    // Only TMalformed is caught; a TOtherEncoding would escape and fail the test, as none is
    // expected for these UTF-8 documents.
    return "error: " + e.Reason;
  }
  return recorder.Events();
}

struct TWellFormed {
  const char* Name;
  std::string Document;
  std::string Events;
};

TEST(XmlScanner, WellFormedDocumentsGiveExpatsEventsInAnyPieces) {
  // The expected events show prefixes stripped and xmlns attributes dropped, references decoded,
  // tab, CR LF, LF and CR in values each turned to one space (while &#13;&#10;&#9; keep their
  // characters), CR LF and lone CR in text turned to LF, and CDATA passed raw.
  const TWellFormed cases[] = {
      {"declaration, namespaces, prefixes",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
       "\n"
       R"(<x:a xmlns:x="u" xmlns="v" xmlns:r="w"><b r:id="1" c='2'/><x:c></x:c ></x:a>)",
       "<a><b id=1 c=2></b><c></c></a>"},
      {"predefined entities and character references",
       "<a v=\"&lt;&amp;&gt;&quot;&apos;\">&lt;&amp;&gt;&quot;&apos; "
       "&#65;&#x42;&#x0043;&#x3042;&#x1F600;</a>",
       "<a v=<&>\"'>[<&>\"' ABC\xE3\x81\x82\xF0\x9F\x98\x80]</a>"},
      {"line ends in text and white space in values",
       "<a v=\"1\t2\r\n3\n4\r5\" w=\"&#13;&#10;&#9;\">x\r\ny\rz\n</a>",
       "<a v=1 2 3 4 5 w=\r\n\t>[x\ny\nz\n]</a>"},
      {"CDATA, comments and processing instructions",
       "<!-- before --><?pi data?>\n<a><!-- in - side --><?p?>x<![CDATA[<b> & ]] "
       "\r\n]]>y</a>\n<!-- after -->\n",
       "<a>[x<b> & ]] \ny]</a>"},
      {"Japanese text and names, a BOM",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><表 名=\"東京\">桜の花 ]>]] ></表>",
       "<表 名=東京>[桜の花 ]>]] >]</表>"},
      {"empty and self-closing elements, spaces in tags",
       "<a  b = \"1\"  ><c/><d\n/><e></e></a \n>", "<a b=1><c></c><d></d><e></e></a>"},
  };
  for (const TWellFormed& c : cases) {
    EXPECT_EQ(Parse(c.Document), c.Events) << c.Name;
    EXPECT_EQ(Parse(Utf16(c.Document)), c.Events) << c.Name << " (expat)";
    // Pieces of 1 byte cut every multi-byte character and every token; 64 holds most of a document
    // in one piece.
    for (size_t size : {1, 2, 3, 5, 7, 64})
      EXPECT_EQ(ScanInPieces(c.Document, size), c.Events) << c.Name << " in pieces of " << size;
  }
}

struct TMalformedCase {
  const char* Name;
  std::string Document;
  // Matched by find, so any substring of the scanner's message will do.
  const char* Message;  // a part of the scanner's message
  // False for invalid UTF-8, which has no UTF-16 form to hand expat.
  bool Utf16 = true;    // expat can be asked too
};

TEST(XmlScanner, MalformedDocumentsAreRefusedAsExpatRefusesThem) {
  // The messages are expat's own wordings, such as "no element found" and "junk after document
  // element", which the scanner's reasons follow.
  const TMalformedCase cases[] = {
      {"empty", "", "no element found"},
      {"only a declaration", "<?xml version=\"1.0\"?>  ", "no element found"},
      {"unclosed element", "<a><b></b>", "no closing tag"},
      {"unclosed tag", "<a><b", "unclosed token"},
      {"unclosed value", "<a v=\"1", "unclosed token"},
      {"mismatched tags", "<a><b></a></b>", "mismatched tag"},
      {"end tag without start", "<a></a></b>", "mismatched tag"},
      {"two roots", "<a/><b/>", "junk after document element"},
      {"text after the root", "<a/>x", "junk after document element"},
      {"text before the root", "x<a/>", "invalid token"},
      {"duplicate attribute", "<a b=\"1\" b=\"2\"/>", "duplicate attribute"},
      {"many attributes, one twice",
       "<a a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a9=\"\" a3=\"\"/>",
       "duplicate attribute"},
      {"unquoted value", "<a b=1/>", "invalid token"},
      {"attributes without space", "<a b=\"1\"c=\"2\"/>", "invalid token"},
      {"< in a value", "<a b=\"<\"/>", "invalid token"},
      {"name starting with a digit", "<1a/>", "invalid token"},
      {"undefined entity", "<a>&nbsp;</a>", "undefined entity"},
      {"undefined entity in a value", "<a b=\"&e;\"/>", "undefined entity"},
      {"reference without semicolon", "<a>&amp</a>", "invalid token"},
      {"character zero", "<a>&#0;</a>", "invalid character number"},
      {"surrogate reference", "<a>&#xD800;</a>", "invalid character number"},
      {"reference beyond Unicode", "<a>&#x110000;</a>", "invalid character number"},
      {"]]> in text", "<a>x]]>y</a>", "invalid token"},
      {"control character", std::string("<a>\x01</a>"), "invalid token"},
      {"declaration inside", "<a><?xml version=\"1.0\"?></a>", "not at start"},
      {"double hyphen in a comment", "<a><!-- a -- b --></a>", "invalid token"},
      {"CDATA outside the root", "<![CDATA[x]]><a/>", "invalid token"},
      {"document type declaration", "<!DOCTYPE a []><a/>", "document type declaration"},
      {"invalid UTF-8", "<a>\xC3\x28</a>", "invalid token", false},
      {"overlong UTF-8", "<a>\xC0\xAF</a>", "invalid token", false},
      {"encoded surrogate", "<a>\xED\xA0\x80</a>", "invalid token", false},
      {"cut UTF-8 at the end", "<a>\xE3\x81</a>", "invalid token", false},
  };
  for (const TMalformedCase& c : cases) {
    const std::string scanned = Parse(c.Document);
    EXPECT_TRUE(scanned.starts_with("error: ")) << c.Name << ": " << scanned;
    EXPECT_NE(scanned.find(c.Message), std::string::npos) << c.Name << ": " << scanned;
    // For expat only the refusal is checked, not its wording.
    if (c.Utf16) {
      const std::string expat = Parse(Utf16(c.Document));
      EXPECT_TRUE(expat.starts_with("error: ")) << c.Name << " (expat): " << expat;
    }
    // In pieces only the refusal is checked; sizes 1 and 3 split the faulty token, such as the cut
    // "\xE3\x81", across feeds.
    for (size_t size : {1, 3})
      EXPECT_TRUE(ScanInPieces(c.Document, size).starts_with("error: "))
          << c.Name << " in pieces of " << size;
  }
}

// Sheets are mostly one long line: a fault is told by its offset.
TEST(XmlScanner, ErrorsNameTheirOffset) {
  // Bytes 0 to 8 are "<a>\n<b>\n\n", so the end tag "</a>" starts at byte 9, where the mismatch is
  // placed.
  EXPECT_NE(Parse("<a>\n<b>\n\n</a>").find("(at byte 9: mismatched tag)"), std::string::npos);
  const std::string expat = Parse(Utf16("<a>\n<b>\n\n</a>"));
  // Only the form is checked for expat, since its offset counts the bytes of the UTF-16 form.
  EXPECT_NE(expat.find("(at byte "), std::string::npos) << expat;
  EXPECT_NE(expat.find("mismatched tag"), std::string::npos) << expat;
  const std::string_view document = "<a>\n<b>\n\n</a>";
  // In pieces of 5 the second piece is "b>\n\n<", so the end tag begins at a piece's last byte and
  // is finished from the next; the offset must still be 9.
  for (size_t size : {1, 2, 5}) {
    TRecorder recorder;
    TXmlScanner scanner(recorder);
    // Stays -1 if nothing is thrown, so a missing fault fails the comparison.
    int64_t offset = -1;
    try {
      for (size_t at = 0; at < document.size(); at += size) scanner.Feed(document.substr(at, size));
      scanner.Finish();
    } catch (const TXmlScanner::TMalformed& e) {
      offset = e.Offset;
    }
    EXPECT_EQ(offset, 9) << "in pieces of " << size;
  }
}

// A handler that reads no attributes is given none, yet their faults are
// found as before.
TEST(XmlScanner, AttributesUnreadAreStillChecked) {
  // The scanner reads ReadsAttributes once, at construction, so Start gets an empty list for every
  // element.
  class TNoAttributes : public TRecorder {
    bool ReadsAttributes() const override { return false; }
  };
  auto scan = [](const std::string& document) {
    TNoAttributes recorder;
    TXmlScanner scanner(recorder);
    try {
      scanner.Feed(document);
      scanner.Finish();
    } catch (const TXmlScanner::TMalformed& e) {
      return "error: " + e.Reason;
    }
    return recorder.Events();
  };
  // The expected events have no attributes, although b, xmlns:c and e are there; e's value,
  // holding a reference and CR LF, raises nothing.
  EXPECT_EQ(scan("<a b=\"x\" xmlns:c=\"u\"><c:d e='&lt;&#x3042;\r\n'/>t</a>"), "<a><d></d>[t]</a>");
  EXPECT_EQ(scan("<a b=\"&e;\"/>"), "error: undefined entity");
  EXPECT_EQ(scan("<a b=\"1\" b=\"2\"/>"), "error: duplicate attribute");
  // These reasons are compared whole, so the scanner's text must match it exactly.
  EXPECT_EQ(scan("<a b=\"<\"/>"), "error: not well-formed (invalid token)");
  EXPECT_EQ(scan("<a b=\"\xC3\x28\"/>"), "error: not well-formed (invalid token)");
}

// A token far longer than the pieces it comes in is read whole, once.
TEST(XmlScanner, LongTokensAcrossManyPiecesAreReadWhole) {
  // Each 300000-byte token spans about 74 pieces of 4096 bytes; the comment is dropped, and the
  // value and text must come out intact.
  const std::string value(300000, 'v');
  const std::string text(300000, 't');
  const std::string document =
      "<a v=\"" + value + "\"><!--" + std::string(300000, 'c') + "-->" + text + "</a>";
  EXPECT_EQ(ScanInPieces(document, 4096), "<a v=" + value + ">[" + text + "]</a>");
}

TEST(XmlScanner, OtherEncodingsAreLeftToExpat) {
  // The two UTF-16 documents carry NUL bytes, so their length of 10 is given outright.
  for (const std::string& document :
       {std::string("\xFF\xFE<\0a\0/\0>\0", 10), std::string("\xFE\xFF\0<\0a\0/\0>", 10),
        std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>")}) {
    TRecorder recorder;
    TXmlScanner scanner(recorder);
    EXPECT_THROW(
        {
          scanner.Feed(document);
          scanner.Finish();
        },
        TXmlScanner::TOtherEncoding);
    // No event was handed out before the throw; ParseXmlPart relies on this when it reruns the
    // part through expat with the same handler.
    EXPECT_EQ(recorder.Events(), "");
  }
  // Through ParseXmlPart the single byte E9 reaches the handler as the UTF-8 bytes C3 A9.
  EXPECT_EQ(Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>"),
            "<a>[\xC3\xA9]</a>");
}

}  // namespace
}  // namespace xlsx
