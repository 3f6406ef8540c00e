#include "text/delimited_reader.h"

namespace text {

void LoadFromCSV(core::Grid& grid, const std::string& fileName, int maxRows) {}
void LoadFromCSVStream(core::Grid& grid, std::istream& stream, int maxRows) {}
void LoadFromCSVStream(core::Grid& grid, std::string bytes, int maxRows) {}

}  // namespace text
