#include "xlsx/xml_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace xlsx {

namespace {

using TByteTable = std::array<bool, 256>;

// Bytes that need no second look in character data: ASCII characters other
// than "<", "&", "]" (which may start "]]>") and CR, and the controls XML
// allows.
constexpr TByteTable PlainText = [] {
  TByteTable table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '<' && c != '&' && c != ']';
  table['\t'] = table['\n'] = true;
  return table;
}();

// The same in an attribute value, which ends at its quote and turns white
// space into spaces.
constexpr TByteTable PlainValue = [] {
  TByteTable table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '<' && c != '&' && c != '"' && c != '\'';
  return table;
}();

constexpr TByteTable NameStart = [] {
  TByteTable table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = table[c - 'a' + 'A'] = true;
  table['_'] = table[':'] = true;
  return table;
}();

constexpr TByteTable NameChar = [] {
  TByteTable table = NameStart;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  table['-'] = table['.'] = true;
  return table;
}();

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* SkipSpace(const char* p, const char* end) {
  while (p < end && IsSpace(*p)) ++p;
  return p;
}

// The length in bytes of the UTF-8 character at p when it is an XML
// character (1 to 4); 0 when it is not, -1 when [p, end) ends inside it.
int CharLength(const char* at, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  const unsigned char c = p[0];
  if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  const auto* e = reinterpret_cast<const unsigned char*>(end);
  for (int i = 1; i < length; ++i) {
    if (p + i >= e) return -1;
    if (p[i] < (i == 1 ? low : 0x80) || p[i] > (i == 1 ? high : 0xBF)) return 0;
  }
  // U+FFFE and U+FFFF are no characters.
  if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;
  return length;
}

// The character in UTF-8; returns its length.
int EncodeUtf8(char32_t v, char (&out)[4]) {
  if (v < 0x80) {
    out[0] = static_cast<char>(v);
    return 1;
  }
  if (v < 0x800) {
    out[0] = static_cast<char>(0xC0 | v >> 6);
    out[1] = static_cast<char>(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = static_cast<char>(0xE0 | v >> 12);
    out[1] = static_cast<char>(0x80 | (v >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | v >> 18);
  out[1] = static_cast<char>(0x80 | (v >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (v >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (v & 0x3F));
  return 4;
}

bool IsXmlChar(char32_t v) {
  return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
         (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
}

// The longest reference read: "&#x10FFFF;" with room for a few leading
// zeros. Writers never pad more; a longer one is refused.
constexpr size_t MaxReference = 24;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

std::string_view LocalPart(std::string_view qname) {
  const size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool IsNamespaceDeclaration(std::string_view qname) {
  return qname.starts_with("xmlns") && (qname.size() == 5 || qname[5] == ':');
}

}  // namespace

void TXmlScanner::Fail(const char* at, std::string reason, bool doctype) const {
  throw TMalformed{consumed_ + (at - base_), std::move(reason), doctype};
}

void TXmlScanner::Feed(std::string_view piece) {
  if (carry_.empty()) {
    // The common case: tokens read straight from the piece, only a cut-off
    // one kept.
    base_ = piece.data();
    const size_t used = Scan(piece, false);
    consumed_ += static_cast<int64_t>(used);
    carry_.assign(piece.substr(used));
  } else {
    carry_.append(piece);
    // A long token is tried again only once the input kept for it has
    // doubled, so that reading it costs time linear in its length.
    if (carry_.size() < retryAt_) return;
    base_ = carry_.data();
    const size_t used = Scan(carry_, false);
    consumed_ += static_cast<int64_t>(used);
    carry_.erase(0, used);
  }
  retryAt_ = 2 * carry_.size();
}

void TXmlScanner::Finish() {
  base_ = carry_.data();
  const size_t used = Scan(carry_, true);
  const char* end = carry_.data() + used;
  if (!openLengths_.empty()) Fail(end, "no closing tag for an open element");
  if (!seenRoot_) Fail(end, "no element found");
}

size_t TXmlScanner::Prolog(std::string_view data) const {
  // A byte order mark or the first bytes of UTF-16 text: another encoding.
  if (data.starts_with("\xFE\xFF") || data.starts_with("\xFF\xFE") ||
      data.starts_with(std::string_view("\0<", 2)) || data.starts_with(std::string_view("<\0", 2)))
    throw TOtherEncoding{};
  const size_t bom = data.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const std::string_view rest = data.substr(bom);
  if (!rest.starts_with("<?xml") || rest.size() < 6 || !IsSpace(rest[5])) return bom;
  const size_t close = rest.find("?>");
  if (close == std::string_view::npos) Fail(data.data() + data.size(), "unclosed XML declaration");
  const std::string_view declaration = rest.substr(0, close);
  if (declaration.find("version") == std::string_view::npos)
    Fail(rest.data(), "XML declaration without a version");
  // The encoding, when the declaration names one, must be UTF-8.
  if (const size_t at = declaration.find("encoding"); at != std::string_view::npos) {
    const char* end = declaration.data() + declaration.size();
    const char* p = SkipSpace(declaration.data() + at + 8, end);
    if (p == end || *p != '=') Fail(p, "not well-formed (invalid token)");
    p = SkipSpace(p + 1, end);
    if (p == end || (*p != '"' && *p != '\'')) Fail(p, "not well-formed (invalid token)");
    const std::string_view value(p + 1, static_cast<size_t>(end - p - 1));
    if (!EqualsNoCase(value.substr(0, value.find(*p)), "UTF-8")) throw TOtherEncoding{};
  }
  return bom + close + 2;
}

size_t TXmlScanner::Scan(std::string_view data, bool final) {
  const char* p = data.data();
  const char* const end = p + data.size();
  if (!started_) {
    // The encoding is judged from the whole declaration, which writers keep
    // short.
    if (!final && data.size() < 4096 &&
        (data.size() < 8 || data.find("?>") == std::string_view::npos))
      return 0;
    p += Prolog(data);
    started_ = true;
  }
  while (p < end) {
    if (*p == '<') {
      const char* at = p;
      if (Markup(p, end) == TStep::More) {
        if (final) Fail(at, "unclosed token");
        return static_cast<size_t>(at - data.data());
      }
    } else if (!Text(p, end, final)) {
      return static_cast<size_t>(p - data.data());
    }
  }
  return data.size();
}

TXmlScanner::TStep TXmlScanner::Markup(const char*& p, const char* end) {
  if (end - p < 2) return TStep::More;
  switch (p[1]) {
    case '/':
      return EndTag(p, end);
    case '?':
    case '!':
      return Special(p, end);
    default:
      return StartTag(p, end);
  }
}

namespace {

// Reads a name from p; nullptr when the input ends inside it. A name that
// does not start with a name character is an empty one.
const char* ReadName(const char* p, const char* end, bool& bad) {
  bad = false;
  if (p == end) return nullptr;
  if (static_cast<unsigned char>(*p) < 0x80) {
    if (!NameStart[static_cast<unsigned char>(*p)]) {
      bad = true;
      return p;
    }
    ++p;
  }
  for (;;) {
    while (p < end && NameChar[static_cast<unsigned char>(*p)]) ++p;
    if (p == end) return nullptr;
    if (static_cast<unsigned char>(*p) < 0x80) break;
    // Any other character than ASCII is taken as a name character.
    const int length = CharLength(p, end);
    if (length < 0) return nullptr;
    if (length == 0) {
      bad = true;
      return p;
    }
    p += length;
  }
  return p;
}

}  // namespace

TXmlScanner::TStep TXmlScanner::StartTag(const char*& p, const char* end) {
  bool bad = false;
  const char* nameStart = p + 1;
  const char* q = ReadName(nameStart, end, bad);
  if (!q) return TStep::More;
  if (bad) Fail(q, "not well-formed (invalid token)");
  const std::string_view qname(nameStart, static_cast<size_t>(q - nameStart));
  if (openLengths_.empty() && seenRoot_) Fail(p, "junk after document element");

  // The attributes' local names and values, each ended by a NUL, are built
  // in attrBytes_ without a check per byte: decoded, they never take more
  // room than the tag, which lies within [p, end).
  const size_t room = static_cast<size_t>(end - p);
  if (attrRoom_ < room) {
    attrRoom_ = std::max(room, 2 * attrRoom_);
    attrBytes_.reset(new char[attrRoom_]);
  }
  char* out = attrBytes_.get();
  attrs_.clear();
  qnames_.clear();
  bool empty = false;
  for (;;) {
    const char* space = q;
    q = SkipSpace(q, end);
    if (q == end) return TStep::More;
    if (*q == '>') {
      ++q;
      break;
    }
    if (*q == '/') {
      if (q + 1 == end) return TStep::More;
      if (q[1] != '>') Fail(q, "not well-formed (invalid token)");
      q += 2;
      empty = true;
      break;
    }
    if (q == space) Fail(q, "not well-formed (invalid token)");
    // name = "value"
    const char* attrStart = q;
    q = ReadName(q, end, bad);
    if (!q) return TStep::More;
    if (bad) Fail(q, "not well-formed (invalid token)");
    const std::string_view attrName(attrStart, static_cast<size_t>(q - attrStart));
    q = SkipSpace(q, end);
    if (q == end) return TStep::More;
    if (*q != '=') Fail(q, "not well-formed (invalid token)");
    q = SkipSpace(q + 1, end);
    if (q == end) return TStep::More;
    const char quote = *q;
    if (quote != '"' && quote != '\'') Fail(q, "not well-formed (invalid token)");
    ++q;
    qnames_.push_back(attrName);
    // Namespace declarations are read but not handed out.
    const bool keep = readsAttributes_ && !IsNamespaceDeclaration(attrName);
    char* const valueStart = out;
    if (keep) {
      const std::string_view local = LocalPart(attrName);
      attrs_.push_back(out);
      out = std::copy(local.begin(), local.end(), out);
      *out++ = '\0';
      attrs_.push_back(out);
    }
    // The value, its references resolved and its white space made spaces.
    for (;;) {
      if (keep)
        while (q < end && PlainValue[static_cast<unsigned char>(*q)]) *out++ = *q++;
      else
        while (q < end && PlainValue[static_cast<unsigned char>(*q)]) ++q;
      if (q == end) return TStep::More;
      const char c = *q;
      if (c == quote) {
        ++q;
        break;
      }
      if (c == '<') Fail(q, "not well-formed (invalid token)");
      if (c == '&') {
        char decoded[4];
        const int length = Reference(q, end, false, decoded);
        if (length == 0) return TStep::More;
        out = std::copy(decoded, decoded + length, out);
      } else if (c == '\t' || c == '\n' || c == '\r') {
        // A CR LF pair is one line end, one space.
        if (c == '\r' && q + 1 == end) return TStep::More;
        *out++ = ' ';
        q += c == '\r' && q[1] == '\n' ? 2 : 1;
      } else {
        const int length = CharLength(q, end);
        if (length < 0) return TStep::More;
        if (length == 0) Fail(q, "not well-formed (invalid token)");
        out = std::copy(q, q + length, out);
        q += length;
      }
    }
    if (keep)
      *out++ = '\0';
    else
      out = valueStart;
  }

  // Each attribute once.
  if (qnames_.size() > 1) {
    bool duplicate = false;
    if (qnames_.size() <= 8) {
      for (size_t i = 0; i < qnames_.size() && !duplicate; ++i)
        for (size_t j = i + 1; j < qnames_.size() && !duplicate; ++j)
          duplicate = qnames_[i].size() == qnames_[j].size() &&
                      qnames_[i].front() == qnames_[j].front() && qnames_[i] == qnames_[j];
    } else {
      std::sort(qnames_.begin(), qnames_.end());
      duplicate = std::adjacent_find(qnames_.begin(), qnames_.end()) != qnames_.end();
    }
    if (duplicate) Fail(p, "duplicate attribute");
  }

  attrs_.push_back(nullptr);
  seenRoot_ = true;
  p = q;
  const std::string_view local = LocalPart(qname);
  if (!empty) {
    openNames_.append(qname);
    openLengths_.push_back(static_cast<uint32_t>(qname.size()));
  }
  handler_.Start(local, attrs_.data());
  if (empty) handler_.End(local);
  return TStep::Done;
}

TXmlScanner::TStep TXmlScanner::EndTag(const char*& p, const char* end) {
  bool bad = false;
  const char* nameStart = p + 2;
  const char* q = ReadName(nameStart, end, bad);
  if (!q) return TStep::More;
  if (bad) Fail(q, "not well-formed (invalid token)");
  const std::string_view qname(nameStart, static_cast<size_t>(q - nameStart));
  q = SkipSpace(q, end);
  if (q == end) return TStep::More;
  if (*q != '>') Fail(q, "not well-formed (invalid token)");
  if (openLengths_.empty() ||
      std::string_view(openNames_).substr(openNames_.size() - openLengths_.back()) != qname)
    Fail(p, "mismatched tag");
  openNames_.resize(openNames_.size() - openLengths_.back());
  openLengths_.pop_back();
  p = q + 1;
  handler_.End(LocalPart(qname));
  return TStep::Done;
}

TXmlScanner::TStep TXmlScanner::Special(const char*& p, const char* end) {
  const std::string_view rest(p, static_cast<size_t>(end - p));
  // Whether rest starts with the token, or may once more input comes.
  auto opens = [&](std::string_view token) {
    return rest.substr(0, token.size()) == token.substr(0, std::min(token.size(), rest.size()));
  };
  auto complete = [&](std::string_view token) { return rest.size() >= token.size(); };
  if (p[1] == '?') {
    // A processing instruction: skipped, but never a second declaration.
    bool bad = false;
    const char* q = ReadName(p + 2, end, bad);
    if (!q) return TStep::More;
    if (bad) Fail(q, "not well-formed (invalid token)");
    if (EqualsNoCase(std::string_view(p + 2, static_cast<size_t>(q - p - 2)), "xml"))
      Fail(p, "XML or text declaration not at start of entity");
    if (!IsSpace(*q) && *q != '?') Fail(q, "not well-formed (invalid token)");
    const size_t close = rest.find("?>", static_cast<size_t>(q - p));
    if (close == std::string_view::npos) return TStep::More;
    p += close + 2;
    return TStep::Done;
  }
  if (opens("<!--")) {
    if (!complete("<!--")) return TStep::More;
    // A comment: skipped; "--" may only end it.
    const size_t dashes = rest.find("--", 4);
    if (dashes == std::string_view::npos || dashes + 2 >= rest.size()) return TStep::More;
    if (rest[dashes + 2] != '>') Fail(p + dashes, "not well-formed (invalid token)");
    p += dashes + 3;
    return TStep::Done;
  }
  if (opens("<![CDATA[")) {
    if (!complete("<![CDATA[")) return TStep::More;
    if (openLengths_.empty()) Fail(p, "not well-formed (invalid token)");
    const size_t close = rest.find("]]>", 9);
    if (close == std::string_view::npos) return TStep::More;
    // The section's characters as they stand, line ends made LF.
    text_.clear();
    for (const char* q = p + 9; q < p + close;) {
      if (*q == '\r') {
        text_ += '\n';
        q += q + 1 < p + close && q[1] == '\n' ? 2 : 1;
        continue;
      }
      const int length = CharLength(q, p + close);
      if (length <= 0) Fail(q, "not well-formed (invalid token)");
      text_.append(q, q + length);
      q += length;
    }
    p += close + 3;
    if (!text_.empty()) handler_.Text(text_);
    return TStep::Done;
  }
  if (opens("<!DOCTYPE")) {
    if (!complete("<!DOCTYPE")) return TStep::More;
    Fail(p, "document type declaration", true);
  }
  Fail(p, "not well-formed (invalid token)");
}

int TXmlScanner::Reference(const char*& p, const char* end, bool final, char (&out)[4]) {
  const char* semi = static_cast<const char*>(
      std::memchr(p, ';', std::min<size_t>(static_cast<size_t>(end - p), MaxReference)));
  if (!semi) {
    if (end - p < static_cast<ptrdiff_t>(MaxReference) && !final) return 0;
    Fail(p, "not well-formed (invalid token)");
  }
  const std::string_view name(p + 1, static_cast<size_t>(semi - p - 1));
  int length = 1;
  if (name == "lt") {
    out[0] = '<';
  } else if (name == "gt") {
    out[0] = '>';
  } else if (name == "amp") {
    out[0] = '&';
  } else if (name == "quot") {
    out[0] = '"';
  } else if (name == "apos") {
    out[0] = '\'';
  } else if (name.starts_with('#')) {
    const bool hex = name.size() > 1 && name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    char32_t v = 0;
    bool ok = !digits.empty();
    for (size_t i = 0; ok && i < digits.size(); ++i) {
      const char d = digits[i], lower = static_cast<char>(d | 0x20);
      int value = -1;
      if (d >= '0' && d <= '9')
        value = d - '0';
      else if (hex && lower >= 'a' && lower <= 'f')
        value = lower - 'a' + 10;
      v = v * (hex ? 16 : 10) + static_cast<char32_t>(value);
      ok = value >= 0 && v <= 0x10FFFF;
    }
    if (!ok || !IsXmlChar(v)) Fail(p, "reference to invalid character number");
    length = EncodeUtf8(v, out);
  } else {
    // No document type declaration is read, so no other entity exists.
    Fail(p, "undefined entity");
  }
  p = semi + 1;
  return length;
}

bool TXmlScanner::Text(const char*& p, const char* end, bool final) {
  if (openLengths_.empty()) {
    // Outside the root only white space.
    while (p < end && IsSpace(*p)) ++p;
    if (p < end && *p != '<')
      Fail(p, seenRoot_ ? "junk after document element" : "not well-formed (invalid token)");
    return true;
  }
  const char* start = p;
  // Plain runs are handed out as they stand; once a reference or a CR needs
  // changing, the text is built in text_.
  bool decoding = false;
  const char* stop = nullptr;  // where the input ran out inside a construct
  while (p < end) {
    const char* run = p;
    while (p < end && PlainText[static_cast<unsigned char>(*p)]) ++p;
    if (decoding) text_.append(run, p);
    if (p == end) break;
    const char c = *p;
    if (c == '<') break;
    if (c == ']') {
      if (end - p < 3) {
        if (!final) {
          stop = p;
          break;
        }
      } else if (p[1] == ']' && p[2] == '>') {
        Fail(p, "not well-formed (invalid token)");
      }
      if (decoding) text_ += ']';
      ++p;
      continue;
    }
    if (c == '&' || c == '\r') {
      if (!decoding) {
        text_.assign(start, p);
        decoding = true;
      }
      if (c == '\r') {
        if (p + 1 == end && !final) {
          stop = p;
          break;
        }
        text_ += '\n';
        p += p + 1 < end && p[1] == '\n' ? 2 : 1;
        continue;
      }
      char decoded[4];
      const int length = Reference(p, end, final, decoded);
      if (length == 0) {
        stop = p;
        break;
      }
      text_.append(decoded, static_cast<size_t>(length));
      continue;
    }
    const int length = CharLength(p, end);
    if (length < 0) {
      if (final) Fail(p, "not well-formed (invalid token)");
      stop = p;
      break;
    }
    if (length == 0) Fail(p, "not well-formed (invalid token)");
    if (decoding) text_.append(p, p + length);
    p += length;
  }
  if (decoding) {
    if (!text_.empty()) handler_.Text(text_);
  } else if (p > start) {
    handler_.Text(std::string_view(start, static_cast<size_t>(p - start)));
  }
  return !stop;
}

}  // namespace xlsx
