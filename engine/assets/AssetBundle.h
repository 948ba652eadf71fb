#pragma once
// AssetBundle: a container of named assets (a zip archive, ".ab").
//
// - Open with LoadFromFile (now) or LoadFromFileAsync (read on the engine's worker, completes on the
//   main thread at a frame boundary). The bundle's name is its file name without ".ab", lower-cased
//   (ASCII only). A second open of a bundle that is already open yields null and logs an error.
// - Assets are found by name with or without extension, regardless of letter case. The type asked
//   for decides what is made of an entry (a .png gives a Texture2D or a Sprite); Any takes the
//   extension's type. Loading the same entry as the same type again returns the same asset.
// - LoadAssetAsync reads and decodes on the worker and completes on the main thread; its request is
//   the AssetBundleRequest wait object routines and awaiters know.
// - Unload(true) destroys every asset the bundle produced (never instances made from templates);
//   Unload(false) leaves them alive. Loads still pending when the bundle closes finish with null.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/ZipArchive.h"
#include "engine/core/AsyncOperation.h"

namespace engine {

class AssetBundle;

class AssetBundleCreateRequest : public AsyncOperation {
 public:
  AssetBundle* assetBundle() const { return bundle_.get(); }

 private:
  friend class AssetBundle;
  Ref<AssetBundle> bundle_;
};

class AssetBundleLoadRequest : public AssetBundleRequest {
 public:
  Asset* asset() const { return asset_.get(); }

 private:
  friend class AssetBundle;
  Ref<Asset> asset_;
};

class AssetBundle : public Object {
 public:
  static AssetBundle* LoadFromFile(const std::string& path);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  // The same from bytes in memory (`name` as the bundle's name).
  static AssetBundle* LoadFromMemory(std::vector<uint8_t> bytes, const std::string& name);
  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  static AssetBundle* Find(std::string_view name);
  // Closes every open bundle.
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  // Lower-cases ASCII letters only, as container file names are written by the content tool.
  static std::string ToLowerAscii(std::string_view text);

  bool Contains(std::string_view name) const { return FindEntry(name) != nullptr; }
  std::vector<std::string> GetAllAssetNames() const;

  // Null (and an error logged) when the entry is missing or cannot be decoded as `type`.
  Asset* LoadAsset(std::string_view name, AssetType type = AssetType::Any);
  template <class T>
  T* LoadAsset(std::string_view name) {
    return dynamic_cast<T*>(LoadAsset(name, TypeOf<T>()));
  }
  std::shared_ptr<AssetBundleLoadRequest> LoadAssetAsync(std::string_view name,
                                                         AssetType type = AssetType::Any);

  void Unload(bool unloadAllLoadedObjects);

  ~AssetBundle() override;

 private:
  struct Entry;
  struct Decoded;
  explicit AssetBundle(std::string name, std::unique_ptr<ZipArchive> archive);
  static AssetBundle* Adopt(std::unique_ptr<AssetBundle> bundle);
  const Entry* FindEntry(std::string_view name) const;
  // Runs anywhere: reads and decodes. Finish runs on the main thread and makes the asset.
  static std::shared_ptr<Decoded> Decode(const ZipArchive& archive, const Entry& entry,
                                         AssetType type);
  Asset* Finish(const Entry& entry, AssetType type, std::shared_ptr<Decoded> decoded);
  template <class T>
  static constexpr AssetType TypeOf() {
    if constexpr (std::is_same_v<T, TextAsset>) return AssetType::Text;
    else if constexpr (std::is_same_v<T, BinaryAsset>) return AssetType::Binary;
    else if constexpr (std::is_same_v<T, Texture2D>) return AssetType::Texture;
    else if constexpr (std::is_same_v<T, Sprite>) return AssetType::Sprite;
    else if constexpr (std::is_same_v<T, AudioClip>) return AssetType::AudioClip;
    else if constexpr (std::is_same_v<T, class Template>) return AssetType::Template;
    else if constexpr (requires { T::kAssetType; }) return T::kAssetType;
    else if constexpr (std::is_same_v<T, class AudioMixer>) return AssetType::AudioMixer;
    else return AssetType::Any;
  }

  std::shared_ptr<ZipArchive> archive_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> byName_;  // lower-case full name and stem
  std::unordered_map<std::string, Ref<Asset>> loaded_;   // entry + type -> asset
  std::vector<Ref<Asset>> produced_;
  std::vector<std::weak_ptr<AssetBundleLoadRequest>> pending_;
};

}  // namespace engine
