// Packages built part by part for tests and benchmarks: a zip file of the
// named parts, a workbook around a given first sheet, a relationships part, a drawing of
// anchors and a small picture to put in them.
#pragma once

#include <zip.h>

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace xlsx::testing {

// Part names and their bytes.
using TParts = std::map<std::string, std::string>;

// Raises std::runtime_error when the file cannot be written.
inline void WriteZip(const std::string& path, const TParts& parts) {
  int error = 0;
  // ZIP_TRUNCATE replaces any file already at path, so each archive starts empty.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("cannot make " + path);
  for (const auto& [name, text] : parts) {
    // With freep 0 the buffer source does not own the bytes. They are read from parts at
    // zip_close, so the map must live until then, as it does within this call.
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    // Names are flagged as UTF-8, since part names may hold non-ASCII characters.
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_discard(archive);
      throw std::runtime_error("cannot add " + name + " to " + path);
    }
  }
  // zip_close is where the archive is written. On failure it leaves the archive open, so
  // zip_discard frees it before the throw.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path);
  }
}

// A PNG of 2 x 2 pixels.
inline const std::string Png(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
    "\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63"
    "\xf8\xcf\xc0\xc0\x00\xc2\x60\xe2\x3f\x00\x1d\xf1\x03\xfd\xf5\xe9\x65\x8a\x00\x00\x00\x00"
    "\x49\x45\x4e\x44\xae\x42\x60\x82",
    74);

// The common prefix of relationship types; Rels appends the short type ("image", "drawing") to it.
inline constexpr char Rel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Each entry is {Id, short type, Target}. For example, {"rIdD", "drawing",
// "../drawings/drawing1.xml"} gives one Relationship element with the full type URI.
inline std::string Rels(const std::vector<std::array<std::string, 3>>& list) {
  std::string out =
      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const auto& [id, type, target] : list)
    out += "<Relationship Id=\"" + id + "\" Type=\"" + Rel + type + "\" Target=\"" + target + "\"/>";
  return out + "</Relationships>";
}

// Holds two sheets. The first has a non-ASCII name and maps to rId1, which WorkbookRels resolves
// to xl/worksheets/sheet1.xml. The second's rId9 has no relationship there.
inline const std::string WorkbookXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="一覧" sheetId="1" r:id="rId1"/><sheet name="Two" sheetId="2" r:id="rId9"/></sheets></workbook>)";
// The sharedStrings target is relative to xl/, while the styles target starts from the package
// root. Package adds neither part, so they are found only when a caller passes them in `more`.
inline const std::string WorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/xl/styles.xml"/></Relationships>)";

// `before` goes between the worksheet start tag and sheetData, and `after` between sheetData and
// the end tag (a drawing element, for instance).
inline std::string Sheet(const std::string& body, const std::string& before = "",
                  const std::string& after = "") {
  return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
         before + "<sheetData>" + body + "</sheetData>" + after + "</worksheet>";
}

// A package of the workbook, its relationships and the given parts.
inline TParts Package(const std::string& sheet, TParts more = {}) {
  // The three default parts. An entry in `more` with the same name replaces one, because the loop
  // assigns by name.
  TParts parts = {{"xl/workbook.xml", WorkbookXml},
                  {"xl/_rels/workbook.xml.rels", WorkbookRels},
                  {"xl/worksheets/sheet1.xml", sheet}};
  for (auto& [name, text] : more) parts[name] = text;
  return parts;
}

// A package with a drawing of the given anchors (twoCellAnchor or
// oneCellAnchor elements, their pictures' ids rId1 …) showing one picture.
inline TParts PackageWithDrawing(const std::string& sheetBody, const std::string& anchors,
                          int pictureIds) {
  std::vector<std::array<std::string, 3>> images;
  // Makes pictureIds relationships rId1 … rIdN, all to the same media part, so several anchors can
  // show the one picture.
  for (int k = 1; k <= pictureIds; ++k)
    images.push_back({"rId" + std::to_string(k), "image", "../media/image1.png"});
  // The sheet reaches the drawing through rIdD, and the drawing's own relationships part carries
  // the image ids.
  return Package(
      Sheet(sheetBody, "", R"(<drawing r:id="rIdD"/>)"),
      {{"xl/worksheets/_rels/sheet1.xml.rels", Rels({{"rIdD", "drawing", "../drawings/drawing1.xml"}})},
       {"xl/drawings/drawing1.xml",
        R"(<xdr:wsDr xmlns:xdr="x" xmlns:a="a" xmlns:r="r">)" + anchors + "</xdr:wsDr>"},
       {"xl/drawings/_rels/drawing1.xml.rels", Rels(images)},
       {"xl/media/image1.png", Png}});
}

inline std::string Anchor(int col, int row, int col2, int row2, int id) {
  // Writes one anchor corner with zero offsets inside the cell.
  auto point = [](const char* name, int c, int r) {
    return "<xdr:" + std::string(name) + "><xdr:col>" + std::to_string(c) +
           "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + std::to_string(r) +
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + name + ">";
  };
  // Example: Anchor(1, 2, 3, 4, 1) spans from column 1, row 2 to column 3, row 4 and embeds rId1.
  return "<xdr:twoCellAnchor>" + point("from", col, row) + point("to", col2, row2) +
         R"(<xdr:pic><xdr:blipFill><a:blip r:embed="rId)" + std::to_string(id) +
         R"("/></xdr:blipFill></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>)";
}

}  // namespace xlsx::testing
