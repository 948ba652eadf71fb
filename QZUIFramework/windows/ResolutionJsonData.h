#pragma once
// ResolutionJsonData: the resolution rules in "Data/cfgjson/resolution" (member names are the keys).
//   {"minResolution": [1280, 720], "maxResolution": [1560, 720], "useMaxSize": false}
// Missing keys keep the defaults (empty arrays, false); UIScaler::Init refuses arrays with fewer
// than two numbers and bounds that are not positive and finite, or where min exceeds max.
#include <nlohmann/json.hpp>
#include <vector>

namespace QZ::Framework {

struct ResolutionJsonData {
  std::vector<double> minResolution;
  std::vector<double> maxResolution;
  bool useMaxSize = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ResolutionJsonData, minResolution, maxResolution,
                                                useMaxSize)

}  // namespace QZ::Framework
