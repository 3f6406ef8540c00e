#include "text/delimited_writer.h"

namespace text {

void SaveToCSV(const core::Grid& grid, const std::string& fileName, bool unicode) {}
std::string EncodeCSV(const core::Grid& grid, bool unicode) { return {}; }

}  // namespace text
