#include "xls/model/sheet_drawing.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/error.h"
#include "xls/biff/record_ids.h"
#include "xls/drawing/drawing_writer.h"
#include "xls/drawing/escher_record.h"
#include "xls/model/worksheet.h"

namespace xls {

namespace {

constexpr uint16_t FtCmo = 0x0015;

[[noreturn]] void RaiseBadDrawing() {
  throw core::EVarnelError("The sheet's drawing cannot be read");
}

// One MSODRAWING record or one of its CONTINUE records, with the position of
// its data in the sheet's Escher stream and the list index of its MSODRAWING.
struct TChunk {
  TBaseRecord* Record;
  size_t Index;
  size_t Start;
};

// Calls visit(index, record) for the drawing records outside embedded chart
// sections.
template <class F>
void ForEachOwnRecord(const TBaseRecordList& drawing, F&& visit) {
  int depth = 0;
  for (size_t i = 0; i < drawing.Count(); ++i) {
    TBaseRecord* record = drawing[i];
    if (record->Id == rid::Bof) ++depth;
    if (depth == 0) visit(i, record);
    if (record->Id == rid::Eof && depth > 0) --depth;
  }
}

std::vector<TChunk> DrawingChunks(const TBaseRecordList& drawing) {
  std::vector<TChunk> chunks;
  size_t start = 0;
  ForEachOwnRecord(drawing, [&](size_t index, TBaseRecord* record) {
    if (record->Id != rid::MsoDrawing) return;
    for (TBaseRecord* r = record; r; r = r->ContinueRecord()) {
      chunks.push_back({r, index, start});
      start += r->Data.size();
    }
  });
  return chunks;
}

// Writes a u32 at a position of the Escher stream into the records holding it.
void PatchU32(const std::vector<TChunk>& chunks, size_t offset, uint32_t value) {
  uint8_t bytes[4];
  SetU32(bytes, value);
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = offset + i;
    auto chunk = std::upper_bound(chunks.begin(), chunks.end(), at,
                                  [](size_t pos, const TChunk& c) { return pos < c.Start; });
    --chunk;  // the last chunk starting at or before the position
    chunk->Record->Data[at - chunk->Start] = bytes[i];
  }
}

uint16_t NextObjectId(const TBaseRecordList& drawing) {
  uint16_t last = 0;
  ForEachOwnRecord(drawing, [&](size_t, TBaseRecord* record) {
    if (record->Id == rid::Obj && record->DataSize() >= 6 && GetU16(record->Data.data()) == FtCmo)
      last = std::max(last, GetU16(record->Data.data() + 4));
  });
  return static_cast<uint16_t>(last + 1);
}

// The records that carry an Escher stream: a first record of id and at most
// MaxRecordData bytes, the rest in CONTINUE records.
std::unique_ptr<TBaseRecord> SplitRecord(uint16_t id, std::span<const uint8_t> bytes) {
  auto piece = [&](size_t at) {
    const size_t n = std::min(escher::MaxRecordData, bytes.size() - at);
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
  };
  auto head = std::make_unique<TBaseRecord>(id, piece(0));
  TBaseRecord* tail = head.get();
  for (size_t at = escher::MaxRecordData; at < bytes.size(); at += escher::MaxRecordData) {
    tail->AddContinue(std::make_unique<TBaseRecord>(rid::Continue, piece(at)));
    tail = tail->ContinueRecord();
  }
  return head;
}

size_t StreamOffset(const TEscherRecord& record, std::span<const uint8_t> stream) {
  return static_cast<size_t>(record.Body.data() - stream.data()) - escher::HeaderSize;
}

// Adds the picture shape to a sheet whose drawing exists: the shape goes at
// the end of the top group, whose lengths and the FDG's counts are patched.
// Its MSODRAWING and OBJ go behind the records of the shape before it; a
// record that holds more after the group's end is split there.
void ExtendDrawing(TBaseRecordList& drawing, TDrawingGroupWriter& group, uint32_t pib,
                   TBlipType type, const TClientAnchor& anchor) {
  std::vector<TChunk> chunks = DrawingChunks(drawing);
  std::vector<uint8_t> stream;
  for (const TChunk& c : chunks)
    stream.insert(stream.end(), c.Record->Data.begin(), c.Record->Data.end());
  std::optional<TEscherRecord> dg = FindEscherChild(stream, escher::DgContainer);
  if (!dg || !dg->IsContainer()) RaiseBadDrawing();
  std::optional<TEscherRecord> fdg = FindEscherChild(dg->Body, escher::Dg);
  std::optional<TEscherRecord> spgr = FindEscherChild(dg->Body, escher::SpgrContainer);
  if (!fdg || fdg->Body.size() < 8 || !spgr || !spgr->IsContainer()) RaiseBadDrawing();

  const uint32_t shapeId =
      group.NextShapeId(fdg->Inst, GetU32(fdg->Body.data() + escher::DgSpidCur));
  const std::vector<uint8_t> shape = PictureShape(shapeId, pib, anchor);
  const size_t end = StreamOffset(*spgr, stream) + escher::HeaderSize + spgr->Body.size();
  auto holder = std::find_if(chunks.begin(), chunks.end(), [&](const TChunk& c) {
    return end > c.Start && end <= c.Start + c.Record->Data.size();
  });
  if (holder == chunks.end()) RaiseBadDrawing();
  const size_t cut = end - holder->Start;
  const bool split = cut < holder->Record->Data.size();
  if (split && (holder->Record->Id != rid::MsoDrawing || holder->Record->ContinueRecord()))
    RaiseBadDrawing();

  PatchU32(chunks, StreamOffset(*dg, stream) + 4,
           static_cast<uint32_t>(dg->Body.size() + shape.size()));
  PatchU32(chunks, StreamOffset(*spgr, stream) + 4,
           static_cast<uint32_t>(spgr->Body.size() + shape.size()));
  const size_t fdgBody = StreamOffset(*fdg, stream) + escher::HeaderSize;
  PatchU32(chunks, fdgBody + escher::DgCsp, GetU32(fdg->Body.data() + escher::DgCsp) + 1);
  PatchU32(chunks, fdgBody + escher::DgSpidCur, shapeId);

  // Behind the records of the shape before: up to the next MSODRAWING.
  size_t at = drawing.Count();
  ForEachOwnRecord(drawing, [&](size_t index, TBaseRecord* record) {
    if (index > holder->Index && record->Id == rid::MsoDrawing && at == drawing.Count()) at = index;
  });
  std::unique_ptr<TBaseRecord> rest;
  if (split) {
    std::vector<uint8_t>& data = holder->Record->Data;
    rest = std::make_unique<TBaseRecord>(
        rid::MsoDrawing,
        std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(cut), data.end()));
    drawing.AdjustTotalSize(-static_cast<int64_t>(data.size() - cut));
    data.resize(cut);
  }
  const uint16_t objectId = NextObjectId(drawing);
  drawing.Insert(at, std::make_unique<TBaseRecord>(rid::MsoDrawing, shape));
  drawing.Insert(at + 1, std::make_unique<TBaseRecord>(rid::Obj, PictureObjData(objectId, type)));
  if (rest) drawing.Insert(at + 2, std::move(rest));
}

}  // namespace

