#include "xls/model/sheet_drawing.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "cells/coding.h"
#include "cells/workbook_facts.h"
#include "core/error.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_ids.h"
#include "xls/drawing/drawing_writer.h"
#include "xls/drawing/escher_record.h"
#include "xls/model/sheet_errors.h"
#include "xls/model/worksheet.h"

namespace xls {

namespace {

constexpr uint16_t FtCmo = 0x0015;
constexpr size_t MaxAuthorLength = 255;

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
  cells::SetU32(bytes, value);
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
    if (record->Id == rid::Obj && record->DataSize() >= 8 &&
        cells::GetU16(record->Data.data()) == FtCmo)
      last = std::max(last, cells::GetU16(record->Data.data() + 6));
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

// Replaces the globals' MSODRAWINGGROUP records with the group's stream.
void SetDrawingGroup(TWorkbookGlobals& globals, const TDrawingGroupWriter& group) {
  TBaseRecordList& records = globals.DrawingGroup();
  records.Clear();
  records.Add(SplitRecord(rid::MsoDrawingGroup, group.Bytes()));
}

size_t StreamOffset(const TEscherRecord& record, std::span<const uint8_t> stream) {
  return static_cast<size_t>(record.Body.data() - stream.data()) - escher::HeaderSize;
}

// The records of one new shape in the order they are stored: its Escher
// bytes in MSODRAWING records, and the OBJ and TXO records between them.
using TShapeRecords = std::vector<std::unique_ptr<TBaseRecord>>;
using TMakeShape = std::function<TShapeRecords(uint32_t shapeId, uint16_t objectId)>;

std::unique_ptr<TBaseRecord> Make(uint16_t id, std::vector<uint8_t> data) {
  return std::make_unique<TBaseRecord>(id, std::move(data));
}

// Adds a shape to the sheet's drawing, first making the drawing (its group
// and group shape) when there is none. The shape goes at the end of the top
// group, whose lengths and the FDG's counts are patched; its records go
// behind those of the shape before (its OBJ, TXO, chart), and a record that
// holds more Escher bytes after the group's end is split there. The first
// MSODRAWING joins the record before when nothing lies between them.
void AddShape(TBaseRecordList& drawing, TDrawingGroupWriter& group, const TMakeShape& make) {
  if (DrawingChunks(drawing).empty()) {
    const uint32_t drawingId = group.NewDrawing();
    const uint32_t groupShapeId = group.NextShapeId(drawingId, 0);
    drawing.Add(
        Make(rid::MsoDrawing, NewSheetDrawing(drawingId, groupShapeId, groupShapeId, 0, {})));
  }
  std::vector<TChunk> chunks = DrawingChunks(drawing);
  std::vector<uint8_t> stream;
  for (const TChunk& c : chunks)
    stream.insert(stream.end(), c.Record->Data.begin(), c.Record->Data.end());
  std::optional<TEscherRecord> dg = FindEscherChild(stream, escher::DgContainer);
  if (!dg || !dg->IsContainer()) RaiseBadDrawing();
  std::optional<TEscherRecord> fdg = FindEscherChild(dg->Body, escher::Dg);
  std::optional<TEscherRecord> spgr = FindEscherChild(dg->Body, escher::SpgrContainer);
  if (!fdg || fdg->Body.size() < 8 || !spgr || !spgr->IsContainer()) RaiseBadDrawing();
  const size_t end = StreamOffset(*spgr, stream) + escher::HeaderSize + spgr->Body.size();
  auto holder = std::find_if(chunks.begin(), chunks.end(), [&](const TChunk& c) {
    return end > c.Start && end <= c.Start + c.Record->Data.size();
  });
  if (holder == chunks.end()) RaiseBadDrawing();
  const size_t cut = end - holder->Start;
  const bool split = cut < holder->Record->Data.size();
  if (split && (holder->Record->Id != rid::MsoDrawing || holder->Record->ContinueRecord()))
    RaiseBadDrawing();

  const uint32_t shapeId =
      group.NextShapeId(fdg->Inst, cells::GetU32(fdg->Body.data() + escher::DgSpidCur));
  TShapeRecords records = make(shapeId, NextObjectId(drawing));
  size_t shapeSize = 0;
  for (const auto& record : records)
    if (record->Id == rid::MsoDrawing) shapeSize += record->Data.size();

  PatchU32(chunks, StreamOffset(*dg, stream) + 4,
           static_cast<uint32_t>(dg->Body.size() + shapeSize));
  PatchU32(chunks, StreamOffset(*spgr, stream) + 4,
           static_cast<uint32_t>(spgr->Body.size() + shapeSize));
  const size_t fdgBody = StreamOffset(*fdg, stream) + escher::HeaderSize;
  PatchU32(chunks, fdgBody + escher::DgCsp, cells::GetU32(fdg->Body.data() + escher::DgCsp) + 1);
  PatchU32(chunks, fdgBody + escher::DgSpidCur, shapeId);

  size_t at = drawing.Count();
  ForEachOwnRecord(drawing, [&](size_t index, TBaseRecord* record) {
    if (index > holder->Index && record->Id == rid::MsoDrawing && at == drawing.Count()) at = index;
  });
  TBaseRecord* head = drawing[holder->Index];
  std::vector<uint8_t>& data = holder->Record->Data;
  if (split) {
    records.push_back(
        Make(rid::MsoDrawing,
             std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(cut), data.end())));
    drawing.AdjustTotalSize(-static_cast<int64_t>(data.size() - cut));
    data.resize(cut);
  } else if (at == holder->Index + 1 && head == holder->Record && !head->ContinueRecord() &&
             data.size() + records.front()->Data.size() <= escher::MaxRecordData) {
    const std::vector<uint8_t>& first = records.front()->Data;
    data.insert(data.end(), first.begin(), first.end());
    drawing.AdjustTotalSize(static_cast<int64_t>(first.size()));
    records.erase(records.begin());
  }
  for (auto& record : records) drawing.Insert(at++, std::move(record));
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
  AddShape(sheet.Drawing(), group, [&](uint32_t shapeId, uint16_t objectId) {
    TShapeRecords records;
    records.push_back(Make(rid::MsoDrawing, PictureShape(shapeId, pib, anchor)));
    records.push_back(Make(rid::Obj, PictureObjData(objectId, type)));
    return records;
  });
  SetDrawingGroup(globals, group);
}

void SetCellComment(TWorkbook& book, size_t sheetIndex, uint16_t row, uint16_t column,
                    std::u16string_view text, std::u16string_view author, bool shown) {
  if (sheetIndex >= book.SheetCount() || !book.IsWorksheet(sheetIndex))
    throw core::EVarnelError("Comments can only be added to a worksheet");
  CheckRowCol(row, column);
  if (text.size() > cells::MaxCellText || author.size() > MaxAuthorLength)
    throw core::EVarnelError("The comment is too long");
  auto& sheet = static_cast<TWorkSheet&>(book.Sheet(sheetIndex));
  TWorkbookGlobals& globals = book.Globals();
  TDrawingGroupWriter group(globals.DrawingGroupBytes());
  // The box: right of the cell, from the row above, two columns by four rows.
  const uint16_t top = row > 0 ? static_cast<uint16_t>(row - 1) : 0;
  const uint16_t left = static_cast<uint16_t>(std::min<int>(column + 1, cells::XlsColumns - 1));
  const TClientAnchor box{0, left,
                          0, top,
                          0, static_cast<uint16_t>(std::min<int>(left + 2, cells::XlsColumns - 1)),
                          0, static_cast<uint16_t>(std::min<int>(top + 4, cells::XlsRows - 1)),
                          0};
  uint16_t objectId = 0;
  AddShape(sheet.Drawing(), group, [&](uint32_t shapeId, uint16_t id) {
    objectId = id;
    std::vector<uint8_t> shape = CommentShape(shapeId, box, shown);
    const auto textbox = shape.end() - static_cast<std::ptrdiff_t>(escher::HeaderSize);
    std::vector<uint8_t> noteId(text.size() * 2 + 4);
    for (size_t i = 0; i < text.size(); ++i) cells::SetU16(&noteId[2 * i], text[i]);
    cells::SetU16(&noteId[text.size() * 2], row);
    cells::SetU16(&noteId[text.size() * 2 + 2], column);
    TShapeRecords records;
    records.push_back(Make(rid::MsoDrawing, std::vector<uint8_t>(shape.begin(), textbox)));
    records.push_back(Make(rid::Obj, CommentObjData(id, BlipUid(noteId))));
    records.push_back(Make(rid::MsoDrawing, std::vector<uint8_t>(textbox, shape.end())));
    records.push_back(CommentTextRecord(text));
    return records;
  });
  // NOTE: row, column, options (bit 1: shown), the OBJ's id, the author as a
  // string with a 2-byte count, and a pad byte.
  std::vector<uint8_t> note;
  for (uint16_t field : {row, column, uint16_t(shown ? 0x0002 : 0), objectId})
    cells::AppendU16(note, field);
  EncodeRecordString(2, false, author, {}, note);
  note.push_back(0);
  sheet.Notes().Add(Make(rid::Note, std::move(note)));
  SetDrawingGroup(globals, group);
}

}  // namespace xls
