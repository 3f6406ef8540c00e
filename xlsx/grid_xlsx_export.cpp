#include "xlsx/grid_xlsx_export.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "core/error.h"
#include "core/safe_file.h"
#include "core/utf8.h"
#include "sheet/grid_sheet_export.h"
#include "sheet/picture_dimensions.h"
#include "xls/typed_text/typed_text.h"
#include "xlsx/sheet_into_package.h"
#include "xlsx/xlsx_sheet_source.h"

namespace xlsx {

namespace {

// A file of the system's temporary folder, removed when this goes.
class TTemporaryFile {
 public:
  TTemporaryFile() {
    std::string name = (std::filesystem::temp_directory_path() / "varnel-xlsx-XXXXXX").string();
    const int fd = mkstemp(name.data());
    if (fd < 0) throw core::EVarnelError("Cannot make a temporary file for the workbook");
    close(fd);
    path_ = name;
  }
  ~TTemporaryFile() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The cell formats of the workbook: one per number format code and wrap.
class TFormats {
 public:
  explicit TFormats(lxw_workbook* book) : book_(book) {}
  lxw_format* Get(const std::u16string& code, bool wrap) {
    auto [it, added] = formats_.try_emplace({code, wrap}, nullptr);
    if (added) {
      lxw_format* format = workbook_add_format(book_);
      format_set_align(format, LXW_ALIGN_LEFT);
      if (!code.empty()) format_set_num_format(format, core::ToUtf8(code).c_str());
      if (wrap) format_set_text_wrap(format);
      it->second = format;
    }
    return it->second;
  }

 private:
  lxw_workbook* book_;
  std::map<std::pair<std::u16string, bool>, lxw_format*> formats_;
};

// Whether the target is a zip file to save into: a regular file under its own
// name that starts with a zip signature. A damaged package is then refused by
// the reading rather than replaced. A FIFO, a device or a descriptor is never
// read first, which could wait for ever: it receives a new workbook.
bool ExistingPackage(const std::string& fileName) {
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      core::DescriptorNamed(fileName) >= 0)
    return false;
  char head[4] = {};
  std::ifstream(fileName, std::ios::binary).read(head, sizeof head);
  return std::string_view(head, sizeof head) == std::string_view("PK\x03\x04", 4);
}

void Check(lxw_error error, int row, int col) {
  if (error != LXW_NO_ERROR)
    throw core::EVarnelError("The cell at row " + std::to_string(row) + ", column " +
                             std::to_string(col) + " cannot be saved: " + lxw_strerror(error));
}

// The picture of a grid cell over its cell or merged area, stretched to the
// size the grid shows it at. False for a picture the library cannot write:
// a metafile, whose size it cannot read either.
bool WritePicture(lxw_worksheet* sheet, const core::TCellObject& object, int row, int col) {
  const std::optional<sheet::TPictureDimensions> size =
      sheet::ReadPictureDimensions(object.PictureFormat, object.PictureData);
  if (!size || size->Width < 1 || size->Height < 1) return false;
  lxw_image_options options = {};
  if (object.PictureWidth > 0) options.x_scale = double(object.PictureWidth) / size->Width;
  if (object.PictureHeight > 0) options.y_scale = double(object.PictureHeight) / size->Height;
  worksheet_insert_image_buffer_opt(sheet, static_cast<lxw_row_t>(row - 1),
                                    static_cast<lxw_col_t>(col - 1), object.PictureData.data(),
                                    object.PictureData.size(), &options);
  return true;
}

// Writes the grid into the new workbook; false when a picture was left out.
bool WriteGrid(lxw_workbook* book, const core::Grid& grid) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
  if (grid.PrintOrientation == core::TPrintOrientation::Landscape)
    worksheet_set_landscape(sheet);
  TFormats formats(book);
  for (int c = 1; c < grid.ColCount(); ++c)
    worksheet_set_column_pixels(sheet, static_cast<lxw_col_t>(c - 1), static_cast<lxw_col_t>(c - 1),
                                std::max(grid.ColWidth(c) - core::Grid::XYOffsetX, 0), nullptr);
  // Row heights go in row by row beside the cells.
  int sized = 0;
  auto sizeRowsThrough = [&](int last) {
    for (; sized < last; ++sized)
      worksheet_set_row_pixels(sheet, static_cast<lxw_row_t>(sized),
                               std::max(grid.RowHeight(sized + 1) - core::Grid::XYOffsetY, 0),
                               nullptr);
  };
  bool allPictures = true;
  sheet::ForEachExportCell(grid, [&](const sheet::TExportCell& cell) {
    const int r = cell.Row, c = cell.Col;
    sizeRowsThrough(r);
    const xls::TTypedText& typed = cell.Typed;
    lxw_format* format = formats.Get(
        cell.Formula ? std::u16string() : typed.Format.value_or(std::u16string()), cell.Wrap);
    const lxw_row_t row = static_cast<lxw_row_t>(r - 1);
    const lxw_col_t col = static_cast<lxw_col_t>(c - 1);
    if (cell.Merged())
      Check(worksheet_merge_range(sheet, row, col, static_cast<lxw_row_t>(cell.Area.Bottom - 1),
                                  static_cast<lxw_col_t>(cell.Area.Right - 1), "", format),
            r, c);
    if (cell.Text.empty()) {
      // Nothing to write; a merged area's base is already there.
    } else if (cell.Formula) {
      // The stored result is the formula's own text, which a reader that
      // does not calculate shows, as the grid did; Excel calculates the
      // workbook when it opens it.
      const std::string formula = core::ToUtf8(cell.Text);
      Check(worksheet_write_formula_str(sheet, row, col, formula.c_str(), format, formula.c_str()),
            r, c);
    } else if (typed.Kind == xls::TTypedText::TKind::Number ||
               typed.Kind == xls::TTypedText::TKind::DateTime) {
      Check(worksheet_write_number(sheet, row, col, typed.Number, format), r, c);
    } else if (typed.Kind == xls::TTypedText::TKind::Boolean) {
      Check(worksheet_write_boolean(sheet, row, col, typed.Boolean, format), r, c);
    } else {
      Check(worksheet_write_string(sheet, row, col, core::ToUtf8(cell.Text).c_str(), format), r, c);
    }
    if (cell.Object && !cell.Object->PictureData.empty())
      allPictures = WritePicture(sheet, *cell.Object, r, c) && allPictures;
  });
  sizeRowsThrough(grid.RowCount() - 1);
  return allPictures;
}

}  // namespace

