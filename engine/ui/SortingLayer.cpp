/*
 * Maps layer names and ids to drawing order through one table held by the engine. Lookups scan it
 * linearly and fall back to 0 or an empty name, while Add appends to it.
 */
#include "engine/ui/SortingLayer.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

namespace {
// The built-in layers are constants; layers added at run time go with the engine.
struct Table {
  // Bottom to top: the map's bands sit under the UI.
  std::vector<SortingLayer> layers = {
      {0, "Default", 0},        {4, "MapEffectBack", 1}, {2, "MapObject", 2},
      {3, "MapEffectFront", 3}, {5, "MapTop", 4},        {1, "UI", 5},
  };
};
std::vector<SortingLayer>& table() { return EngineOwned<Table>().layers; }

// The pointer goes into the vector, so it must not be kept across Add, which may move the
// elements.
const SortingLayer* ById(int id) {
  for (const SortingLayer& l : table())
    if (l.id == id) return &l;
  return nullptr;
}

const SortingLayer* ByName(std::string_view name) {
  for (const SortingLayer& l : table())
    if (l.name == name) return &l;
  return nullptr;
}
}  // namespace

int SortingLayer::NameToID(std::string_view name) {
  const SortingLayer* l = ByName(name);
  return l ? l->id : 0;
}

std::string SortingLayer::IDToName(int id) {
  const SortingLayer* l = ById(id);
  return l ? l->name : std::string();
}

bool SortingLayer::IsValid(int id) { return ById(id) != nullptr; }

int SortingLayer::GetLayerValueFromID(int id) {
  const SortingLayer* l = ById(id);
  return l ? l->value : 0;
}

int SortingLayer::GetLayerValueFromName(std::string_view name) {
  const SortingLayer* l = ByName(name);
  return l ? l->value : 0;
}

int SortingLayer::Add(std::string name) {
  if (const SortingLayer* l = ByName(name)) return l->id;
  auto& t = table();
  int nextId = 0;
  // One past the highest id, so an id is not reused: the built-in ids end at 5 and the first added
  // layer gets 6.
  for (const SortingLayer& l : t) nextId = std::max(nextId, l.id + 1);
  // The value equals the position in the table, which keeps layers() sorted bottom to top without
  // a sort.
  t.push_back({nextId, std::move(name), static_cast<int>(t.size())});
  return nextId;
}

const std::vector<SortingLayer>& SortingLayer::layers() { return table(); }

}  // namespace engine
