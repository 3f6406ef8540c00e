/*
 * Builds the drawing records needed to add a picture or a comment. TDrawingGroupWriter parses the
 * drawing group once in its constructor: each child of the DggContainer is kept as raw bytes, the
 * FDGG's counters and clusters as numbers, and the store's records one by one. AddBlip, NewDrawing
 * and NextShapeId change only that parsed state. Bytes() rebuilds the FDGG and the BStoreContainer
 * from it and copies every other child, and the bytes after the container, unchanged. The free
 * functions build the Escher and OBJ/TXO bytes of a new sheet drawing and of its picture and
 * comment shapes, from ids and a pib the caller gets from the writer.
 */
#include "xls/drawing/drawing_writer.h"

#include <algorithm>

#include "cells/coding.h"
#include "core/error.h"
#include "xls/drawing/blip_store.h"

namespace xls {

namespace {

// Shape ids are handed out in clusters of this many ids. Cluster k, counted from 1 in clusters_,
// covers ids k*1024 to k*1024+1023, so ids below 1024 belong to no cluster.
constexpr uint32_t ClusterSize = 1024;
constexpr size_t DggFixedSize = 16;  // spidMax, cidcl, cspSaved, cdgSaved
constexpr uint16_t ShapeTypePictureFrame = 75;
constexpr uint32_t SpGroupPatriarch = 0x0005;  // fGroup | fPatriarch
constexpr uint32_t SpHaveAnchorSpt = 0x0A00;   // fHaveAnchor | fHaveSpt
constexpr uint16_t PropPibBlipId = 0x4104;     // pib, a blip id
constexpr uint16_t ObjTypePicture = 8;
constexpr uint16_t CmoLockedPrintAutoFillLine = 0x6011;
constexpr uint16_t CfEmf = 0x0002, CfBitmap = 0x0009, CfOther = 0xFFFF;
constexpr uint16_t ShapeTypeTextBox = 202;
constexpr uint16_t ObjTypeComment = 25;
constexpr uint16_t CmoLockedPrintAutoLine = 0x4011;
constexpr uint16_t TxoLeftTopLocked = 0x0212;  // left, top, text locked
constexpr uint16_t RecordIdTxo = 0x01B6, RecordIdContinue = 0x003C;

using TBytes = std::vector<uint8_t>;

void Append(TBytes& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
// A complete record whose header length is the body's size. It is used where the body is fully
// built first; elsewhere the header is written before a body of known length.
TBytes Record(uint16_t ver, uint16_t inst, uint16_t type, std::span<const uint8_t> body) {
  TBytes out;
  AppendEscherHeader(out, ver, inst, type, static_cast<uint32_t>(body.size()));
  Append(out, body);
  return out;
}

// The record is 18 bytes: the nine u16 fields (9 × 2) in the order TClientAnchor declares them.
void AppendClientAnchor(TBytes& out, const TClientAnchor& anchor) {
  AppendEscherHeader(out, 0, 0, escher::ClientAnchor, 18);
  for (uint16_t v : {anchor.Flag, anchor.Col1, anchor.Dx1, anchor.Row1, anchor.Dy1, anchor.Col2,
                     anchor.Dx2, anchor.Row2, anchor.Dy2})
    cells::AppendU16(out, v);
}

// Thrown when a non-empty group stream does not start with a DggContainer or has no usable FDGG.
[[noreturn]] void RaiseBadGroup() {
  throw core::EVarnelError("The workbook's drawing group cannot be read");
}

// The drawing options and menu colours Excel gives a new drawing group.
TBytes DefaultGroupOptions() {
  TBytes props;
  for (auto [id, value] : {std::pair<uint16_t, uint32_t>{0x00BF, 0x00080008},
                           {0x0181, 0x08000041},
                           {0x01C0, 0x08000040}}) {
    cells::AppendU16(props, id);
    cells::AppendU32(props, value);
  }
  // Version 3 marks an FOPT. Its instance is the property count, three here, each property 6 bytes
  // (u16 id, u32 value).
  return Record(3, 3, escher::Opt, props);
}
// The instance of this record is its colour count, 4, each colour a u32.
TBytes DefaultSplitMenuColors() {
  TBytes colors;
  for (uint32_t c : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u})
    cells::AppendU32(colors, c);
  return Record(0, 4, escher::SplitMenuColors, colors);
}

}  // namespace

// Children are kept in stream order so that Bytes() writes them back in that order. The FDGG and
// the store are kept twice: as copies in children_, for their position, and parsed, for their
// contents. Bytes() writes the parsed form at dggIndex_ and storeIndex_.
TDrawingGroupWriter::TDrawingGroupWriter(std::span<const uint8_t> group) {
  if (group.empty()) {
    // For a new group, empty placeholders stand for the FDGG (index 0) and the store (index 1).
    // Bytes() fills them from the zeroed counters and from the blips added; the default options
    // and colours follow.
    children_ = {TBytes{}, TBytes{}, DefaultGroupOptions(), DefaultSplitMenuColors()};
    dggIndex_ = 0;
    storeIndex_ = 1;
    return;
  }
  // The group must start at offset 0 with a DggContainer. A container cut short by the stream is
  // still accepted, because ReadEscherRecord clips its body.
  std::optional<TEscherRecord> dgg = ReadEscherRecord(group, 0);
  if (!dgg || dgg->Type != escher::DggContainer || !dgg->IsContainer()) RaiseBadGroup();
  // Whatever follows the container in the stream is kept byte for byte, and Bytes() appends it
  // after the rebuilt container.
  trailing_.assign(group.begin() + static_cast<std::ptrdiff_t>(dgg->End()), group.end());
  bool haveDgg = false, haveStore = false;
  ForEachEscherRecord(dgg->Body, [&](const TEscherRecord& child) {
    const uint8_t* begin = dgg->Body.data() + child.Offset;
    // Only the first FDGG whose body holds the 16 fixed bytes is parsed; a later or shorter one is
    // copied like any other child. A group whose only FDGG is short is refused below.
    if (child.Type == escher::Dgg && !haveDgg && child.Body.size() >= DggFixedSize) {
      haveDgg = true;
      dggIndex_ = children_.size();
      const uint8_t* p = child.Body.data();
      spidMax_ = cells::GetU32(p);
      shapesSaved_ = cells::GetU32(p + 8);
      drawingsSaved_ = cells::GetU32(p + 12);
      // cidcl counts one more than the clusters stored, so cidcl - 1 pairs are read, but never
      // more than the body holds. E.g. cidcl 3 with a 32-byte body gives min(2, (32 - 16) / 8 = 2)
      // = 2 clusters; cidcl 0 gives none.
      const size_t count = std::min<size_t>(cells::GetU32(p + 4) > 0 ? cells::GetU32(p + 4) - 1 : 0,
                                            (child.Body.size() - DggFixedSize) / 8);
      for (size_t i = 0; i < count; ++i)
        clusters_.emplace_back(cells::GetU32(p + DggFixedSize + 8 * i),
                               cells::GetU32(p + DggFixedSize + 8 * i + 4));
    } else if (child.Type == escher::BStoreContainer && !haveStore && child.IsContainer()) {
      haveStore = true;
      storeIndex_ = children_.size();
      // Each record of the store, whether an FBSE or not, is kept as its own byte copy. AddBlip
      // can then search and change it, and Bytes() writes the records back in order.
      ForEachEscherRecord(child.Body, [&](const TEscherRecord& entry) {
        const uint8_t* start = child.Body.data() + entry.Offset;
        store_.emplace_back(start, start + escher::HeaderSize + entry.Body.size());
      });
    }
    // Every child is copied, the parsed FDGG and store included, so that its index stays the
    // position where Bytes() writes the rebuilt record.
    children_.emplace_back(begin, begin + escher::HeaderSize + child.Body.size());
  });
  // Without an FDGG there are no shape id counters to extend, so the stream is refused.
  if (!haveDgg) RaiseBadGroup();
  // When the group has no store, an empty one is placed right after the FDGG. Bytes() writes a
  // BStoreContainer there, with no records unless blips are added.
  if (!haveStore) {
    storeIndex_ = dggIndex_ + 1;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(storeIndex_), TBytes{});
  }
}

