#pragma once
// WndPool: the table of window records; window ids are RAIDs of its slots.
//
// - Alloc: reuses the most recently freed slot first (its version + 1, wrapping 65535 -> 0), else
//   the next unused slot (version 0). So the first window of the process is id 0, and freeing
//   slot 3 (id 3) and allocating again gives 65536 + 3. The slot's record is reset (or made, with
//   its tree) and gets the new id.
// - At most MAX_SLOTS slots (indexes 0..65534): index 65535 would make id -1 at version 65535, and
//   a 17th index bit would alias slot 0. Beyond that Alloc logs "WndPool: 窗口数量超过上限 65535"
//   and returns -1.
// - Get(id): the record while `id` is live (index in use, the slot active and its id equal to `id`
//   in full), else null. IsValid is the same test. -1 and stale ids are never live.
// - Free(id): when live, the slot goes on the free stack, inactive, and its record is Reset (root
//   destroyed, no callback). Otherwise nothing.
// - Records are owned by the pool while the engine lives and never move: a WndBase* stays valid,
//   though it may stand for another window once its id was freed (hold ids, not records). When the
//   engine goes (after its scene), the pool starts again empty: ids count from 0.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "QZUIFramework/windows/WndBase.h"
#include "engine/core/Engine.h"
#include "support/RAID.h"

namespace QZ::Framework {

class WndPool {
 public:
  static constexpr int32_t INITIAL_CAPACITY = 32;
  static constexpr int32_t MAX_SLOTS = 0xFFFF;

  struct Slot {
    RAID id;
    bool active = false;
    std::unique_ptr<WndBase> wnd;
    void Alloc(RAID newId);
  };

  static RAID Alloc();
  static WndBase* Get(RAID id) {
    const uint16_t index = id.index();
    if (index >= m_SlotCount) return nullptr;
    const Slot& slot = m_Slots[index];
    return slot.id == id && slot.active ? slot.wnd.get() : nullptr;
  }
  static bool IsValid(RAID id) { return Get(id) != nullptr; }
  // The records in use, in slot order (a snapshot: `visit` may show, hide or free windows).
  static std::vector<RAID> ActiveIds();
  static void Free(RAID id);

  static int32_t slotCount() { return m_SlotCount; }
  static int32_t freeCount() { return static_cast<int32_t>(m_FreeSlots.size()); }
  static int32_t capacity() { return static_cast<int32_t>(m_Slots.size()); }

  // Tests only: frees every window and forgets all slots, so ids start again from 0. Records stay
  // allocated (a load in flight still refers to its record, and discards its instance).
  static void ClearForTests();

 private:
  static std::vector<Slot>& m_Slots;
  static int32_t& m_SlotCount;
  static std::vector<uint16_t>& m_FreeSlots;  // most recently freed last

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    std::vector<Slot> m_Slots;
    int32_t m_SlotCount = 0;
    std::vector<uint16_t> m_FreeSlots;  // most recently freed last
    // Records of ClearForTests: kept alive because a pending load may still resume into one.
    std::vector<std::unique_ptr<WndBase>> retired;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
