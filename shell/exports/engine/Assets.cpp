// The engine's assets: asset containers (AssetBundle) with their asynchronous operations, and the
// asset kinds loaded from them. ResourceManager (shell/exports/QZFramework/Resources.cpp) is the
// framework's door to content; these are the engine's own, for scripts that open a container
// themselves (QZ.Framework.ResourceManager.AddAssetBundle takes the opened bundle).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "engine/core/AsyncOperation.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Components.h"
#include "shell/exports/engine/Values.h"

namespace qz::lua {

namespace {
using namespace engine;

AssetType AssetTypeOf(const std::optional<TypeArg>& type, const std::string& fn) {
  if (!type) return AssetType::Any;
  const std::string& n = type->name;
  if (n.empty()) throw std::invalid_argument(fn + ": the table is not an asset class");
  if (n == "TextAsset") return AssetType::Text;
  if (n == "BinaryAsset") return AssetType::Binary;
  if (n == "Texture2D") return AssetType::Texture;
  if (n == "Sprite") return AssetType::Sprite;
  if (n == "AudioClip") return AssetType::AudioClip;
  if (n == "AudioMixer") return AssetType::AudioMixer;
  if (n == "AnimationClip") return AssetType::AnimationClip;
  if (n == "Template" || n == "GameObject") return AssetType::Template;
  if (n == "Asset" || n == "Object") return AssetType::Any;
  throw std::invalid_argument(fn + ": no asset type '" + n + "'");
}

/*# AssetBundle.LoadFromFile(path) -> bundle or nil — opens the container file now (path as the
    file system sees it; ResourceManager.GetFileRealPath("AssetBundle/x.ab") finds the content
    copy). Nil when it cannot be opened or a bundle of that name is already open (the engine logs
    why). The bundle's name is the file name without ".ab", lower-cased. */
AssetBundle* LoadFromFile(std::string path) { return AssetBundle::LoadFromFile(path); }
/*# AssetBundle.LoadFromFileAsync(path) -> AssetBundleCreateRequest — read on a worker; isDone turns
    true at a frame boundary, then assetBundle is the bundle (nil on failure, logged). */
std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string path) {
  return AssetBundle::LoadFromFileAsync(path);
}
/*# AssetBundle.LoadFromMemory(bytes, name) -> bundle or nil — the same from a Lua string. */
AssetBundle* LoadFromMemory(ByteArray bytes, std::string name) {
  return AssetBundle::LoadFromMemory(std::move(bytes), name);
}
/*# AssetBundle:LoadAsset(name [, type]) -> asset or nil — by entry name with or without extension,
    any letter case; type is a class table or name (TextAsset, BinaryAsset, Texture2D, Sprite,
    AudioClip, Template; GameObject means Template), default: the extension's type. The same entry
    and type give the same asset. Nil (logged) when missing or not decodable as that type; an
    unknown type name raises. */
Asset* LoadAsset(AssetBundle& bundle, std::string name, std::optional<TypeArg> type) {
  return bundle.LoadAsset(name, AssetTypeOf(type, "AssetBundle.LoadAsset"));
}
/*# AssetBundle:LoadAssetAsync(name [, type]) -> AssetBundleLoadRequest — decoded on a worker; once
    isDone, asset is the asset (nil when missing, or when the bundle was closed meanwhile). */
std::shared_ptr<AssetBundleLoadRequest> LoadAssetAsync(AssetBundle& bundle, std::string name,
                                                       std::optional<TypeArg> type) {
  return bundle.LoadAssetAsync(name, AssetTypeOf(type, "AssetBundle.LoadAssetAsync"));
}
std::vector<AssetBundle*> AllBundles() { return AssetBundle::GetAllLoadedAssetBundles(); }

std::string TextOf(const TextAsset& t) { return std::string(t.text()); }
ByteArray BytesOf(const TextAsset& t) { return t.bytes(); }
ByteArray BinaryBytesOf(const BinaryAsset& t) { return t.bytes(); }
Texture2D* SpriteTexture(const Sprite& s) { return s.texture().get(); }
double Samples(const AudioClip& c) { return static_cast<double>(c.samples()); }

/*# Resources.UnloadAsset(asset) — frees one loaded asset now; every reference to it reads nil
    afterwards. nil does nothing. Absent: Resources.Load (content is reached through
    QZ.Framework.ResourceManager or an opened AssetBundle). */
void UnloadAsset(Asset* asset) {
  if (asset) Resources::UnloadAsset(asset);
}
}  // namespace

