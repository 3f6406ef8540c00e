#include "text/fold.h"

#include <unicode/normalizer2.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace text {
namespace {

char16_t KatakanaAsHiragana(char16_t c) {
  if ((c >= u'ァ' && c <= u'ヶ') || c == u'ヽ' || c == u'ヾ') return c - 0x60;
  return c;
}

// Runs an ICU string function that writes into a buffer, growing it once
// when the first guess was too small. On a failure the input is returned.
template <class TFunction>
std::u16string Convert(std::u16string_view in, TFunction&& convert) {
  std::u16string out(in.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = convert(in, out, status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(length, u'\0');
      continue;
    }
    if (U_FAILURE(status)) break;
    out.resize(length);
    return out;
  }
  return std::u16string(in);
}

}  // namespace

TFold NextFold(TFold fold) {
  switch (fold) {
    case TFold::Exact:
      return TFold::KanaWidth;
    case TFold::KanaWidth:
      return TFold::Reading;
    case TFold::Reading:
      break;
  }
  return TFold::Exact;
}

void AppendKanaWidthFold(std::u16string_view text, std::u16string& out) {
  // ASCII alone, most of an English list, folds to its lower case.
  bool ascii = true;
  for (const char16_t c : text) ascii &= c < 0x80;
  if (ascii) {
    for (const char16_t c : text) out += c >= u'A' && c <= u'Z' ? c + 0x20 : c;
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
  std::u16string normal;
  if (U_SUCCESS(status)) {
    const int32_t done = unorm2_spanQuickCheckYes(nfkc, text.data(),
                                                  static_cast<int32_t>(text.size()), &status);
    // Most texts are already in NFKC; the others are normalized from the
    // first unit that may change on.
    if (U_SUCCESS(status) && done < static_cast<int32_t>(text.size())) {
      normal.assign(text.substr(0, done));
      normal += Convert(text.substr(done), [&](std::u16string_view in, std::u16string& buffer,
                                               UErrorCode& error) {
        return unorm2_normalize(nfkc, in.data(), static_cast<int32_t>(in.size()), buffer.data(),
                                static_cast<int32_t>(buffer.size()), &error);
      });
      text = normal;
    }
  }
  const std::u16string folded =
      Convert(text, [](std::u16string_view in, std::u16string& buffer, UErrorCode& error) {
        return u_strFoldCase(buffer.data(), static_cast<int32_t>(buffer.size()), in.data(),
                             static_cast<int32_t>(in.size()), U_FOLD_CASE_DEFAULT, &error);
      });
  for (const char16_t c : folded) out += KatakanaAsHiragana(c);
}

}  // namespace text
