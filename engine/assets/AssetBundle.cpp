/*
 * Opens zip archives as named asset containers and turns their entries into engine assets on
 * request. A load has two halves: Decode reads and parses an entry without touching the bundle, so
 * it can run on the worker, and Finish then creates the asset, hands it to AssetStore and records
 * it in the bundle. The open bundles are owned by one list, where names are unique; Unload takes a
 * bundle out of it. Bundles and the list have no locks, so worker jobs return through Engine::Post
 * before they change either.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>
#include <variant>

#include "engine/anim/SkeletonData.h"
#include "engine/animation/AnimationClip.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Worker.h"
#include "engine/scene/GameObject.h"

namespace engine {

// One file of the archive. Its index in entries_ identifies it in the name table and in the cache
// keys.
struct AssetBundle::Entry {
  ZipArchive::Entry zip;
  std::string extension;  // lower case, with the dot; empty when none
  AssetType defaultType;
};

// What Decode hands to Finish, possibly across threads. The type asked for decides which pointer
// is filled; a non-empty error makes Finish give up.
struct AssetBundle::Decoded {
  std::string error;
  std::shared_ptr<const Bytes> bytes;
  std::shared_ptr<const ImageData> image;
  std::shared_ptr<const AudioData> audio;
  std::shared_ptr<TemplateData> templ;
  std::shared_ptr<const anim::SkeletonData> skeleton;
  std::shared_ptr<const AudioMixerData> mixer;
  std::shared_ptr<const AnimationClipData> clip;
};

namespace {
std::vector<std::unique_ptr<AssetBundle>>& openBundles() {
  static std::vector<std::unique_ptr<AssetBundle>> bundles;
  return bundles;
}

// Gives the bundle name for a path: "data/UI.AB" becomes "ui". Without a slash, find_last_of
// returns npos, and adding 1 wraps to 0, so the whole string is kept. Other extensions stay part
// of the name.
std::string FileStem(const std::string& path) {
  std::string file = path.substr(path.find_last_of('/') + 1);
  if (file.size() > 3 && AssetBundle::ToLowerAscii(file.substr(file.size() - 3)) == ".ab")
    file.resize(file.size() - 3);
  return AssetBundle::ToLowerAscii(file);
}

// The type is part of the key because one entry can be loaded in several forms: entry 3 may be
// cached as both "3:Texture2D" and "3:Sprite".
std::string CacheKey(std::size_t entry, AssetType type) {
  return std::to_string(entry) + ":" + std::string(engine::ToString(type));
}
}  // namespace

// Changes A to Z only, so other letters in a name must match in case.
std::string AssetBundle::ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

AssetBundle::AssetBundle(std::string name, std::unique_ptr<ZipArchive> archive)
    : Object(std::move(name)), archive_(std::move(archive)) {
  for (const ZipArchive::Entry& z : archive_->entries()) {
    const std::string lower = ToLowerAscii(z.name);
    const std::size_t slash = lower.find_last_of('/');
    const std::size_t dot = lower.find_last_of('.');
    // A dot counts only after the last slash: "v1.2/readme" has no extension.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    Entry e{z, hasExt ? lower.substr(dot) : std::string(), AssetType::Binary};
    e.defaultType = AssetTypeOfExtension(e.extension);
    const std::size_t index = entries_.size();
    entries_.push_back(std::move(e));
    // Full relative name and its stem; the file name alone and its stem too (templates are found by
    // file name). The first entry wins a clash; the content tool refuses clashing names.
    byName_.emplace(lower, index);
    if (hasExt) byName_.emplace(lower.substr(0, dot), index);
    // An entry "UI/Gold.png" can thus be found as "ui/gold.png", "ui/gold", "gold.png" and "gold".
    if (slash != std::string::npos) {
      const std::string file = lower.substr(slash + 1);
      byName_.emplace(file, index);
      if (hasExt) byName_.emplace(file.substr(0, file.find_last_of('.')), index);
    }
  }
}

// Defined here because destroying entries_ needs the complete Entry type.
AssetBundle::~AssetBundle() = default;

// Ignores ASCII case and returns null for an unknown name. The pointer refers into entries_, which
// lets callers compute the index from it.
const AssetBundle::Entry* AssetBundle::FindEntry(std::string_view name) const {
  auto it = byName_.find(ToLowerAscii(name));
  return it == byName_.end() ? nullptr : &entries_[it->second];
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (auto& e : entries_) names.push_back(e.zip.name);
  return names;
}

// Takes ownership either way: when the name is taken, the new bundle is freed on return and the
// caller gets null.
AssetBundle* AssetBundle::Adopt(std::unique_ptr<AssetBundle> bundle) {
  if (Find(bundle->name())) {
    Debug::LogError(
        "The AssetBundle '" + bundle->name() +
        "' can't be loaded because another AssetBundle with the same name is already loaded.");
    return nullptr;
  }
  AssetBundle* raw = bundle.get();
  openBundles().push_back(std::move(bundle));
  return raw;
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path) {
  // Checked before opening to spare reading an archive that Adopt would turn down.
  if (Find(FileStem(path))) {
    Debug::LogError(
        "The AssetBundle '" + path +
        "' can't be loaded because another AssetBundle with the same name is already loaded.");
    return nullptr;
  }
  std::string error;
  auto archive = ZipArchive::Open(path, error);
  if (!archive) {
    Debug::LogError("Unable to open the AssetBundle '" + path + "': " + error);
    return nullptr;
  }
  return Adopt(std::unique_ptr<AssetBundle>(new AssetBundle(FileStem(path), std::move(archive))));
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, const std::string& name) {
  std::string error;
  auto archive = ZipArchive::OpenMemory(std::move(bytes), error);
  if (!archive) {
    Debug::LogError("Unable to open the AssetBundle '" + name + "': " + error);
    return nullptr;
  }
  // The name is lowered because Find lowers just the name it searches for and compares it with the
  // stored one as it is.
  return Adopt(
      std::unique_ptr<AssetBundle>(new AssetBundle(ToLowerAscii(name), std::move(archive))));
}

// Only the opening of the archive runs on the worker; the bundle is created and adopted in the
// posted step. The name check happens there as well, so two requests for one path can both open
// the file, and the second to arrive is refused.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  Worker::instance().Enqueue([request, path] {
    // The shared holder lets lambdas that may be copied carry the archive, which can only be
    // moved.
    auto result = std::make_shared<std::pair<std::unique_ptr<ZipArchive>, std::string>>();
    result->first = ZipArchive::Open(path, result->second);
    Engine::Post([request, path, result] {
      if (!result->first) {
        Debug::LogError("Unable to open the AssetBundle '" + path + "': " + result->second);
      } else {
        request->bundle_ = Adopt(std::unique_ptr<AssetBundle>(
            new AssetBundle(FileStem(path), std::move(result->first))));
      }
      // Finishes on failure too, with bundle_ left unset, so that nobody waits forever.
      request->Finish();
    });
  });
  return request;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> out;
  for (auto& b : openBundles()) out.push_back(b.get());
  return out;
}

AssetBundle* AssetBundle::Find(std::string_view name) {
  const std::string lower = ToLowerAscii(name);
  for (auto& b : openBundles())
    if (b->name() == lower) return b.get();
  return nullptr;
}

// Containers open in an engine close with it, destroying what they made.
[[maybe_unused]] const bool g_teardownRegistered =
    (Engine::RegisterTeardownHook(+[] { AssetBundle::UnloadAllAssetBundles(true); }), true);

// Closes from the newest to the oldest. The loop ends only because Unload removes the bundle from
// the list.
void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  while (!openBundles().empty()) openBundles().back()->Unload(unloadAllObjects);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Loading
// ---------------------------------------------------------------------------------------------
std::shared_ptr<AssetBundle::Decoded> AssetBundle::Decode(const ZipArchive& archive,
                                                          const Entry& entry, AssetType type) {
  // Uses nothing but its arguments, which is what allows it to run while the bundle is being used
  // or closed elsewhere.
  auto d = std::make_shared<Decoded>();
  auto bytes = archive.Read(entry.zip, d->error);
  // Nothing to parse without bytes; Finish reports the error that came with the read.
  if (!bytes) return d;
  auto shared = std::make_shared<const Bytes>(std::move(*bytes));
  // Text, binary and sound results keep the bytes just read; the other cases parse them into a
  // structure of their own. A sprite needs the same decoded image as a texture.
  switch (type) {
    case AssetType::Text:
    case AssetType::Binary:
    case AssetType::Any: d->bytes = std::move(shared); break;
    case AssetType::Texture:
    case AssetType::Sprite: d->image = DecodeImage(*shared, d->error); break;
    case AssetType::AudioClip: d->audio = DecodeAudioInfo(std::move(shared), d->error); break;
    case AssetType::Template: {
      const std::string_view text(reinterpret_cast<const char*>(shared->data()), shared->size());
      d->templ = ParseTemplate(text, d->error);
      break;
    }
    case AssetType::SkeletonData:
      d->skeleton = anim::ParseSkeletonData(
          std::string_view(reinterpret_cast<const char*>(shared->data()), shared->size()),
          d->error);
      break;
    case AssetType::AudioMixer: {
      const std::string_view text(reinterpret_cast<const char*>(shared->data()), shared->size());
      d->mixer = ParseAudioMixer(text, d->error);
      break;
    }
    case AssetType::AnimationClip:
      d->clip = ParseAnimationClip(
          std::string_view(reinterpret_cast<const char*>(shared->data()), shared->size()),
          d->error);
      break;
  }
  return d;
}

Asset* AssetBundle::Finish(const Entry& entry, AssetType type, std::shared_ptr<Decoded> decoded) {
  // The index comes from pointer arithmetic, so entry must be an element of entries_ and not a
  // copy. LoadAssetAsync therefore passes the bundle's own element.
  const std::size_t index = static_cast<std::size_t>(&entry - entries_.data());
  const std::string key = CacheKey(index, type);
  // Needed although LoadAsset has looked already: two asynchronous requests may both decode one
  // entry, and the later one must get the asset the first one made. An asset destroyed meanwhile
  // reads null here and is made anew.
  if (auto it = loaded_.find(key); it != loaded_.end() && it->second) return it->second.get();
  if (!decoded->error.empty()) {
    Debug::LogError("AssetBundle '" + name() + "': cannot load '" + entry.zip.name + "' as " +
                    std::string(engine::ToString(type)) + ": " + decoded->error);
    return nullptr;
  }
  const std::string& stem = entry.zip.name;
  std::string assetName = stem.substr(stem.find_last_of('/') + 1);
  // The lowered extension is as long as the original, so cutting by its size works on the name as
  // written: "UI/Gold.PNG" gives "Gold".
  if (!entry.extension.empty()) assetName.resize(assetName.size() - entry.extension.size());
  std::unique_ptr<Asset> asset;
  switch (type) {
    case AssetType::Any:
    case AssetType::Text: asset = std::make_unique<TextAsset>(assetName, decoded->bytes); break;
    case AssetType::Binary: asset = std::make_unique<BinaryAsset>(assetName, decoded->bytes); break;
    case AssetType::Texture: asset = std::make_unique<Texture2D>(assetName, decoded->image); break;
    case AssetType::Sprite: {
      // A sprite is a view of the entry's texture: load (or reuse) that first.
      const std::string texKey = CacheKey(index, AssetType::Texture);
      Texture2D* tex = nullptr;
      if (auto it = loaded_.find(texKey); it != loaded_.end())
        tex = dynamic_cast<Texture2D*>(it->second.get());
      if (!tex) {
        auto texDecoded = std::make_shared<Decoded>();
        // The texture shares the pixels decoded for the sprite, so the image is not decoded twice.
        // The nested call also caches the texture under its own key, and a later load as Texture
        // returns that same object.
        texDecoded->image = decoded->image;
        tex = dynamic_cast<Texture2D*>(Finish(entry, AssetType::Texture, texDecoded));
      }
      if (!tex) return nullptr;
      // The rectangle covers the whole texture, and the pivot stays at the constructor's default,
      // the centre.
      asset = std::make_unique<Sprite>(
          assetName, tex,
          Rect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())});
      break;
    }
    case AssetType::AudioClip:
      asset = std::make_unique<AudioClip>(assetName, decoded->audio);
      break;
    case AssetType::Template:
      // Done here and not in Decode, so it stays off the worker. It must come before the Template
      // is made from the same data.
      ResolveTemplateAssets(*decoded->templ, name() + "/" + entry.zip.name);
      asset = std::make_unique<Template>(assetName, decoded->templ);
      break;
    case AssetType::SkeletonData:
      asset = std::make_unique<anim::SkeletonDataAsset>(assetName, decoded->skeleton);
      break;
    case AssetType::AudioMixer:
      asset = std::make_unique<AudioMixer>(assetName, decoded->mixer);
      break;
    case AssetType::AnimationClip:
      asset = std::make_unique<AnimationClip>(assetName, decoded->clip);
      break;
  }
  // Marks the origin; Unload clears the bundle name again on assets that outlive their container.
  asset->bundleName_ = name();
  asset->entryName_ = entry.zip.name;
  Asset* raw = AssetStore::Add(std::move(asset));
  // Assignment, not emplace, because the key may still hold the dead reference of a destroyed
  // asset. produced_ keeps the list that Unload goes through.
  loaded_[key] = raw;
  produced_.emplace_back(raw);
  return raw;
}

// Reads and decodes on the calling thread, so the caller waits for the whole load. Returns null
// after logging when the name is unknown or decoding fails.
Asset* AssetBundle::LoadAsset(std::string_view name, AssetType type) {
  const Entry* entry = FindEntry(name);
  if (!entry) {
    Debug::LogError("AssetBundle '" + this->name() + "' has no asset '" + std::string(name) + "'");
    return nullptr;
  }
  // Resolved before the key is built, so that a .png loaded as Any and as Texture gives one asset,
  // not two.
  if (type == AssetType::Any) type = entry->defaultType;
  const std::size_t index = static_cast<std::size_t>(entry - entries_.data());
  if (auto it = loaded_.find(CacheKey(index, type)); it != loaded_.end() && it->second)
    return it->second.get();
  return Finish(*entry, type, Decode(*archive_, *entry, type));
}

std::shared_ptr<AssetBundleLoadRequest> AssetBundle::LoadAssetAsync(std::string_view name,
                                                                    AssetType type) {
  auto request = std::make_shared<AssetBundleLoadRequest>();
  const Entry* entry = FindEntry(name);
  if (!entry) {
    Debug::LogError("AssetBundle '" + this->name() + "' has no asset '" + std::string(name) + "'");
    // An unknown name also completes the request through Engine::Post, with asset_ unset.
    Engine::Post([request] { request->Finish(); });
    return request;
  }
  if (type == AssetType::Any) type = entry->defaultType;
  // Lets Unload complete the request if the bundle closes before the worker is done.
  pending_.push_back(request);
  const std::size_t index = static_cast<std::size_t>(entry - entries_.data());
  // The job must not hold a plain pointer to the bundle; this reference reads null once the bundle
  // is destroyed.
  Ref<AssetBundle> self(this);
  std::shared_ptr<ZipArchive> archive = archive_;  // outlives the bundle if it closes meanwhile
  // Copied because a reference into entries_ would dangle if the bundle were freed while the
  // worker decodes.
  const Entry entryCopy = *entry;
  Worker::instance().Enqueue([self, archive, entryCopy, index, type, request] {
    auto decoded = Decode(*archive, entryCopy, type);
    Engine::Post([self, index, type, request, decoded] {
      if (request->isDone()) return;  // the bundle closed first
      // Without the bundle no asset is made, but the request still finishes below.
      if (AssetBundle* bundle = self.get())
        request->asset_ = bundle->Finish(bundle->entries_[index], type, decoded);
      request->Finish();
    });
  });
  return request;
}

// Completes waiting requests, lets go of the assets, then leaves the list of open bundles. A
// second call on a destroyed bundle does nothing.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (destroyed()) return;
  // These requests finish without an asset; the posted step of their job later sees isDone and
  // returns.
  for (auto& w : pending_)
    if (auto r = w.lock(); r && !r->isDone()) r->Finish();
  pending_.clear();
  if (unloadAllLoadedObjects) {
    for (auto& a : produced_)
      if (Asset* asset = a.get()) Resources::UnloadAsset(asset);
  } else {
    // The assets live on in AssetStore and keep their entry name. As the cache goes with the
    // bundle, opening the container again and loading the same name makes a second asset.
    for (auto& a : produced_)
      if (Asset* asset = a.get()) asset->bundleName_.clear();
  }
  produced_.clear();
  loaded_.clear();
  auto& bundles = openBundles();
  auto it =
      std::find_if(bundles.begin(), bundles.end(), [this](auto& b) { return b.get() == this; });
  if (it == bundles.end()) return;
  // Ownership is taken before the erase, which would otherwise delete this bundle while its own
  // method is running.
  std::unique_ptr<AssetBundle> owned = std::move(*it);
  bundles.erase(it);
  owned->MarkDestroyed();
  // Without an engine, owned frees the bundle when the method returns, so no member may be used
  // after this point.
  if (Engine::exists()) Bury(std::move(owned));
}

}  // namespace engine