void OpenEngineAssets(LuaState& state) {
  /*# AsyncOperation — an engine operation that finishes later on the main thread: isDone (true
      once finished, for good), progress (0..1) (read only). Scripts wait for one in a coroutine:
      `while not op.isDone do coroutine.step() end`. Kinds: AssetBundleCreateRequest,
      AssetBundleRequest / AssetBundleLoadRequest, WebRequestAsyncOperation. */
  state.Class<AsyncOperation>("AsyncOperation")
      .Property<&AsyncOperation::isDone>("isDone")
      .Property<&AsyncOperation::progress>("progress");
  /*# AssetBundleCreateRequest (an AsyncOperation) — assetBundle (nil until done, and on failure).
      */
  state.Class<AssetBundleCreateRequest, AsyncOperation>("AssetBundleCreateRequest")
      .Property<&AssetBundleCreateRequest::assetBundle>("assetBundle");
  /*# AssetBundleRequest (an AsyncOperation) — a load from an asset container. */
  state.Class<AssetBundleRequest, AsyncOperation>("AssetBundleRequest");
  /*# AssetBundleLoadRequest (an AssetBundleRequest) — asset (nil until done, and on failure). */
  state.Class<AssetBundleLoadRequest, AssetBundleRequest>("AssetBundleLoadRequest")
      .Property<&AssetBundleLoadRequest::asset>("asset");

  /*# AssetBundle — a container of named assets (an Object; name is the bundle's name).
      Contains(name), GetAllAssetNames() -> array, LoadAsset(name [, type]), LoadAssetAsync(name [,
      type]), Unload(unloadAllLoadedObjects) (true also destroys the assets it produced, never
      instances of its templates; loads still running finish with nil); static LoadFromFile(path),
      LoadFromFileAsync(path), LoadFromMemory(bytes, name), GetAllLoadedAssetBundles() -> array,
      UnloadAllAssetBundles(unloadAllObjects). */
  EngineClass<AssetBundle, Object>(state, "AssetBundle")
      .Method<&AssetBundle::Contains>("Contains")
      .Method<&AssetBundle::GetAllAssetNames>("GetAllAssetNames")
      .Method<&LoadAsset>("LoadAsset")
      .Method<&LoadAssetAsync>("LoadAssetAsync")
      .Method<&AssetBundle::Unload>("Unload")
      .Function<&LoadFromFile>("LoadFromFile")
      .Function<&LoadFromFileAsync>("LoadFromFileAsync")
      .Function<&LoadFromMemory>("LoadFromMemory")
      .Function<&AllBundles>("GetAllLoadedAssetBundles")
      .Function<&AssetBundle::UnloadAllAssetBundles>("UnloadAllAssetBundles");

  /*# Asset — the base of loaded assets (an Object): bundleName, entryName (the container and entry
      it came from; "" for assets made at run time) (read only). */
  EngineClass<Asset, Object>(state, "Asset")
      .Property<&Asset::bundleName>("bundleName")
      .Property<&Asset::entryName>("entryName");
  /*# TextAsset — text (the file as a Lua string), bytes (the same bytes, binary-safe) (read only).
      */
  EngineClass<TextAsset, Asset>(state, "TextAsset")
      .Property<&TextOf>("text")
      .Property<&BytesOf>("bytes");
  /*# BinaryAsset — bytes (read only): an entry of no known kind. */
  EngineClass<BinaryAsset, Asset>(state, "BinaryAsset").Property<&BinaryBytesOf>("bytes");
  /*# Texture2D — width, height (pixels, read only); GetPixel(x, y) -> Color ((0, 0) bottom-left;
      ). */
  EngineClass<Texture2D, Asset>(state, "Texture2D")
      .Property<&Texture2D::width>("width")
      .Property<&Texture2D::height>("height")
      .Method<&Texture2D::GetPixel>("GetPixel");
  /*# Sprite — texture (Texture2D or nil once that is gone), rect (Rect in texture pixels), pivot
      (Vector2, 0..1) (read only). */
  EngineClass<Sprite, Asset>(state, "Sprite")
      .Property<&SpriteTexture>("texture")
      .Property<&Sprite::rect>("rect")
      .Property<&Sprite::pivot>("pivot");
  /*# AudioClip — channels, frequency (Hz), samples (per channel), length (seconds) (read only). */
  EngineClass<AudioClip, Asset>(state, "AudioClip")
      .Property<&AudioClip::channels>("channels")
      .Property<&AudioClip::frequency>("frequency")
      .Property<&Samples>("samples")
      .Property<&AudioClip::length>("length");
  /*# Template — a loaded object template (".prefab"): Object.Instantiate(template [, parent])
      builds its first root. */
  EngineClass<Template, Asset>(state, "Template");

  state.Class<Resources>("Resources").Function<&UnloadAsset>("UnloadAsset");
}

}  // namespace qz::lua
