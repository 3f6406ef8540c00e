// Imports a package made of arbitrary parts into a grid: the input is split
// at "\n@@\n" into the first sheet, the shared strings, the styles and the
// sheet's drawing, packed into a zip beside a fixed workbook part; an input
// starting with a zip signature is read as the package itself. A damaged
// package may be refused with an error, never read out of bounds, allocate
// without limit, hang or leave a grid that breaks its own rules.
#include <zip.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/imported_grid.h"
#include "xlsx/grid_xlsx_import.h"

namespace {

constexpr std::string_view Workbook =
    R"(<workbook xmlns:r="r"><sheets><sheet name="a" sheetId="1" r:id="s"/></sheets></workbook>)";
constexpr std::string_view WorkbookRels =
    R"(<Relationships><Relationship Id="s" Type="x/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="t" Type="x/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="u" Type="x/styles" Target="styles.xml"/></Relationships>)";
constexpr std::string_view SheetRels =
    R"(<Relationships><Relationship Id="d" Type="x/drawing" Target="../drawings/drawing1.xml"/></Relationships>)";
constexpr std::string_view DrawingRels =
    R"(<Relationships><Relationship Id="i" Type="x/image" Target="../media/image1.png"/></Relationships>)";
constexpr uint8_t Png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                           'I',  'H', 'D', 'R', 0,    0,    0,    2,    0, 0, 0, 2};

std::vector<uint8_t> Zip(const std::vector<std::pair<const char*, std::string_view>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, text] : parts)
    zip_file_add(archive, name, zip_source_buffer(archive, text.data(), text.size(), 0), 0);
  zip_close(archive);
  std::vector<uint8_t> bytes;
  zip_stat_t stat;
  if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
    bytes.resize(stat.size);
    bytes.resize(static_cast<size_t>(std::max<zip_int64_t>(zip_source_read(buffer, bytes.data(), stat.size), 0)));
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> package;
  if (input.starts_with("PK\x03\x04")) {
    package.assign(data, data + size);
  } else {
    std::string_view pieces[4];
    std::string_view rest = input;
    for (std::string_view& piece : pieces) {
      const size_t at = rest.find("\n@@\n");
      piece = rest.substr(0, at);
      rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 4);
    }
    package = Zip({{"xl/workbook.xml", Workbook},
                   {"xl/_rels/workbook.xml.rels", WorkbookRels},
                   {"xl/worksheets/sheet1.xml", pieces[0]},
                   {"xl/sharedStrings.xml", pieces[1]},
                   {"xl/styles.xml", pieces[2]},
                   {"xl/worksheets/_rels/sheet1.xml.rels", SheetRels},
                   {"xl/drawings/drawing1.xml", pieces[3]},
                   {"xl/drawings/_rels/drawing1.xml.rels", DrawingRels},
                   {"xl/media/image1.png", std::string_view(reinterpret_cast<const char*>(Png), sizeof Png)}});
  }
  ImportAndCheckGrid([&](core::Grid& grid) { xlsx::XlsxImportBytes(grid, package); });
  return 0;
}
