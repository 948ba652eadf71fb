/*
 * Hands out window ids and keeps the record behind each. Alloc picks a slot and its id,
 * Slot::Alloc prepares the record, and Free resets that record and stacks the index for the next
 * Alloc. A record stays with its slot between windows, so only a slot's first use builds one.
 */
#include "QZUIFramework/windows/WndPool.h"

#include "QZUtility/log/Common.h"

namespace QZ::Framework {

std::vector<WndPool::Slot>& WndPool::m_Slots = s().m_Slots;
int32_t& WndPool::m_SlotCount = s().m_SlotCount;
std::vector<uint16_t>& WndPool::m_FreeSlots = s().m_FreeSlots;


void WndPool::Slot::Alloc(RAID newId) {
  id = newId;
  active = true;
  if (wnd) wnd->Reset();
  else wnd = std::make_unique<WndBase>();
  wnd->id = newId;
}

RAID WndPool::Alloc() {
  RAID newId;
  if (!m_FreeSlots.empty()) {
    const uint16_t index = m_FreeSlots.back();
    m_FreeSlots.pop_back();
    // Raising the version makes ids kept from the slot's earlier window fail the full comparison
    // in Get.
    const auto version =
        static_cast<uint16_t>(m_Slots[index].id.version() + 1);  // wraps 65535 -> 0
    newId = RAID(index, version);
  } else {
    if (m_SlotCount >= MAX_SLOTS) {
      Common::LogError("WndPool: 窗口数量超过上限 65535");
      return RAID::NULL_ID;
    }
    // Doubles when full, 32 to 64 and so on. Slots move, but each WndBase stays put behind its
    // unique_ptr.
    if (m_Slots.empty()) m_Slots.resize(INITIAL_CAPACITY);
    else if (m_SlotCount == static_cast<int32_t>(m_Slots.size()))
      m_Slots.resize(m_Slots.size() * 2);
    newId = RAID(static_cast<uint16_t>(m_SlotCount), 0);
    ++m_SlotCount;
  }
  m_Slots[newId.index()].Alloc(newId);
  return newId;
}

void WndPool::Free(RAID id) {
  if (!IsValid(id)) return;
  Slot& slot = m_Slots[id.index()];
  m_FreeSlots.push_back(id.index());
  // Cleared before Reset, so a lookup of this id during the reset finds nothing.
  slot.active = false;
  slot.wnd->Reset();
}

void WndPool::ClearForTests() {
  for (int32_t i = 0; i < m_SlotCount; ++i) {
    Slot& slot = m_Slots[static_cast<std::size_t>(i)];
    if (!slot.wnd) continue;
    slot.wnd->Reset();
    s().retired.push_back(std::move(slot.wnd));
  }
  m_Slots.clear();
  m_SlotCount = 0;
  m_FreeSlots.clear();
}

std::vector<RAID> WndPool::ActiveIds() {
  std::vector<RAID> ids;
  for (int32_t i = 0; i < m_SlotCount; ++i) {
    if (m_Slots[static_cast<std::size_t>(i)].active)
      ids.push_back(m_Slots[static_cast<std::size_t>(i)].id);
  }
  return ids;
}

}  // namespace QZ::Framework
