#pragma once
// IdAllocator: hands out 16-bit indexes, reusing freed ones last freed first.
//
// - Alloc pops the last freed index, or returns the next index never handed out. INVALID (65535)
//   is never handed out, so an index fits a RAID without ever making it -1; once every other
//   index is in use Alloc returns INVALID.
// - Free(index) makes an index available again. Each index handed out may be freed once; INVALID
//   and indexes never handed out are ignored.
// - Reset forgets every index: the next Alloc returns 0.
#include <cstdint>
#include <vector>

namespace QZ::Framework {

class IdAllocator {
 public:
  static constexpr uint16_t INVALID = 0xFFFF;

  IdAllocator();
  uint16_t Alloc();
  void Free(uint16_t id);
  void Reset();

 private:
  uint32_t m_NextId = 0;
  std::vector<uint16_t> m_FreeStack;
};

}  // namespace QZ::Framework
