// The picture formats a cell keeps without decoding them: the metafiles
// (Windows WMF and EMF, Macintosh PICT). Their bytes go through the grid
// unchanged, and the view draws them as far as it can; bitmaps (PNG, JPEG,
// BMP) are decoded.
#pragma once

#include <string_view>

namespace core {

inline bool IsMetafile(std::string_view format) {
  return format == "emf" || format == "wmf" || format == "pict";
}

}  // namespace core