uint32_t TDrawingGroupWriter::AddBlip(TBlipType type, std::span<const uint8_t> data) {
  const std::array<uint8_t, 16> uid = BlipUid(data);
  for (size_t i = 0; i < store_.size(); ++i) {
    TBytes& entry = store_[i];
    // Only FBSE records with the full 36-byte fixed part are compared, by UID and by their first
    // body byte, which is the store type written below. Other records are skipped but still count
    // in the 1-based index that is returned.
    if (cells::GetU16(entry.data() + 2) != escher::Bse ||
        entry.size() < escher::HeaderSize + bse::FixedSize ||
        !std::equal(uid.begin(), uid.end(), entry.begin() + escher::HeaderSize + bse::Uid) ||
        entry[escher::HeaderSize] != BlipStoreType(type))
      continue;
    // A match has its reference count (u32 at body offset 24) raised by one and keeps its index;
    // no new bytes are stored.
    uint8_t* ref = entry.data() + escher::HeaderSize + bse::Ref;
    cells::SetU32(ref, cells::GetU32(ref) + 1);
    return static_cast<uint32_t>(i + 1);
  }
  // Empty data is refused before encoding, and an empty encoding is refused the same way.
  const TBytes blip = data.empty() ? TBytes{} : EncodeBlip(type, data, uid);
  if (blip.empty()) throw core::EVarnelError("Invalid picture data");
  const uint8_t storeType = BlipStoreType(type);
  // The 36-byte FBSE fixed part holds the Windows and Mac type, the 16-byte UID, the tag, the blip
  // size, a reference count of 1 and a foDelay of 0. A zero u32 then covers the unused byte, the
  // name length (offset 33) and two unused bytes. The blip is embedded right after, at offset 36 +
  // name length 0, where ReadBlipStore looks first.
  TBytes body{storeType, storeType};
  Append(body, uid);
  cells::AppendU16(body, 0x00FF);  // tag
  cells::AppendU32(body, static_cast<uint32_t>(blip.size()));
  cells::AppendU32(body, 1);  // references
  cells::AppendU32(body, 0);  // foDelay
  cells::AppendU32(body, 0);  // unused, name length 0, unused
  Append(body, blip);
  // The FBSE is written with version 2 and the store type as its instance. The new entry is the
  // last, so its 1-based index is the new store size.
  store_.push_back(Record(2, storeType, escher::Bse, body));
  return static_cast<uint32_t>(store_.size());
}

