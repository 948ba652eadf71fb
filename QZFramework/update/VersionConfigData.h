#pragma once
// The content manifest "Manifest.json" (VersionConfigData) and the records declared with it.
// Read like the records of UpdateConfigData.h: FromJson / TryFromJson, listed keys only, a missing
// or null member empty, strings from strings or numbers, and a text of the wrong shape logged
// ("清单格式错误(<record>): ...") and read as the empty record.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace QZ::Framework {

// Lists keyed by a path; std::less<> lets lookups take a string_view.
using StringListDictionary = std::map<std::string, std::vector<std::string>, std::less<>>;

// One asset bundle package of the content manifest.
struct AssetBundleData {
  std::string name;  // the package's path: the bundle name its package object is created with
  std::string hash;  // content hash from the content build; the client does not check it

  static AssetBundleData FromJson(std::string_view text);
  static bool TryFromJson(std::string_view text, AssetBundleData& out);
  bool operator==(const AssetBundleData&) const = default;
};

struct VersionConfigData {
  std::string version;  // content version of this manifest
  std::map<std::string, AssetBundleData, std::less<>> assetBundleDictionary;  // package key -> package
  StringListDictionary packageDependenceDictionary;   // package path -> paths it depends on
  StringListDictionary resourceDependenceDictionary;  // resource path -> paths it depends on
  StringListDictionary fileListPackageDictionary;     // carried in the file; unused by the client

  static VersionConfigData FromJson(std::string_view text);
  static bool TryFromJson(std::string_view text, VersionConfigData& out);
  bool operator==(const VersionConfigData&) const = default;
};

// Declared with the manifest records; no client operation reads or writes it yet.
struct VersionFileData {
  std::string hash;
  std::string metaHash;
  int64_t size = 0;  // a JSON integer within the 64-bit signed range

  static VersionFileData FromJson(std::string_view text);
  static bool TryFromJson(std::string_view text, VersionFileData& out);
  bool operator==(const VersionFileData&) const = default;
};

}  // namespace QZ::Framework
