/*
 * Interns strings as small integer ids and maps ids back to text. The header's inline lookup
 * probes the slot array; on a miss, Add stores the string under the next id and Grow doubles the
 * array when it fills up. StringIdManager forwards to one shared table, built on first use.
 */
#include "QZUtility/text/StringIdManager.h"

#include "engine/core/Log.h"

namespace QZ::Framework {

namespace {
constexpr std::size_t INITIAL_SLOTS = 64;

const std::string& EmptyString() {
  static const std::string empty;
  return empty;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// StringInternTable
// ---------------------------------------------------------------------------------------------
StringInternTable::StringInternTable() { Clear(); }

// `slot` must be the empty one where Probe stopped for this same string, with no change to the
// table in between.
int32_t StringInternTable::Add(std::string_view str, const Key& key, std::size_t slot) {
  const int32_t id = Count();
  const std::string& stored = m_Strings.emplace_back(str);
  m_Views.emplace_back(stored);
  m_Hashes.push_back(key.hash);
  m_Slots[slot] = {key.w0, key.w1, key.size, id};
  // The 33rd string, counting the empty one, takes 64 slots to 128. Probe ends only on a match or
  // an empty slot, so it relies on this spare room.
  if (m_Views.size() * 2 > m_Slots.size()) Grow();
  return id;
}

const std::string& StringInternTable::Get(int32_t id) const {
  return Contains(id) ? m_Strings[static_cast<std::size_t>(id)] : EmptyString();
}

void StringInternTable::Clear() {
  m_Strings.clear();
  m_Views.clear();
  m_Hashes.clear();
  m_Slots.assign(INITIAL_SLOTS, Slot{});
  // Takes id 0, so it must run after the slots are reset and before any other string.
  Intern({});
}

void StringInternTable::Grow() {
  std::vector<Slot> old(m_Slots.size() * 2);
  old.swap(m_Slots);
  const std::size_t mask = m_Slots.size() - 1;
  for (const Slot& s : old) {
    if (s.id < 0) continue;
    // Stored strings are distinct, so the first free slot will do and no text is compared.
    std::size_t i = m_Hashes[static_cast<std::size_t>(s.id)] & mask;
    while (m_Slots[i].id >= 0) i = (i + 1) & mask;
    m_Slots[i] = s;
  }
}

// ---------------------------------------------------------------------------------------------
// StringIdManager
// ---------------------------------------------------------------------------------------------
StringInternTable& StringIdManager::Table() {
  static StringInternTable table;
  return table;
}

int32_t StringIdManager::Query(std::string_view str) { return Table().Intern(str); }

int32_t StringIdManager::Query(const char* str) { return str ? Table().Intern(str) : 0; }

const std::string& StringIdManager::GetString(int32_t id) {
  StringInternTable& table = Table();
  if (!table.Contains(id)) {
    // Straight to the engine log: the text folder sits below Common (which formats with it).
    engine::Debug::LogError("StringIdManager.GetString: id " + std::to_string(id) +
                            " out of range");
    return EmptyString();
  }
  return table.Get(id);
}

void StringIdManager::Clear() { Table().Clear(); }

}  // namespace QZ::Framework
