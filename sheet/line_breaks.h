// A cell text's line breaks as the grid holds them (CR LF) and as a sheet
// cell holds them (LF). Either form is made from any mix of CR LF, lone LF
// and lone CR.
#pragma once

#include <algorithm>
#include <string>

namespace sheet {

// Every line break made CR LF.
inline void MakeCrLf(std::u16string& text) {
  if (std::none_of(text.begin(), text.end(),
                   [](char16_t c) { return c <= u'\r' && (c == u'\r' || c == u'\n'); }))
    return;
  std::u16string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u"\r\n";
    } else {
      out += text[i];
    }
  }
  text = std::move(out);
}

// Every CR LF and every other CR made LF.
inline void MakeLf(std::u16string& text) {
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      text[out++] = u'\n';
    } else {
      text[out++] = text[i];
    }
  }
  text.resize(out);
}

}  // namespace sheet
