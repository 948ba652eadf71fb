/*
 * Folds the authored lists into a hash map in Awake; before that, GetValue finds nothing.
 */
#include "QZUIFramework/sorting/PropertyObject.h"

#include <algorithm>

namespace QZ::Framework {

void PropertyObject::Awake() {
  const std::size_t n = std::min(m_KeySet.size(), m_ValueSet.size());
  for (std::size_t i = 0; i < n; ++i) m_Properties[m_KeySet[i]] = m_ValueSet[i];
  m_KeySet = {};
  m_ValueSet = {};
}

// The pointer refers into the map, so callers must not outlive this object with it.
const std::string* PropertyObject::GetValue(const std::string& key) const {
  auto it = m_Properties.find(key);
  return it == m_Properties.end() ? nullptr : &it->second;
}

}  // namespace QZ::Framework
