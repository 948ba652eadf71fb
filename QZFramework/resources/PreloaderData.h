#pragma once
// PreloaderData: one entry of a preload group: a resource path (with or without extension) and the
// extension that decides its kind (".png" loads a texture, see Preloader).
// The preload group file ("Data/cfgjson/preload.json") is one JSON object, group name -> array of
// {"name": ..., "extension": ...}; it reads as Preloader::GroupDictionary through JsonManager.
#include <nlohmann/json.hpp>
#include <string>

namespace QZ::Framework {

struct PreloaderData {
  std::string name;
  std::string extension;

  bool operator==(const PreloaderData&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PreloaderData, name, extension)

}  // namespace QZ::Framework
