#pragma once
// RAID: the 32-bit id of a slot in a table that reuses its slots (window ids, node ids).
//
// - Low 16 bits: the slot index. High 16 bits: the slot's version, bumped each time the slot is
//   freed, so an id kept after its slot was freed is recognised as stale.
// - -1 (index 65535, version 65535) means no id. Tables never hand out index 65535, so no live id
//   reads as -1.
// - Converts implicitly to and from int32_t: that is the form in which ids travel (to scripts,
//   through logs) and compare.
#include <cstdint>

namespace QZ::Framework {

class RAID {
 public:
  // "NULL" in the system's own terms (the name itself is taken by the C macro).
  static constexpr int32_t NULL_ID = -1;

  constexpr RAID() = default;
  constexpr RAID(int32_t intValue) : m_Value(static_cast<uint32_t>(intValue)) {}
  constexpr RAID(uint16_t index, uint16_t version)
      : m_Value(static_cast<uint32_t>(index) | static_cast<uint32_t>(version) << 16) {}

  constexpr uint16_t index() const { return static_cast<uint16_t>(m_Value & 0xFFFFu); }
  constexpr uint16_t version() const { return static_cast<uint16_t>(m_Value >> 16); }
  constexpr int32_t intValue() const { return static_cast<int32_t>(m_Value); }
  constexpr bool IsNull() const { return intValue() == NULL_ID; }

  constexpr operator int32_t() const { return intValue(); }

 private:
  uint32_t m_Value = static_cast<uint32_t>(NULL_ID);
};

}  // namespace QZ::Framework