uint32_t TDrawingGroupWriter::NewDrawing() {
  // The new id is one past both the saved drawing count and every drawing id that owns a cluster,
  // so it matches neither. E.g. drawingsSaved_ 2 with clusters of drawings 1 and 3 gives 4, and
  // drawingsSaved_ becomes 3.
  uint32_t id = drawingsSaved_;
  for (const auto& cluster : clusters_) id = std::max(id, cluster.first);
  ++drawingsSaved_;
  return id + 1;
}

uint32_t TDrawingGroupWriter::NextShapeId(uint32_t drawingId, uint32_t lastShapeId) {
  uint32_t next = lastShapeId + 1;
  size_t cluster = next / ClusterSize;  // cluster i holds the ids (i+1)*1024 on
  // A fresh cluster is started in these cases: for a drawing's first shape; when next would enter
  // the following 1024 block, so the current one is full; when next is below 1024 or past the
  // known clusters; or when its block belongs to another drawing.
  if (lastShapeId == 0 || next % ClusterSize == 0 || cluster == 0 || cluster > clusters_.size() ||
      clusters_[cluster - 1].first != drawingId) {
    clusters_.emplace_back(drawingId, 0);
    cluster = clusters_.size();
    // The id is the first one of the new cluster. E.g. with 2 clusters and lastShapeId 0, a third
    // cluster is added and the id is 3 * 1024 = 3072.
    next = static_cast<uint32_t>(cluster * ClusterSize);
  }
  auto& used = clusters_[cluster - 1].second;
  // The used count runs up to and including the highest id given out in the cluster. 3072 makes it
  // 1; then lastShapeId 3072 gives 3073 in the same cluster and makes it 2.
  used = std::max(used, next % ClusterSize + 1);
  // spidMax_ stays one past the highest shape id handed out.
  spidMax_ = std::max(spidMax_, next + 1);
  ++shapesSaved_;
  return next;
}

std::vector<uint8_t> TDrawingGroupWriter::Bytes() const {
  std::vector<uint8_t> dgg;
  cells::AppendU32(dgg, spidMax_);
  // cidcl is written as the cluster count plus one, matching how the constructor reads it back.
  cells::AppendU32(dgg, static_cast<uint32_t>(clusters_.size() + 1));
  cells::AppendU32(dgg, shapesSaved_);
  cells::AppendU32(dgg, drawingsSaved_);
  for (const auto& [drawing, used] : clusters_) {
    cells::AppendU32(dgg, drawing);
    cells::AppendU32(dgg, used);
  }
  std::vector<uint8_t> store;
  for (const std::vector<uint8_t>& entry : store_) Append(store, entry);

  std::vector<uint8_t> body;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (i == dggIndex_)
      Append(body, Record(0, 0, escher::Dgg, dgg));
    else if (i == storeIndex_)
      Append(body, Record(escher::ContainerVersion, static_cast<uint16_t>(store_.size()),
                          escher::BStoreContainer, store));
    else
      Append(body, children_[i]);
  }
  // The container length is computed from the rebuilt body, so a grown store or FDGG needs no
  // patching.
  std::vector<uint8_t> out = Record(escher::ContainerVersion, 0, escher::DggContainer, body);
  Append(out, trailing_);
  return out;
}

