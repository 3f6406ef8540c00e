// A command bar panel's text split into what the bar draws: pieces of literal
// text and pictures of the image list. The only markup understood is the
// image tag <img src="idx:N">; everything else, other tags included, is text.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

namespace app {

struct TPanelRun {
  int ImageIndex = -1;  // a picture of the image list, or -1 for text
  QString Text;         // the literal text when ImageIndex is -1
  bool operator==(const TPanelRun&) const = default;
};

std::vector<TPanelRun> ParsePanelText(std::u16string_view text);

// The first picture the text shows, or -1.
int FirstImageIndex(const std::vector<TPanelRun>& runs);

}  // namespace app
