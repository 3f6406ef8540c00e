#include "app/qt/panel_text.h"
#include "app/qt/qt_string.h"

namespace app {
namespace {

constexpr std::u16string_view kTagStart = u"<img src=\"idx:";
constexpr std::u16string_view kTagEnd = u"\">";
// More digits than any image list holds would only risk overflow.
constexpr size_t kMaxDigits = 4;

// The image index of a tag starting at `text`, and the tag's length; -1 when
// `text` does not start with a well-formed tag.
int ParseTag(std::u16string_view text, size_t& length) {
  if (!text.starts_with(kTagStart)) return -1;
  size_t pos = kTagStart.size();
  int index = 0;
  size_t digits = 0;
  while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9' && digits < kMaxDigits) {
    index = index * 10 + (text[pos] - u'0');
    ++pos;
    ++digits;
  }
  if (digits == 0 || !text.substr(pos).starts_with(kTagEnd)) return -1;
  length = pos + kTagEnd.size();
  return index;
}

}  // namespace

std::vector<TPanelRun> ParsePanelText(std::u16string_view text) {
  std::vector<TPanelRun> runs;
  size_t literalStart = 0;
  size_t pos = 0;
  auto flushLiteral = [&](size_t end) {
    if (end > literalStart)
      runs.push_back({-1, ToQString(text.substr(literalStart, end - literalStart))});
  };
  while ((pos = text.find(u'<', pos)) != std::u16string_view::npos) {
    size_t length = 0;
    const int index = ParseTag(text.substr(pos), length);
    if (index < 0) {
      ++pos;
      continue;
    }
    flushLiteral(pos);
    runs.push_back({index, {}});
    pos += length;
    literalStart = pos;
  }
  flushLiteral(text.size());
  return runs;
}

int FirstImageIndex(const std::vector<TPanelRun>& runs) {
  for (const TPanelRun& run : runs)
    if (run.ImageIndex >= 0) return run.ImageIndex;
  return -1;
}

}  // namespace app
