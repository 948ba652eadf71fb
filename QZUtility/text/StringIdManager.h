#pragma once
// String interning: every distinct string gets a small integer id for as long as its table lives.
//
// StringInternTable is the table itself (also used by the window system's ShortStringId, which
// keeps its own, separate instance); StringIdManager is the process-wide one that scripts and
// framework code share.
//
// - Ids are handed out densely in order of first registration; the empty string is always id 0.
// - Comparison is ordinal and case-sensitive ("a" and "A" are two ids).
// - Stable storage: a string returned by id stays valid (same address, same text) while other
//   strings are interned. Only Clear() invalidates what was handed out before it.
// - Main thread only; nothing here locks.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace QZ::Framework {

class StringInternTable {
 public:
  StringInternTable();

  // The id of `str`, or -1 when it was never interned. Never adds.
  int32_t Find(std::string_view str) const {
    const Key key = MakeKey(str);
    std::size_t slot = 0;
    return Probe(str, key, slot);
  }
  // The id of `str`, interning it first when it is new (it then gets id Count()).
  int32_t Intern(std::string_view str) {
    const Key key = MakeKey(str);
    std::size_t slot = 0;
    const int32_t id = Probe(str, key, slot);
    return id >= 0 ? id : Add(str, key, slot);
  }
  // The string of `id`; the empty string for a negative id or an id not handed out yet.
  const std::string& Get(int32_t id) const;
  bool Contains(int32_t id) const { return id >= 0 && id < Count(); }
  int32_t Count() const { return static_cast<int32_t>(m_Views.size()); }
  // Back to the empty string alone, id 0. References returned before are dangling afterwards.
  void Clear();

 private:
  // A string's length and two words read from its ends (overlapping loads): for up to 16 bytes
  // they are the whole string, so most lookups compare three numbers and never the text.
  struct Key {
    uint64_t w0;
    uint64_t w1;
    uint32_t size;
    uint32_t hash;
  };
  // Open addressing with linear probing over a power-of-two array, kept at most half full.
  struct Slot {
    uint64_t w0 = 0;
    uint64_t w1 = 0;
    uint32_t size = 0;
    int32_t id = -1;  // -1: empty
  };
  static constexpr uint32_t WHOLE_IN_KEY = 16;

  static uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static uint64_t Load4(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static Key MakeKey(std::string_view str) {
    const char* p = str.data();
    const std::size_t n = str.size();
    Key k{0, 0, static_cast<uint32_t>(n), 0};
    if (n >= 8) {
      k.w0 = Load8(p);
      k.w1 = Load8(p + n - 8);
      // Longer strings: fold the middle in too, so that the hash sees every byte.
      for (std::size_t i = 8; i + 8 < n; i += 8)
        k.w1 = (k.w1 ^ Load8(p + i)) * 0x9E3779B97F4A7C15ull;
    } else if (n >= 4) {
      k.w0 = Load4(p);
      k.w1 = Load4(p + n - 4);
    } else if (n > 0) {
      k.w0 = static_cast<uint64_t>(static_cast<uint8_t>(p[0])) << 16 |
             static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8 |
             static_cast<uint8_t>(p[n - 1]);
    }
    uint64_t h = (k.w0 ^ 0x9E3779B97F4A7C15ull ^ n) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 31) ^ k.w1) * 0x94D049BB133111EBull;
    k.hash = static_cast<uint32_t>(h ^ (h >> 32));
    return k;
  }
  int32_t Probe(std::string_view str, const Key& key, std::size_t& slot) const {
    const std::size_t mask = m_Slots.size() - 1;
    for (slot = key.hash & mask;; slot = (slot + 1) & mask) {
      const Slot& s = m_Slots[slot];
      if (s.id < 0) return -1;
      if (s.w0 == key.w0 && s.w1 == key.w1 && s.size == key.size &&
          (key.size <= WHOLE_IN_KEY || m_Views[static_cast<std::size_t>(s.id)] == str))
        return s.id;
    }
  }
  int32_t Add(std::string_view str, const Key& key, std::size_t slot);
  void Grow();

  std::deque<std::string> m_Strings;      // id -> string; a deque never moves its elements
  std::vector<std::string_view> m_Views;  // id -> view of m_Strings[id]
  std::vector<uint32_t> m_Hashes;         // id -> hash, for growing
  std::vector<Slot> m_Slots;
};

// The process-wide string ids.
// - Query(null) is 0, like the empty string; GetString of an id outside [0, count) logs
//   "StringIdManager.GetString: id {0} out of range" through Common::LogError and returns "".
// - s_StringId is the last id given (count - 1).
class StringIdManager {
 public:
  static int32_t Query(std::string_view str);
  static int32_t Query(const char* str);
  static const std::string& GetString(int32_t id);
  // Forgets every id; the empty string is 0 again. Strings returned before become invalid.
  static void Clear();

  static int32_t lastId() { return Table().Count() - 1; }

 private:
  static StringInternTable& Table();
};

}  // namespace QZ::Framework
