/*
 * Collects a sheet drawing's pictures by walking its shape tree and looking each shape's pib up in
 * the workbook's picture store. ReadSheetPictures hands each top-level DgContainer's group
 * containers to TPictureCollector. The collector walks them recursively, reads each shape's
 * deleted flag, pib and anchor through ReadShape, and resolves the pib against the store it read
 * once at construction. Decoding draws on one byte budget shared by all shapes, so a picture used
 * many times cannot multiply the output without bound.
 */
#include "xls/drawing/sheet_pictures.h"

#include <optional>

#include "cells/coding.h"
#include "xls/drawing/blip_store.h"

namespace xls {

namespace {

constexpr int MaxGroupDepth = 16;
constexpr uint16_t PropPib = 0x0104;  // blip id: 1-based entry of the picture store
// The mask keeps the property number and drops the two top bits, so the 0x4104 the writer stores
// matches PropPib.
constexpr uint16_t PropIdMask = 0x3FFF;
constexpr uint16_t PropComplex = 0x8000;
constexpr size_t PropSize = 6;
constexpr uint32_t SpDeleted = 0x0008;
constexpr size_t AnchorSize = 18;
// Picture bytes handed out in all, beyond the input's own size: a picture
// used by many shapes is copied for each, and a sheet must not turn a small
// file into gigabytes.
constexpr size_t ExtraOutputBudget = size_t{256} << 20;

struct TShape {
  std::optional<TClientAnchor> Anchor;
  uint32_t Pib = 0;
  bool Deleted = false;
};

TClientAnchor ReadAnchor(std::span<const uint8_t> body) {
  const uint8_t* p = body.data();
  return {cells::GetU16(p),      cells::GetU16(p + 2),  cells::GetU16(p + 4),
          cells::GetU16(p + 6),  cells::GetU16(p + 8),  cells::GetU16(p + 10),
          cells::GetU16(p + 12), cells::GetU16(p + 14), cells::GetU16(p + 16)};
}

// The pib of an FOPT's property table; 0 when absent.
uint32_t ReadPib(const TEscherRecord& opt) {
  // Inst is the property count, but it is capped by the number of 6-byte entries the body holds,
  // so a false count cannot read past the body. A pib marked complex is skipped.
  const size_t count = std::min<size_t>(opt.Inst, opt.Body.size() / PropSize);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = opt.Body.data() + i * PropSize;
    const uint16_t id = cells::GetU16(p);
    if ((id & PropIdMask) == PropPib && !(id & PropComplex)) return cells::GetU32(p + 2);
  }
  return 0;
}

TShape ReadShape(std::span<const uint8_t> spContainer) {
  TShape shape;
  ForEachEscherRecord(spContainer, [&](const TEscherRecord& record) {
    switch (record.Type) {
      case escher::Sp:
        if (record.Body.size() >= 8)
          shape.Deleted = cells::GetU32(record.Body.data() + 4) & SpDeleted;
        break;
      case escher::Opt:
        // The first FOPT that yields a nonzero pib wins; for the anchor, the last record of at
        // least 18 bytes wins.
        if (!shape.Pib) shape.Pib = ReadPib(record);
        break;
      case escher::ClientAnchor:
        if (record.Body.size() >= AnchorSize) shape.Anchor = ReadAnchor(record.Body);
        break;
      default:
        break;
    }
  });
  return shape;
}

class TPictureCollector {
 public:
  TPictureCollector(std::span<const uint8_t> group, size_t budget)
      : store_(ReadBlipStore(group)), budget_(budget) {}

  // Shapes of a group container; the first shape is the group's own, whose
  // anchor the others inherit when they have none.
  void WalkGroup(std::span<const uint8_t> spgr, std::optional<TClientAnchor> anchor, int depth) {
    // The depth cap bounds the recursion over nested group containers. Groups nested deeper than
    // 16 levels are ignored, together with their shapes.
    if (depth > MaxGroupDepth) return;
    bool first = true;
    ForEachEscherRecord(spgr, [&](const TEscherRecord& record) {
      // Atoms are skipped without using up the group's first position.
      if (!record.IsContainer()) return;
      if (record.Type == escher::SpContainer) {
        TShape shape = ReadShape(record.Body);
        if (!shape.Anchor) shape.Anchor = anchor;
        // Only the first container, when it is a shape, passes its anchor, own or inherited, to
        // the shapes after it and to nested groups.
        if (first) anchor = shape.Anchor;
        if (!shape.Deleted) Add(shape);
      } else if (record.Type == escher::SpgrContainer) {
        WalkGroup(record.Body, anchor, depth + 1);
      }
      first = false;
    });
  }

  std::vector<TDrawingPicture> Take() { return std::move(pictures_); }

 private:
  void Add(const TShape& shape) {
    // pib is 1-based: 0 means no picture, and a pib past the store's entries is ignored.
    if (!shape.Pib || !shape.Anchor || shape.Pib > store_.size()) return;
    const TBlipStoreEntry& entry = store_[shape.Pib - 1];
    if (!entry.Blip) return;
    std::optional<TBlip> blip = DecodeBlip(*entry.Blip, budget_);
    if (!blip) return;
    // The decoded size is taken from the shared budget, so each later picture gets only what is
    // left.
    budget_ -= blip->Data.size();
    pictures_.push_back({blip->Type, std::move(blip->Data), *shape.Anchor});
  }

  std::vector<TBlipStoreEntry> store_;
  size_t budget_;
  std::vector<TDrawingPicture> pictures_;
};

}  // namespace

std::vector<TDrawingPicture> ReadSheetPictures(std::span<const uint8_t> groupStream,
                                               std::span<const uint8_t> sheetStream) {
  // E.g. a 1 MB group stream and a 100 KB sheet stream allow 1.1 MB plus 256 MiB of decoded
  // picture bytes.
  TPictureCollector collector(groupStream,
                              groupStream.size() + sheetStream.size() + ExtraOutputBudget);
  ForEachEscherRecord(sheetStream, [&](const TEscherRecord& dg) {
    // Only top-level DgContainers and their direct SpgrContainer children are walked, each
    // starting with no inherited anchor.
    if (dg.Type != escher::DgContainer || !dg.IsContainer()) return;
    ForEachEscherRecord(dg.Body, [&](const TEscherRecord& record) {
      if (record.Type == escher::SpgrContainer && record.IsContainer())
        collector.WalkGroup(record.Body, std::nullopt, 0);
    });
  });
  return collector.Take();
}

}  // namespace xls