void AddImage(TWorkbook& book, size_t sheetIndex, TBlipType type, std::span<const uint8_t> data,
              const TClientAnchor& anchor) {
  if (sheetIndex >= book.SheetCount() || !book.IsWorksheet(sheetIndex))
    throw core::EVarnelError("Pictures can only be added to a worksheet");
  auto& sheet = static_cast<TWorkSheet&>(book.Sheet(sheetIndex));
  TWorkbookGlobals& globals = book.Globals();
  TDrawingGroupWriter group(globals.DrawingGroupBytes());
  const uint32_t pib = group.AddBlip(type, data);
  TBaseRecordList& drawing = sheet.Drawing();
  if (DrawingChunks(drawing).empty()) {
    const uint32_t drawingId = group.NewDrawing();
    const uint32_t groupShapeId = group.NextShapeId(drawingId, 0);
    const uint32_t shapeId = group.NextShapeId(drawingId, groupShapeId);
    const std::vector<uint8_t> shape = PictureShape(shapeId, pib, anchor);
    const uint16_t objectId = NextObjectId(drawing);
    drawing.Add(std::make_unique<TBaseRecord>(
        rid::MsoDrawing, NewSheetDrawing(drawingId, groupShapeId, shapeId, 1, shape)));
    drawing.Add(std::make_unique<TBaseRecord>(rid::Obj, PictureObjData(objectId, type)));
  } else {
    ExtendDrawing(drawing, group, pib, type, anchor);
  }
  TBaseRecordList& groupRecords = globals.DrawingGroup();
  groupRecords.Clear();
  groupRecords.Add(SplitRecord(rid::MsoDrawingGroup, group.Bytes()));
}

}  // namespace xls
