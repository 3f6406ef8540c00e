#include "xls/drawing/blip_store.h"

#include "cells/coding.h"

namespace xls {

namespace {

bool IsBlip(const TEscherRecord& record) {
  return record.Type >= escher::BlipFirst && record.Type <= escher::BlipLast;
}

// The blip embedded in an FBSE after its fixed part and name, or the blip at
// its foDelay offset in the drawing group.
std::optional<TEscherRecord> BseBlip(const TEscherRecord& bse, std::span<const uint8_t> group) {
  if (bse.Body.size() < bse::FixedSize) return std::nullopt;
  const size_t embedded = bse::FixedSize + bse.Body[bse::NameLength];
  std::optional<TEscherRecord> blip = ReadEscherRecord(bse.Body, embedded);
  if (blip && IsBlip(*blip)) return blip;
  blip = ReadEscherRecord(group, cells::GetU32(bse.Body.data() + 28));
  if (blip && IsBlip(*blip)) return blip;
  return std::nullopt;
}

}  // namespace

std::vector<TBlipStoreEntry> ReadBlipStore(std::span<const uint8_t> groupStream) {
  std::vector<TBlipStoreEntry> entries;
  std::optional<TEscherRecord> dgg = FindEscherChild(groupStream, escher::DggContainer);
  if (!dgg || !dgg->IsContainer()) return entries;
  std::optional<TEscherRecord> store = FindEscherChild(dgg->Body, escher::BStoreContainer);
  if (!store || !store->IsContainer()) return entries;
  ForEachEscherRecord(store->Body, [&](const TEscherRecord& record) {
    if (record.Type == escher::Bse) {
      entries.push_back({record, BseBlip(record, groupStream)});
    } else if (IsBlip(record)) {
      // A blip right after an FBSE that holds none is that FBSE's blip.
      if (!entries.empty() && entries.back().Bse && !entries.back().Blip)
        entries.back().Blip = record;
      else
        entries.push_back({std::nullopt, record});
    }
  });
  return entries;
}

}  // namespace xls
