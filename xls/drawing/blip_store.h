// The drawing group's picture store (BStoreContainer): one entry per FBSE,
// numbered from 1 as the shapes' pib property names them. The blip of an
// entry sits inside its FBSE, or (as some writers store it) as the record
// right after it, or at the FBSE's foDelay offset in the drawing group.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "xls/drawing/escher_record.h"

namespace xls {

struct TBlipStoreEntry {
  std::optional<TEscherRecord> Bse;   // absent for a blip stored without an FBSE
  std::optional<TEscherRecord> Blip;  // absent when the entry holds no readable blip
};

// FBSE body fields.
namespace bse {
inline constexpr size_t Uid = 2;
inline constexpr size_t Size = 20;
inline constexpr size_t Ref = 24;
inline constexpr size_t NameLength = 33;
inline constexpr size_t FixedSize = 36;
}  // namespace bse

// The entries of the first DggContainer's BStoreContainer in groupStream.
std::vector<TBlipStoreEntry> ReadBlipStore(std::span<const uint8_t> groupStream);

}  // namespace xls
