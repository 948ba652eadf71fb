#pragma once
// Sorting layers: named drawing bands. A canvas (or renderer) on a higher layer value draws above
// (and is hit before) one on a lower value, whatever their sorting orders.
//
// - Built in, bottom to top by value: "Default", "MapEffectBack", "MapObject", "MapEffectFront",
//   "MapTop", "UI". Ids are stable and distinct from values: "Default" 0, "UI" 1, "MapObject" 2,
//   "MapEffectFront" 3, "MapEffectBack" 4, "MapTop" 5; added layers get the next ids.
// - Add(name) puts a new layer on top and returns its id; an existing name returns its id unchanged.
// - Lookups of an unknown name or id give the "Default" layer's id 0 / value 0 / name "".
// Main thread only; the table lives for the process.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayer {
 public:
  int id = 0;
  std::string name;
  int value = 0;

  static int NameToID(std::string_view name);
  static std::string IDToName(int id);
  static bool IsValid(int id);
  static int GetLayerValueFromID(int id);
  static int GetLayerValueFromName(std::string_view name);
  static int Add(std::string name);
  // Every layer, bottom to top.
  static const std::vector<SortingLayer>& layers();
};

}  // namespace engine