// The DgContainer holds the FDG and an SpgrContainer. The SpgrContainer holds the group's own
// SpContainer, followed by the caller's shapes as siblings.
std::vector<uint8_t> NewSheetDrawing(uint32_t drawingId, uint32_t groupShapeId,
                                     uint32_t lastShapeId, uint32_t shapeCount,
                                     std::span<const uint8_t> shapes) {
  TBytes groupShape;
  AppendEscherHeader(groupShape, 1, 0, escher::Spgr, 16);
  groupShape.resize(groupShape.size() + 16);  // the group's own coordinates: none
  AppendEscherHeader(groupShape, 2, 0, escher::Sp, 8);
  cells::AppendU32(groupShape, groupShapeId);
  cells::AppendU32(groupShape, SpGroupPatriarch);

  TBytes group;
  // This SpContainer's length covers only the group shape. The caller's shapes are appended after
  // it, inside the SpgrContainer.
  AppendEscherHeader(group, escher::ContainerVersion, 0, escher::SpContainer, groupShape.size());
  Append(group, groupShape);
  Append(group, shapes);

  TBytes dg;
  // The FDG carries the drawing id in its instance. Its shape count adds one for the group shape,
  // so shapeCount counts only the caller's shapes.
  AppendEscherHeader(dg, 0, static_cast<uint16_t>(drawingId), escher::Dg, 8);
  cells::AppendU32(dg, shapeCount + 1);
  cells::AppendU32(dg, lastShapeId);
  AppendEscherHeader(dg, escher::ContainerVersion, 0, escher::SpgrContainer, group.size());
  Append(dg, group);
  return Record(escher::ContainerVersion, 0, escher::DgContainer, dg);
}

std::vector<uint8_t> PictureShape(uint32_t shapeId, uint32_t pib, const TClientAnchor& anchor) {
  TBytes body;
  // The FSP's instance 75 is the shape type.
  AppendEscherHeader(body, 2, ShapeTypePictureFrame, escher::Sp, 8);
  cells::AppendU32(body, shapeId);
  cells::AppendU32(body, SpHaveAnchorSpt);
  // The FOPT holds one 6-byte property: the pib, naming the 1-based store entry that AddBlip
  // returned.
  AppendEscherHeader(body, 3, 1, escher::Opt, 6);
  cells::AppendU16(body, PropPibBlipId);
  cells::AppendU32(body, pib);
  AppendClientAnchor(body, anchor);
  AppendEscherHeader(body, 0, 0, escher::ClientData, 0);
  return Record(escher::ContainerVersion, 0, escher::SpContainer, body);
}

std::vector<uint8_t> CommentShape(uint32_t shapeId, const TClientAnchor& anchor, bool shown) {
  TBytes props;
  // Text id, the comment colours (tooltip background and text), the shadow
  // and, unless shown, the box hidden until the cell is pointed at.
  for (auto [id, value] : {std::pair<uint16_t, uint32_t>{0x0080, 0},
                           {0x0181, 0x08000050},
                           {0x0183, 0x08000050},
                           {0x01BF, 0x00100010},
                           {0x01C0, 0x08000051},
                           {0x023F, 0x00030003},
                           {0x03BF, shown ? 0x00020000u : 0x00020002u}}) {
    cells::AppendU16(props, id);
    cells::AppendU32(props, value);
  }
  TBytes body;
  AppendEscherHeader(body, 2, ShapeTypeTextBox, escher::Sp, 8);
  cells::AppendU32(body, shapeId);
  cells::AppendU32(body, SpHaveAnchorSpt);
  // The FOPT's instance is the property count: 42 bytes / 6 = 7.
  AppendEscherHeader(body, 3, static_cast<uint16_t>(props.size() / 6), escher::Opt, props.size());
  Append(body, props);
  AppendClientAnchor(body, anchor);
  AppendEscherHeader(body, 0, 0, escher::ClientData, 0);
  AppendEscherHeader(body, 0, 0, escher::ClientTextbox, 0);
  return Record(escher::ContainerVersion, 0, escher::SpContainer, body);
}

