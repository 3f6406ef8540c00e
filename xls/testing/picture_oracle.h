// Test helpers: the pictures and comments of .xls files as LibreOffice sees
// them, one line "sheet<TAB>column<TAB>row<TAB>kind<TAB>sha1" each (see
// lo_pictures.py), and the same kind of line for pictures read by our code.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/testing/run_command.h"

namespace xls::testing {

inline std::string Sha1(const std::vector<uint8_t>& data, const std::filesystem::path& scratch) {
  std::ofstream(scratch, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return core::testing::RunCommand("sha1sum '" + scratch.string() + "' | cut -c1-40").substr(0, 40);
}

inline bool HaveLibreOffice() {
  return !core::testing::RunCommand("command -v soffice").empty();
}

// Converts the files to flat XML (name.fods) in folder, in one LibreOffice run.
inline void ConvertToFods(const std::vector<std::filesystem::path>& files,
                          const std::filesystem::path& folder) {
  std::string command = "soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                        " --headless --convert-to fods --outdir '" + folder.string() + "'";
  for (const auto& file : files) command += " '" + file.string() + "'";
  core::testing::RunCommand(command + " >/dev/null 2>&1");
}

// The sorted lines of a converted file; kind "image" and "ole" are both
// "picture". The sha1 of a picture whose key (sheet, column, row) is in
// unhashed is "-": LibreOffice converts PICT and DIB pictures.
inline std::vector<std::string> LibreOfficeObjects(const std::filesystem::path& fods,
                                                   const std::vector<std::string>& unhashed = {}) {
  std::istringstream out(core::testing::RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR
                                                   "/xls/testing/lo_pictures.py' '" +
                                                   fods.string() + "'"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() != 6) continue;
    const std::string key = f[0] + "\t" + f[1] + "\t" + f[2];
    const bool hashed = std::find(unhashed.begin(), unhashed.end(), key) == unhashed.end();
    lines.push_back(key + "\t" + (f[3] == "note" ? "note" : "picture") + "\t" +
                    (hashed ? f[5] : "-"));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace xls::testing
