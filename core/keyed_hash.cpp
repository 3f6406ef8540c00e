/*
 * Draws the process's hash key once from std::random_device on first call; later calls return that
 * same key.
 */
#include "core/keyed_hash.h"

#include <random>

namespace core {

const THashKey& ProcessHashKey() {
  static const THashKey key = [] {
    std::random_device random;  // getrandom(2) on Linux
    auto draw = [&] { return uint64_t(random()) << 32 | random(); };
    const uint64_t k0 = draw();
    return THashKey{k0, draw()};
  }();
  return key;
}

}  // namespace core