// ftCmo's 18 bytes are the object type, the id, the flags and 12 reserved zeros. ftNts's 22 bytes
// are the 16-byte id and 6 zeros. ftEnd is 4 zero bytes.
std::vector<uint8_t> CommentObjData(uint16_t objectId, const std::array<uint8_t, 16>& id) {
  TBytes obj;
  cells::AppendU16(obj, 0x0015);  // ftCmo
  cells::AppendU16(obj, 18);
  cells::AppendU16(obj, ObjTypeComment);
  cells::AppendU16(obj, objectId);
  cells::AppendU16(obj, CmoLockedPrintAutoLine);
  obj.resize(obj.size() + 12);
  cells::AppendU16(obj, 0x000D);  // ftNts: the comment's id, not shared
  cells::AppendU16(obj, 22);
  Append(obj, id);
  obj.resize(obj.size() + 6);
  cells::AppendU32(obj, 0);  // ftEnd
  return obj;
}

std::unique_ptr<TBaseRecord> CommentTextRecord(std::u16string_view text) {
  // A single character above 0xFF makes the whole text wide; otherwise each character is stored as
  // one byte.
  const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
  TBytes txo;
  cells::AppendU16(txo, TxoLeftTopLocked);
  txo.resize(txo.size() + 2 + 6);  // rotation, reserved
  // The TXO body is 18 bytes: options, rotation, 6 reserved bytes, character count, runs size,
  // then 4 zero bytes.
  cells::AppendU16(txo, static_cast<uint16_t>(text.size()));
  cells::AppendU16(txo, text.empty() ? 0 : 16);  // two formatting runs
  txo.resize(txo.size() + 4);                    // font of an empty text, no formula
  auto head = std::make_unique<TBaseRecord>(RecordIdTxo, std::move(txo));
  if (text.empty()) return head;
  // The text, in pieces that each start with the byte telling their width.
  TBaseRecord* tail = head.get();
  // Each CONTINUE holds at most MaxRecordData bytes, one of them the width byte, so a piece is
  // 8223 characters compressed or 4111 wide. E.g. 10000 one-byte characters give pieces of 8223
  // and 1777.
  const size_t perRecord = (escher::MaxRecordData - 1) / (wide ? 2 : 1);
  for (size_t at = 0; at < text.size(); at += perRecord) {
    TBytes piece{static_cast<uint8_t>(wide ? 1 : 0)};
    for (char16_t c : text.substr(at, perRecord)) {
      if (wide)
        cells::AppendU16(piece, c);
      else
        piece.push_back(static_cast<uint8_t>(c));
    }
    tail->AddContinue(std::make_unique<TBaseRecord>(RecordIdContinue, std::move(piece)));
    tail = tail->ContinueRecord();
  }
  // There are two 8-byte runs, both with font 0. The first starts at character 0; the second
  // starts at character text.size(), the value set at offset 8.
  TBytes runs(16);
  cells::SetU16(&runs[8], static_cast<uint16_t>(text.size()));
  tail->AddContinue(std::make_unique<TBaseRecord>(RecordIdContinue, std::move(runs)));
  return head;
}

std::vector<uint8_t> PictureObjData(uint16_t objectId, TBlipType type) {
  TBytes obj;
  cells::AppendU16(obj, 0x0015);  // ftCmo
  cells::AppendU16(obj, 18);
  cells::AppendU16(obj, ObjTypePicture);
  cells::AppendU16(obj, objectId);
  cells::AppendU16(obj, CmoLockedPrintAutoFillLine);
  obj.resize(obj.size() + 12);
  cells::AppendU16(obj, 0x0007);  // ftCf: the clipboard format of the picture
  cells::AppendU16(obj, 2);
  // EMF and WMF pictures get the metafile clipboard format, DIB the bitmap one, and every other
  // type 0xFFFF.
  cells::AppendU16(obj, type == TBlipType::Emf || type == TBlipType::Wmf ? CfEmf
                        : type == TBlipType::Dib                         ? CfBitmap
                                                                         : CfOther);
  cells::AppendU16(obj, 0x0008);  // ftPioGrbit: no picture options
  cells::AppendU16(obj, 2);
  cells::AppendU16(obj, 0);
  cells::AppendU32(obj, 0);  // ftEnd
  return obj;
}

}  // namespace xls
