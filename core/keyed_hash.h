// SipHash-1-3 (Aumasson and Bernstein) with a key drawn once per process from
// the system's random source. Without the key no one can compute inputs that
// share a hash, so tables indexed by it cannot be flooded by crafted files.
#pragma once

#include <cstdint>
#include <cstring>

namespace core {

struct THashKey {
  uint64_t K0, K1;
};

// The process's key, drawn on first use.
const THashKey& ProcessHashKey();

// The hash of a message fed as little-endian 8-byte words.
class TKeyedHash {
 public:
  explicit TKeyedHash(const THashKey& key = ProcessHashKey())
      : v0_(key.K0 ^ 0x736f6d6570736575ull),
        v1_(key.K1 ^ 0x646f72616e646f6dull),
        v2_(key.K0 ^ 0x6c7967656e657261ull),
        v3_(key.K1 ^ 0x7465646279746573ull) {}

  void AddWord(uint64_t word) {
    v3_ ^= word;
    Round();
    v0_ ^= word;
  }
  // The hash of the words added, then `tail`, the message's last `length`
  // % 8 bytes (fewer than 8) as a little-endian number; length is the
  // message's size in bytes.
  uint64_t Finish(uint64_t tail, uint64_t length) {
    AddWord(length << 56 | tail);
    v2_ ^= 0xFF;
    Round();
    Round();
    Round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  static uint64_t Rotate(uint64_t x, int bits) { return x << bits | x >> (64 - bits); }
  void Round() {
    v0_ += v1_;
    v1_ = Rotate(v1_, 13) ^ v0_;
    v0_ = Rotate(v0_, 32);
    v2_ += v3_;
    v3_ = Rotate(v3_, 16) ^ v2_;
    v0_ += v3_;
    v3_ = Rotate(v3_, 21) ^ v0_;
    v2_ += v1_;
    v1_ = Rotate(v1_, 17) ^ v2_;
    v2_ = Rotate(v2_, 32);
  }

  uint64_t v0_, v1_, v2_, v3_;
};

// The keyed hash of n bytes (little-endian words, as SipHash reads them).
inline uint64_t HashBytesKeyed(const uint8_t* p, size_t n, const THashKey& key = ProcessHashKey()) {
  TKeyedHash hash(key);
  const size_t total = n;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    hash.AddWord(word);  // little-endian machines only, as the rest of the engine
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < n; ++i) tail |= uint64_t(p[i]) << (8 * i);
  return hash.Finish(tail, total);
}

}  // namespace core
