#pragma once
// The content manifest "Manifest.json" (VersionConfigData) and the records declared with it.
// Read like the records of UpdateConfigData.h: FromJson / TryFromJson, listed keys only, a missing
// or null member empty, strings from strings or numbers, and a text of the wrong shape logged
// ("清单格式错误(<record>): ...") and read as the empty record.
//
// The dictionaries keep the members in the order the file lists them: the resource system walks
// the package keys in manifest order (the first or longest key that fits a path wins).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QZ::Framework {

// Hashes std::string and std::string_view alike, so maps keyed by std::string can be searched
// with a view without building a string.
struct StringKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

// A dictionary that remembers insertion order.
// - Iteration visits (key, value) pairs in the order they were added; lookups by key (a view is
//   enough) are hash lookups.
// - Keys are unique: Add refuses a key that is there (false, nothing changes); operator[] appends a
//   default value for a missing key.
// - Two dictionaries are equal when they hold the same pairs in the same order.
template <class T>
class OrderedDictionary {
 public:
  using value_type = std::pair<std::string, T>;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  bool Add(std::string key, T value) {
    if (_index.find(std::string_view(key)) != _index.end()) return false;
    _index.emplace(key, _entries.size());
    _entries.emplace_back(std::move(key), std::move(value));
    return true;
  }
  T& operator[](std::string_view key) {
    if (T* found = Find(key)) return *found;
    Add(std::string(key), T{});
    return _entries.back().second;
  }
  // Null when the key is missing.
  const T* Find(std::string_view key) const {
    const auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  T* Find(std::string_view key) {
    const auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  bool contains(std::string_view key) const { return Find(key) != nullptr; }
  // Throws std::out_of_range when the key is missing.
  const T& at(std::string_view key) const {
    if (const T* found = Find(key)) return *found;
    throw std::out_of_range("OrderedDictionary: no key \"" + std::string(key) + "\"");
  }
  std::size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  const_iterator begin() const { return _entries.begin(); }
  const_iterator end() const { return _entries.end(); }

  bool operator==(const OrderedDictionary& other) const { return _entries == other._entries; }

 private:
  std::vector<value_type> _entries;
  std::unordered_map<std::string, std::size_t, StringKeyHash, std::equal_to<>> _index;
};

// Lists keyed by a path, in manifest order.
using StringListDictionary = OrderedDictionary<std::vector<std::string>>;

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
  // The game's id (qzpack.json "id", "qz-demo"): names the game's default save folder and tells
  // one game's content from another's. Empty in content built without one.
  std::string id;
  OrderedDictionary<AssetBundleData> assetBundleDictionary;  // package key -> package
  StringListDictionary packageDependenceDictionary;          // package path -> paths it depends on
  StringListDictionary resourceDependenceDictionary;         // resource path -> paths it depends on
  StringListDictionary fileListPackageDictionary;  // carried in the file; unused by the client

  static VersionConfigData FromJson(std::string_view text);
  static bool TryFromJson(std::string_view text, VersionConfigData& out);
  // The record as the file writes it: its keys in field-table order, two-space indent, final newline.
  std::string ToJson() const;
  bool operator==(const VersionConfigData&) const = default;

  // A game id is 1 to 64 of A-Z a-z 0-9 . _ - and does not start with '.': safe as a folder name.
  static bool IsSafeGameId(std::string_view id);
  // The "id" of the manifest file at `path`; "" when the file is missing or unreadable, is not a
  // JSON object, or its id is missing or not a safe game id. Logs nothing (the runner asks before
  // an engine exists; the boot reports a bad manifest itself).
  static std::string ReadGameId(const std::string& path);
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
