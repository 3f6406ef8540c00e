// Building drawing records for new pictures: the drawing group (FDGG with its
// shape id clusters, the picture store) edited as a whole, and the bytes of a
// sheet's new drawing, picture shape and OBJ record.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "xls/biff/base_record.h"

#include "xls/drawing/blip.h"
#include "xls/drawing/sheet_pictures.h"

namespace xls {

// The drawing group's Escher stream, read once, changed and written back.
// Records of the group it does not change keep their bytes and order.
class TDrawingGroupWriter {
 public:
  // An empty stream starts a new group; a stream that is not a drawing group
  // is refused with an error.
  explicit TDrawingGroupWriter(std::span<const uint8_t> group);

  // The 1-based store entry of the picture: a new entry, or one more
  // reference to the entry that holds the same bytes. Types the store cannot
  // take (Other, PICT) and empty data are refused with an error.
  uint32_t AddBlip(TBlipType type, std::span<const uint8_t> data);
  // A drawing id for a sheet that has no drawing yet.
  uint32_t NewDrawing();
  // The next free shape id of a drawing whose last shape id is lastShapeId
  // (0 for a drawing without shapes); a new cluster of 1024 ids when the
  // current one is full.
  uint32_t NextShapeId(uint32_t drawingId, uint32_t lastShapeId);

  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<std::vector<uint8_t>> children_;  // the DggContainer's children
  size_t dggIndex_ = 0, storeIndex_ = 0;
  std::vector<uint8_t> trailing_;  // bytes after the DggContainer
  uint32_t spidMax_ = 0, shapesSaved_ = 0, drawingsSaved_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> clusters_;  // drawing id, ids used
  std::vector<std::vector<uint8_t>> store_;              // the FBSE records
};

// The Escher bytes of a sheet drawing (DgContainer with FDG, the group
// container with its group shape) whose group holds shapes, shapeCount
// SpContainers laid end to end, ids from groupShapeId to lastShapeId.
std::vector<uint8_t> NewSheetDrawing(uint32_t drawingId, uint32_t groupShapeId,
                                     uint32_t lastShapeId, uint32_t shapeCount,
                                     std::span<const uint8_t> shapes);

// A picture frame shape (SpContainer: FSP type 75, FOPT with pib,
// ClientAnchor, ClientData).
std::vector<uint8_t> PictureShape(uint32_t shapeId, uint32_t pib, const TClientAnchor& anchor);

// The data of the OBJ record that follows a picture shape's ClientData:
// ftCmo (object type 8, picture), ftCf, ftPioGrbit, ftEnd.
std::vector<uint8_t> PictureObjData(uint16_t objectId, TBlipType type);

// A comment's text box shape (SpContainer: FSP type 202, FOPT with the
// comment box's colours, shadow and hidden flag, ClientAnchor, ClientData,
// ClientTextbox). The ClientTextbox header (its last 8 bytes) goes into an
// MSODRAWING record of its own, after the OBJ record. A hidden box shows
// when the cell is pointed at.
std::vector<uint8_t> CommentShape(uint32_t shapeId, const TClientAnchor& anchor, bool shown);

// The data of a comment's OBJ record: ftCmo (object type 25, comment), ftNts
// with the comment's 16-byte id, ftEnd.
std::vector<uint8_t> CommentObjData(uint16_t objectId, const std::array<uint8_t, 16>& id);

// The TXO record of a comment's text, its CONTINUE records holding the text
// (compressed when every character fits a byte) and the two formatting runs.
std::unique_ptr<TBaseRecord> CommentTextRecord(std::u16string_view text);

// Drawing record sizes and layouts the sheet glue patches.
namespace escher {
inline constexpr size_t MaxRecordData = 8224;  // of one MSODRAWING(GROUP) or CONTINUE record
inline constexpr size_t DgCsp = 0;             // FDG body: shapes in the drawing
inline constexpr size_t DgSpidCur = 4;         // FDG body: last shape id
}  // namespace escher

}  // namespace xls
