// The largest picture a cell may have decoded: at most MaxPictureSide pixels
// on a side and MaxPictureBytes of data. Both guard memory: a decoder handed
// more could allocate gigabytes for a file of a few bytes.
#pragma once

#include <cstddef>

namespace core {

inline constexpr int MaxPictureSide = 16384;
inline constexpr size_t MaxPictureBytes = size_t{256} << 20;

}  // namespace core
