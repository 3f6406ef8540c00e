// The pictures of sample files made by other programs, read through the
// model's drawing streams, agree with what LibreOffice shows: the same
// number per sheet, anchored at the same cells, with the same bytes.
#include <gtest/gtest.h>

#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "xls/drawing/sheet_pictures.h"
#include "xls/model/worksheet.h"
#include "xls/testing/picture_oracle.h"
#include "xls/testing/workbook_io.h"

namespace xls {
namespace {

namespace fs = std::filesystem;

const fs::path SampleFolder = fs::path(VARNEL_TESTDATA) / "xls";

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SheetPictures, SampleFilesAgreeWithLibreOffice) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  if (!testing::HaveLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
  core::testing::TTempDir temp;
  // Files with pictures (JPEG, PNG, EMF, WMF, Mac PICT, the previews of
  // embedded objects) and files whose drawings hold comments or charts.
  std::vector<fs::path> files;
  for (const char* name :
       {"SimpleWithImages.xls", "SimpleWithImages-mac.xls", "picture.xls",
        "WithEmbeddedObjects.xls", "comments_stress_test.xls", "WithThreeCharts.xls"})
    if (fs::exists(SampleFolder / name)) files.push_back(SampleFolder / name);
  testing::ConvertToFods(files, temp.Root());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    TWorkbook workbook;
    testing::LoadWorkbook(ReadFile(file), workbook);
    const std::vector<uint8_t> group = workbook.Globals().DrawingGroupBytes();
    std::vector<std::string> ours, unhashed;
    for (size_t s = 0; s < workbook.SheetCount(); ++s) {
      if (!workbook.IsWorksheet(s)) continue;
      const auto& sheet = static_cast<const TWorkSheet&>(workbook.Sheet(s));
      const std::string name = core::ToUtf8(workbook.Globals().SheetName(s));
      for (const TDrawingPicture& picture : ReadSheetPictures(group, sheet.DrawingBytes())) {
        const std::string key = name + "\t" + std::to_string(picture.Anchor.Col1) + "\t" +
                                std::to_string(picture.Anchor.Row1);
        const bool converted = picture.Type == TBlipType::Pict || picture.Type == TBlipType::Dib;
        if (converted) unhashed.push_back(key);
        ours.push_back(key + "\tpicture\t" +
                       (converted ? "-" : testing::Sha1(picture.Data, temp.Root() / "picture")));
      }
    }
    std::sort(ours.begin(), ours.end());
    std::vector<std::string> theirs =
        testing::LibreOfficeObjects(temp.Root() / (file.stem().string() + ".fods"), unhashed);
    std::erase_if(theirs,
                  [](const std::string& line) { return line.find("\tnote\t") != line.npos; });
    EXPECT_EQ(ours, theirs);
  }
}

}  // namespace
}  // namespace xls