void XlsxExport(const core::Grid& grid, const std::string& fileName) {
  const int dataCols = grid.ColCount() - core::Grid::FixedCols;
  const int dataRows = grid.RowCount() - core::Grid::FixedRows;
  if (dataCols > MaxCols)
    throw core::EVarnelError("The grid has " + std::to_string(dataCols) +
                             " columns; an .xlsx sheet holds at most 16384 columns");
  if (dataRows > MaxRows)
    throw core::EVarnelError("The grid has " + std::to_string(dataRows) +
                             " rows; an .xlsx sheet holds at most 1048576 rows");
  if (ExistingPackage(fileName)) {
    SaveIntoPackage(grid, fileName, fileName);
    return;
  }

  // The library writes a file of its own; the safe file then takes its bytes.
  TTemporaryFile temporary;
  lxw_workbook_options options = {};
  const std::string folder = std::filesystem::temp_directory_path().string();
  options.tmpdir = const_cast<char*>(folder.c_str());
  lxw_workbook* book = workbook_new_opt(temporary.Path().c_str(), &options);
  if (!book) throw core::EVarnelError("Cannot make a new workbook");
  bool allPictures = false;
  try {
    allPictures = WriteGrid(book, grid);
  } catch (...) {
    workbook_close(book);
    throw;
  }
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR)
    throw core::EVarnelError("The workbook cannot be written: " + std::string(lxw_strerror(closed)));
  if (!allPictures) {
    // The package writer keeps every picture's bytes, metafiles too: the
    // grid goes again into the first sheet of the workbook just made.
    SaveIntoPackage(grid, temporary.Path(), fileName);
    return;
  }
  std::ifstream in(temporary.Path(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  core::TSafeFile out(fileName);
  out.Write(bytes);
  out.Commit();
}

}  // namespace xlsx
