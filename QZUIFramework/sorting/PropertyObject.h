#pragma once
// PropertyObject: authored key/value strings on an object (read by the sorting pass for
// "__mixSortingOrder" and by WndManipulator.PropertyObject_GetValue).
// - Authored as two parallel lists; on creation the first min(|keys|, |values|) pairs fill the map
//   (a later duplicate key overwrites) and both lists are dropped.
// - GetValue: the value, or null when the key is missing.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Component.h"

namespace QZ::Framework {

class PropertyObject : public engine::Behaviour {
 public:
  void Awake() override;
  const std::string* GetValue(const std::string& key) const;
  const std::unordered_map<std::string, std::string>& runtimeProperties() const {
    return m_Properties;
  }

  // Authored.
  std::vector<std::string> m_KeySet;
  std::vector<std::string> m_ValueSet;

 private:
  std::unordered_map<std::string, std::string> m_Properties;
};

}  // namespace QZ::Framework
