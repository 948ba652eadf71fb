#pragma once
// UIEventData: one call held back by a UIEvent until it is initialised.
#include <any>
#include <string>
#include <vector>

namespace QZ::Framework {

class UIEventData {
 public:
  UIEventData() = default;
  UIEventData(std::string name, std::vector<std::any> data)
      : name(std::move(name)), data(std::move(data)) {}

  std::string name;
  std::vector<std::any> data;
};

}  // namespace QZ::Framework
