#include "reading/analyser.h"

#include <mecab.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "core/utf8.h"
#include "reading/characters.h"

namespace reading {
namespace {

// UTF-16 units of the UTF-8 bytes: one per sequence, two for four bytes.
size_t Utf16Units(std::string_view bytes) {
  size_t units = 0;
  for (const char b : bytes) {
    const unsigned char c = static_cast<unsigned char>(b);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The reading field of an IPADIC feature (the eighth); empty when the word
// has none ("*", or a word the dictionary does not know).
std::string_view ReadingField(const char* feature) {
  std::string_view rest(feature);
  for (int field = 0; field < 7; ++field) {
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
  rest = rest.substr(0, rest.find(','));
  return rest == "*" ? std::string_view() : rest;
}

void AppendFromUtf8(std::string_view bytes, std::u16string& out) {
  const size_t at = out.size();
  out.resize(at + bytes.size());  // never more units than bytes
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data() + at),
                       static_cast<int32_t>(bytes.size()), &length, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? at + length : at);
}

// Turns the katakana of out from `from` on into hiragana.
void MakeHiragana(std::u16string& out, size_t from) {
  for (size_t k = from; k < out.size(); ++k)
    if (out[k] >= 0x30A1 && out[k] <= 0x30F6) out[k] -= 0x60;
}

}  // namespace

TAnalyser::TAnalyser(const std::string& dictionary) {
  // No resource file: the dictionary folder alone says what to load.
  const std::string arguments = "-r /dev/null -d " + dictionary;
  model_ = MeCab::createModel(arguments.c_str());
  if (model_) tagger_ = model_->createTagger();
  if (!tagger_) {
    const char* why = MeCab::getLastError();
    delete model_;
    throw EReadingUnavailable("The reading dictionary (MeCab, IPADIC) could not be loaded from " +
                              dictionary + (why && *why ? std::string(": ") + why : ""));
  }
}

TAnalyser::~TAnalyser() {
  delete tagger_;
  delete model_;
}

TAnalyser::TSession::TSession(const TAnalyser& analyser)
    : analyser_(analyser), lattice_(analyser.model_->createLattice()) {}

TAnalyser::TSession::~TSession() {
  delete lattice_;
}

void TAnalyser::TSession::AppendReading(std::u16string_view text, std::u16string& out) {
  if (std::none_of(text.begin(), text.end(), IsKanji)) {
    out += text;
    return;
  }
  sentence_.clear();
  core::AppendUtf8(text, sentence_);
  lattice_->set_sentence(sentence_.data(), sentence_.size());
  if (!analyser_.tagger_->parse(lattice_)) {
    out += text;
    return;
  }
  // Walks the words beside the text: what lies between them (spaces) and
  // every word without kanji or without a reading is copied from the text.
  size_t byte = 0, unit = 0;
  auto copy = [&](size_t bytes) {
    const size_t units = Utf16Units(std::string_view(sentence_).substr(byte, bytes));
    out += text.substr(unit, units);
    byte += bytes;
    unit += units;
  };
  for (const MeCab::Node* node = lattice_->bos_node(); node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    const size_t start = static_cast<size_t>(node->surface - sentence_.data());
    if (start < byte || start + node->length > sentence_.size()) break;
    copy(start - byte);
    const std::string_view reading = ReadingField(node->feature);
    const std::string_view surface(node->surface, node->length);
    const size_t units = Utf16Units(surface);
    const std::u16string_view word = text.substr(unit, units);
    if (reading.empty() || std::none_of(word.begin(), word.end(), IsKanji)) {
      copy(node->length);
      continue;
    }
    const size_t at = out.size();
    AppendFromUtf8(reading, out);
    MakeHiragana(out, at);
    byte += node->length;
    unit += units;
  }
  copy(sentence_.size() - byte);
}

std::u16string TAnalyser::Reading(std::u16string_view text) const {
  TSession session(*this);
  std::u16string out;
  session.AppendReading(text, out);
  return out;
}

}  // namespace reading
