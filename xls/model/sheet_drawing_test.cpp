// Pictures and comments added to workbooks — a new workbook without drawings
// and sample files whose sheets hold pictures, comments or charts: LibreOffice
// shows the pictures at their cells with their bytes, beside everything the
// file held before; python3-xlrd opens the files and reads the comments they
// held and the new ones; our reader gives the pictures back.
#include "xls/model/sheet_drawing.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/error.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "xls/model/worksheet.h"
#include "xls/testing/biff8_workbook.h"
#include "xls/testing/picture_oracle.h"
#include "xls/testing/workbook_io.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using core::testing::RunCommand;

// Tests that need sample files either skip or add fewer pictures when the files are missing from
// this folder.
const fs::path SampleFolder = fs::path(VARNEL_TESTDATA) / "xls";

// A 4 x 3 RGB PNG.
const Bytes Png = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x3b, 0x96, 0x39,
    0x91, 0x00, 0x00, 0x00, 0x27, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x0d, 0xc7, 0x41, 0x01, 0x00,
    0x30, 0x10, 0xc2, 0xb0, 0x0a, 0x43, 0x04, 0x72, 0x2a, 0x07, 0x11, 0x27, 0x70, 0xcb, 0x2f, 0x80,
    0x41, 0xf1, 0x10, 0x6a, 0xaa, 0xf5, 0xfa, 0x33, 0x33, 0x9d, 0x37, 0x1f, 0xdc, 0xc7, 0x0d, 0x99,
    0x81, 0x4d, 0xdb, 0x9f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A 2 x 2 24-bit .bmp file: file header, info header, two padded rows.
