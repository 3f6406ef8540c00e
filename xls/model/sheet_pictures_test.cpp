// The pictures of sample files made by other programs, read through the
// model's drawing streams, agree with what LibreOffice shows: the same
// number per sheet, anchored at the same cells, with the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "xls/drawing/sheet_pictures.h"
#include "xls/model/worksheet.h"
#include "xls/testing/workbook_io.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using core::testing::RunCommand;

const fs::path SampleFolder = fs::path(VARNEL_TESTDATA) / "xls";

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Sha1(const std::vector<uint8_t>& data, const fs::path& scratch) {
  std::ofstream(scratch, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return RunCommand("sha1sum '" + scratch.string() + "' | cut -c1-40").substr(0, 40);
}

// "sheet<TAB>column<TAB>row<TAB>sha1" per picture, sorted. Pictures whose
// bytes LibreOffice converts (PICT, DIB) give "-" for the sha1.
std::vector<std::string> OurPictures(const fs::path& file, const fs::path& scratch) {
  TWorkbook workbook;
  testing::LoadWorkbook(ReadFile(file), workbook);
  const std::vector<uint8_t> group = workbook.Globals().DrawingGroupBytes();
  std::vector<std::string> lines;
  for (size_t s = 0; s < workbook.SheetCount(); ++s) {
    if (!workbook.IsWorksheet(s)) continue;
    const auto& sheet = static_cast<const TWorkSheet&>(workbook.Sheet(s));
    const std::string name = core::ToUtf8(workbook.Globals().SheetName(s));
    for (const TDrawingPicture& picture : ReadSheetPictures(group, sheet.DrawingBytes())) {
      const bool converted = picture.Type == TBlipType::Pict || picture.Type == TBlipType::Dib;
      lines.push_back(name + "\t" + std::to_string(picture.Anchor.Col1) + "\t" +
                      std::to_string(picture.Anchor.Row1) + "\t" +
                      (converted ? "-" : Sha1(picture.Data, scratch)));
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The same lines from LibreOffice's flat XML of the file (fods); the sha1 of
// a frame LibreOffice converts is replaced by "-" where ours is.
std::vector<std::string> LibreOfficePictures(const fs::path& fods,
                                             const std::vector<std::string>& ours) {
  std::istringstream out(RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR
                                    "/xls/testing/lo_pictures.py' '" +
                                    fods.string() + "'"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() != 6) continue;
    std::string key = f[0] + "\t" + f[1] + "\t" + f[2] + "\t";
    const bool oursConverted = std::find(ours.begin(), ours.end(), key + "-") != ours.end();
    lines.push_back(key + (oursConverted ? "-" : f[5]));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(SheetPictures, SampleFilesAgreeWithLibreOffice) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  if (RunCommand("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed";
  core::testing::TTempDir temp;
  // Files with pictures (JPEG, PNG, EMF, WMF, Mac PICT, the previews of
  // embedded objects) and files whose drawings hold only comments or charts.
  std::vector<fs::path> files;
  for (const char* name :
       {"SimpleWithImages.xls", "SimpleWithImages-mac.xls", "picture.xls",
        "WithEmbeddedObjects.xls", "comments_stress_test.xls", "WithThreeCharts.xls"})
    if (fs::exists(SampleFolder / name)) files.push_back(SampleFolder / name);
  std::string command = "soffice -env:UserInstallation=file://" +
                        (temp.Root() / "profile").string() +
                        " --headless --convert-to fods --outdir '" + temp.Root().string() + "'";
  for (const fs::path& file : files) command += " '" + file.string() + "'";
  RunCommand(command + " >/dev/null 2>&1");
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<std::string> ours = OurPictures(file, temp.Root() / "picture.bin");
    EXPECT_EQ(ours, LibreOfficePictures(temp.Root() / (file.stem().string() + ".fods"), ours));
  }
}

}  // namespace
}  // namespace xls
