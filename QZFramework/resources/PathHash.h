#pragma once
// The hash of the resource path maps (PathManager's name map, ResourceManager's typed maps).
//
// - A lookup of a resource path asks two maps: the name map with the path as given, then a typed
//   map with the path minus its extension. Both keys hash in one pass (HashPathAndStem).
// - HashedPath carries a key with its hash; the maps take it as a heterogeneous key and do not hash
//   it again. Plain string views work as keys too (hashed on the spot).
// - PathHash is deliberately not noexcept: libstdc++ then keeps each key's hash in its node, so a
//   lookup never rehashes the keys that share its bucket.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace QZ::Framework {

struct HashedPath {
  std::string_view text;
  std::size_t hash;
};

namespace detail {
constexpr uint64_t kPathHashSeed = 0x2545F4914F6CDD1Dull;

inline uint64_t MixWord(uint64_t state, uint64_t word) {
  state = (state ^ word) * 0x9E3779B97F4A7C15ull;
  return state ^ (state >> 29);
}
inline uint64_t LoadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
// The bytes [begin, end) of `data` (fewer than 8) as one word. Read as the 8 bytes that end at
// `end` where there are that many (no byte-wise copy, which would stall the load that follows).
inline uint64_t TailWord(const char* data, std::size_t begin, std::size_t end) {
  const std::size_t count = end - begin;
  if (count == 0) return 0;
  if (end >= 8) {
    uint64_t w = LoadWord(data + end - 8);
    if constexpr (std::endian::native == std::endian::little) return w >> (8 * (8 - count));
    else return w & ((uint64_t{1} << (8 * count)) - 1);
  }
  uint64_t w = 0;
  for (std::size_t i = 0; i < count; ++i)
    w |= static_cast<uint64_t>(static_cast<unsigned char>(data[begin + i])) << (8 * i);
  return w;
}
// The last, partial word and the length, then an avalanche.
inline std::size_t Finish(uint64_t state, uint64_t tail, std::size_t size) {
  state = MixWord(state ^ (static_cast<uint64_t>(size) << 32), tail);
  state *= 0x94D049BB133111EBull;
  state ^= state >> 31;
  return static_cast<std::size_t>(state);
}
}  // namespace detail

inline std::size_t HashPath(std::string_view text) {
  uint64_t state = detail::kPathHashSeed;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8)
    state = detail::MixWord(state, detail::LoadWord(text.data() + i));
  return detail::Finish(state, detail::TailWord(text.data(), i, text.size()), text.size());
}

// HashPath(path) and HashPath(path.substr(0, stemSize)) in one pass (stemSize <= path.size()):
// the stem's whole words are the path's first words, and the length only enters at the end.
inline void HashPathAndStem(std::string_view path, std::size_t stemSize, std::size_t& pathHash,
                            std::size_t& stemHash) {
  uint64_t state = detail::kPathHashSeed;
  std::size_t i = 0;
  for (; i + 8 <= stemSize; i += 8)
    state = detail::MixWord(state, detail::LoadWord(path.data() + i));
  stemHash = detail::Finish(state, detail::TailWord(path.data(), i, stemSize), stemSize);
  for (; i + 8 <= path.size(); i += 8)
    state = detail::MixWord(state, detail::LoadWord(path.data() + i));
  pathHash = detail::Finish(state, detail::TailWord(path.data(), i, path.size()), path.size());
}

struct PathHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return HashPath(text); }
  std::size_t operator()(const HashedPath& key) const { return key.hash; }
};

struct PathEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  bool operator()(const HashedPath& a, std::string_view b) const { return a.text == b; }
  bool operator()(std::string_view a, const HashedPath& b) const { return a == b.text; }
};

}  // namespace QZ::Framework