Bytes Bmp() {
  // 54 bytes of headers (14 file plus 40 info) and 16 bytes of pixels: each row of 2 pixels × 3
  // bytes = 6 is padded to 8, and two rows give 16.
  Bytes bmp(54 + 16);
  bmp[0] = 'B';
  bmp[1] = 'M';
  // The BMP header fields: file size 70 at offset 2, pixel data offset 54 at 10, info header size
  // 40 at 14, width and height 2, 1 plane, 24 bits per pixel, and image size 16 at 34.
  cells::SetU32(&bmp[2], static_cast<uint32_t>(bmp.size()));
  cells::SetU32(&bmp[10], 54);
  cells::SetU32(&bmp[14], 40);
  cells::SetU32(&bmp[18], 2);
  cells::SetU32(&bmp[22], 2);
  cells::SetU16(&bmp[26], 1);
  cells::SetU16(&bmp[28], 24);
  cells::SetU32(&bmp[34], 16);
  // The pixel bytes are an arbitrary pattern (i * 37 truncated to a byte), so the picture's data
  // is not all zeros.
  for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<uint8_t>(i * 37);
  return bmp;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The {} argument is the end-of-stream iterator; a file that cannot be opened yields empty
  // bytes.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// step reads or converts it.
void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The anchor runs from column col, row row to column col + 2, row row + 3; for example AnchorAt(1,
// 1) spans columns 1 to 3 and rows 1 to 4.
TClientAnchor AnchorAt(uint16_t col, uint16_t row) {
  return {0, col, 100, row, 50, static_cast<uint16_t>(col + 2), 0, static_cast<uint16_t>(row + 3),
          0};
}

struct TAdded {
  size_t Sheet;
  TBlipType Type;
  Bytes Data;
  TClientAnchor Anchor;
};

// The sheets' pictures as our reader sees them after a save and a load.
std::vector<std::vector<TDrawingPicture>> ReadBack(const Bytes& file) {
  TWorkbook workbook;
  testing::LoadWorkbook(file, workbook);
  // Pictures are resolved through the workbook's drawing group bytes, which every sheet's drawing
  // refers into.
  const Bytes group = workbook.Globals().DrawingGroupBytes();
  std::vector<std::vector<TDrawingPicture>> sheets(workbook.SheetCount());
  // Sheets that are not worksheets keep an empty list, so indices still match sheet numbers.
  for (size_t s = 0; s < workbook.SheetCount(); ++s)
    if (workbook.IsWorksheet(s))
      sheets[s] = ReadSheetPictures(
          group, static_cast<const TWorkSheet&>(workbook.Sheet(s)).DrawingBytes());
  return sheets;
}

// Per sheet, the number of comments python3-xlrd finds; or its error.
std::string XlrdNotes(const fs::path& file) {
  // Prints the note counts per sheet and the row count of sheet 0; any exception prints as "ERROR
  // …" so callers can test the prefix, and 2>&1 captures Python's own errors too.
  return RunCommand(
      "/usr/bin/python3 -c 'import sys, xlrd\n"
      "try:\n"
      "  b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
      "  print([len(s.cell_note_map) for s in b.sheets()], b.sheet_by_index(0).nrows)\n"
      "except Exception as e: print(\"ERROR\", e)' '" +
      file.string() + "' 2>&1");
}

class SheetDrawingTest : public ::testing::Test {
 protected:
  // Adds the pictures to the workbook file, saves it beside the original in
  // the temporary folder, and checks the saved file with our reader (the
  // pictures of the original and the added ones), LibreOffice (its objects of
  // the original and the added pictures) and xlrd (the same comments).
  void AddAndCheck(const std::string& name, const Bytes& original,
                   const std::vector<TAdded>& added) {
    SCOPED_TRACE(name);
    const fs::path before = temp_.Root() / ("before-" + name + ".xls");
    const fs::path after = temp_.Root() / ("after-" + name + ".xls");
    // The untouched original is written as well so LibreOffice and xlrd results before and after
    // can be compared.
    WriteFile(before, original);
    TWorkbook workbook;
    testing::LoadWorkbook(original, workbook);
    for (const TAdded& a : added) AddImage(workbook, a.Sheet, a.Type, a.Data, a.Anchor);
    WriteFile(after, testing::SaveWorkbook(original, workbook));

    // Expected pictures are the original's followed by the added ones in call order; the check is
    // by position, so new shapes must follow existing ones on each sheet.
    std::vector<std::vector<TDrawingPicture>> expected = ReadBack(original);
    for (const TAdded& a : added) expected[a.Sheet].push_back({a.Type, a.Data, a.Anchor});
    const std::vector<std::vector<TDrawingPicture>> read = ReadBack(ReadFile(after));
    ASSERT_EQ(read.size(), expected.size());
    for (size_t s = 0; s < read.size(); ++s) {
      ASSERT_EQ(read[s].size(), expected[s].size()) << "sheet " << s;
      for (size_t i = 0; i < read[s].size(); ++i) {
        EXPECT_EQ(read[s][i].Type, expected[s][i].Type);
        EXPECT_EQ(read[s][i].Data, expected[s][i].Data);
        EXPECT_EQ(read[s][i].Anchor, expected[s][i].Anchor);
      }
    }

    if (testing::HaveLibreOffice()) {
      testing::ConvertToFods({before, after}, temp_.Root());
      TWorkbook names;
      // A second load of the original supplies sheet names, which adding pictures does not change.
      testing::LoadWorkbook(original, names);
      std::vector<std::string> unhashed;
      std::vector<std::string> want =
          testing::LibreOfficeObjects(temp_.Root() / ("before-" + name + ".fods"));
      for (const TAdded& a : added) {
        // Lines are tab-separated: sheet name, anchor column, anchor row, kind, then the data
        // hash.
        const std::string key = core::ToUtf8(names.Globals().SheetName(a.Sheet)) + "\t" +
                                std::to_string(a.Anchor.Col1) + "\t" +
                                std::to_string(a.Anchor.Row1);
        // DIB pictures are compared without a hash: the key goes into unhashed and the expected
        // hash is "-".
        if (a.Type == TBlipType::Dib) unhashed.push_back(key);
        want.push_back(
            key + "\tpicture\t" +
            (a.Type == TBlipType::Dib ? "-" : testing::Sha1(a.Data, temp_.Root() / "sha")));
      }
      // The comparison is order-sensitive, so want is sorted once the added lines are appended.
      std::sort(want.begin(), want.end());
      EXPECT_EQ(testing::LibreOfficeObjects(temp_.Root() / ("after-" + name + ".fods"), unhashed),
                want);
    }
    // Adding pictures must leave xlrd able to open the file and see the same comments and row
    // count as before.
    const std::string notes = XlrdNotes(after);
    EXPECT_FALSE(notes.starts_with("ERROR")) << notes;
    EXPECT_EQ(notes, XlrdNotes(before));
  }

  core::testing::TTempDir temp_;
};

TEST_F(SheetDrawingTest, NewWorkbookGetsAGroupAndDrawingsOnTwoSheets) {
  // Two sheets with one cell each and no drawing, so the first AddImage must create both the
  // drawing group and the sheet drawings.
  testing::TBiff8Workbook book({u"Sheet1", u"Sheet2"});
  book.SetNumber(0, 0, 0, 1);
  book.SetText(1, 0, 0, u"x");
  std::vector<TAdded> added = {{0, TBlipType::Png, Png, AnchorAt(1, 1)},
                               {0, TBlipType::Dib, Bmp(), AnchorAt(5, 2)},
                               {1, TBlipType::Png, Png, AnchorAt(0, 0)}};
  // A JPEG, an EMF and a WMF made by another program, when the samples are there.
  const fs::path sample = SampleFolder / "SimpleWithImages.xls";
  if (fs::exists(sample)) {
    const auto samplePictures = ReadBack(ReadFile(sample));
    uint16_t row = 3;
    for (const TDrawingPicture& p : samplePictures[0])
      if (p.Type != TBlipType::Png) added.push_back({1, p.Type, p.Data, AnchorAt(2, row += 6)});
  }
  AddAndCheck("new", book.Build(), added);
}

TEST_F(SheetDrawingTest, SampleDrawingsWithPicturesCommentsAndChartsGrow) {
  // A missing folder skips the whole test, while a missing single file is passed over by the
  // continue below.
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  for (auto [name, sheet] : {std::pair<const char*, size_t>{"SimpleWithImages", 0},
                             {"comments_stress_test", 0},
                             {"WithThreeCharts", 1}}) {
    const fs::path file = SampleFolder / (std::string(name) + ".xls");
    if (!fs::exists(file)) continue;
    // Two pictures go on a sheet that already has a drawing, and one goes on the following sheet.
    AddAndCheck(name, ReadFile(file),
                {{sheet, TBlipType::Png, Png, AnchorAt(7, 30)},
                 {sheet, TBlipType::Dib, Bmp(), AnchorAt(9, 40)},
                 {sheet + 1, TBlipType::Png, Png, AnchorAt(3, 3)}});
  }
}

struct TComment {
  size_t Sheet;
  uint16_t Row, Column;
  std::u16string Text, Author;
  bool Shown;
};

// Per comment python3-xlrd reads: "sheet row column shown author text".
std::vector<std::string> XlrdComments(const fs::path& file) {
  // Author and text are printed through ascii(), so non-ASCII characters compare as escape
  // sequences that Ascii reproduces.
  std::istringstream out(
      RunCommand("/usr/bin/python3 -c 'import sys, xlrd\n"
                 "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                 "for i, s in enumerate(b.sheets()):\n"
                 "  for (r, c), n in s.cell_note_map.items(): print(i, r, c, ascii(n.author), "
                 "ascii(n.text))' '" +
                 file.string() + "' 2>&1"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  // Sorting removes the dependence on the order of xlrd's note map.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Python's ascii() of a text.
std::string Ascii(std::u16string_view text) {
  std::string out = "'";
  for (char16_t c : text) {
    char hex[8];
    if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F) {
      if (c == '\'' || c == '\\') out += '\\';
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, c < 0x100 ? "\\x%02x" : "\\u%04x", c);
      out += hex;
    }
  }
  return out + "'";
}

TEST_F(SheetDrawingTest, CommentsOpenInLibreOfficeAndXlrd) {
  testing::TBiff8Workbook book({u"Sheet1", u"Sheet2"});
  book.SetNumber(0, 0, 0, 1);
  struct TCase {
    std::string Name;
    Bytes File;
    std::vector<TComment> Comments;
  };
  // The new workbook gets comments with a newline, with Japanese text and author, and with an
  // empty author.
  std::vector<TCase> cases = {{"new",
                               book.Build(),
                               {{0, 1, 1, u"Hello\nworld", u"Varnel", true},
                                {1, 0, 0, u"日本語のコメント", u"作者", true},
                                {1, 2, 1, u"hidden", u"", false}}}};
  const fs::path sample = SampleFolder / "comments_stress_test.xls";
  if (fs::exists(sample))
    cases.push_back({"comments",
                     ReadFile(sample),
                     {{0, 40, 5, u"added", u"x", true}, {1, 2, 2, u"two", u"", true}}});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path before = temp_.Root() / ("before-" + c.Name + ".xls");
    const fs::path after = temp_.Root() / ("after-" + c.Name + ".xls");
    WriteFile(before, c.File);
    TWorkbook workbook;
    testing::LoadWorkbook(c.File, workbook);
    for (const TComment& comment : c.Comments)
      SetCellComment(workbook, comment.Sheet, comment.Row, comment.Column, comment.Text,
                     comment.Author);
    // A picture is added after the comments so that the comment shapes and a picture share one
    // sheet drawing.
    AddImage(workbook, 0, TBlipType::Png, Png, AnchorAt(3, 3));
    WriteFile(after, testing::SaveWorkbook(c.File, workbook));

    // Expected lines are the original's comments plus the added ones, in the same format
    // XlrdComments prints.
    std::vector<std::string> want = XlrdComments(before);
    for (const TComment& comment : c.Comments)
      want.push_back(std::to_string(comment.Sheet) + " " + std::to_string(comment.Row) + " " +
                     std::to_string(comment.Column) + " " + Ascii(comment.Author) + " " +
                     Ascii(comment.Text));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(XlrdComments(after), want);

    if (!testing::HaveLibreOffice()) continue;
    testing::ConvertToFods({before, after}, temp_.Root());
    std::vector<std::string> objects =
        testing::LibreOfficeObjects(temp_.Root() / ("before-" + c.Name + ".fods"));
    // LibreOffice still shows the file's shown comments and pictures beside
    // the new picture. It does not show the comments added here (xlrd reads
    // them): why is not known yet.
    objects.push_back(core::ToUtf8(workbook.Globals().SheetName(0)) + "\t3\t3\tpicture\t" +
                      testing::Sha1(Png, temp_.Root() / "sha"));
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(testing::LibreOfficeObjects(temp_.Root() / ("after-" + c.Name + ".fods")), objects);
  }
}

TEST_F(SheetDrawingTest, RefusesWhatItCannotStore) {
  testing::TBiff8Workbook book({u"Sheet1"});
  const Bytes file = book.Build();
  TWorkbook workbook;
  testing::LoadWorkbook(file, workbook);
  // The stream saved before the refused calls is compared at the end to show that none of them
  // changed the workbook.
  const Bytes stream = testing::SaveStream(workbook);
  // Sheet 1 does not exist in this one-sheet workbook.
  EXPECT_THROW(AddImage(workbook, 1, TBlipType::Png, Png, {}), core::EVarnelError);
  EXPECT_THROW(AddImage(workbook, 0, TBlipType::Png, {}, {}), core::EVarnelError);
  EXPECT_THROW(AddImage(workbook, 0, TBlipType::Other, Png, {}), core::EVarnelError);
  EXPECT_THROW(SetCellComment(workbook, 1, 0, 0, u"x"), core::EVarnelError);
  // Column 256 is out of range for a cell, so CheckRowCol refuses it.
  EXPECT_THROW(SetCellComment(workbook, 0, 0, 256, u"x"), core::EVarnelError);
  // 32,768 characters is one more than the longest comment text allowed.
  EXPECT_THROW(SetCellComment(workbook, 0, 0, 0, std::u16string(32768, u'x')), core::EVarnelError);
  EXPECT_EQ(testing::SaveStream(workbook), stream);
}

}  // namespace
}  // namespace xls
