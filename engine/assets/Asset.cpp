/*
 * Owns the engine's assets in one store, maps file extensions to asset types, and decodes images
 * and sound held in memory. An asset enters the store through Adopt and leaves it when its
 * destruction runs OnDestroyed, which calls Release. Images are decoded to pixels once, whereas
 * sound is only opened for its layout at load time and decoded from the encoded bytes at each
 * request.
 */
#include "engine/assets/Asset.h"

#include <sndfile.h>
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace engine {

// AssetBundle builds its cache keys from these names, so two types must not share one.
std::string_view ToString(AssetType type) {
  switch (type) {
    case AssetType::Any: return "Object";
    case AssetType::Text: return "TextAsset";
    case AssetType::Binary: return "Binary";
    case AssetType::Texture: return "Texture2D";
    case AssetType::Sprite: return "Sprite";
    case AssetType::AudioClip: return "AudioClip";
    case AssetType::Template: return "Template";
    case AssetType::SkeletonData: return "SkeletonData";
    case AssetType::AudioMixer: return "AudioMixer";
    case AssetType::AnimationClip: return "AnimationClip";
  }
  return "?";
}

// Expects the leading dot, as in ".PNG", and ignores ASCII case. An unknown or empty extension
// gives Binary. Sprite is never the result, so a caller who wants one from an image has to ask for
// that type.
AssetType AssetTypeOfExtension(std::string_view ext) {
  std::string e(ext);
  for (char& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (e == ".prefab" || e == ".tmx" || e == ".scene") return AssetType::Template;
  if (e == ".png" || e == ".jpg" || e == ".jpeg") return AssetType::Texture;
  if (e == ".skel") return AssetType::SkeletonData;
  if (e == ".wav" || e == ".mp3" || e == ".ogg") return AssetType::AudioClip;
  if (e == ".mixer") return AssetType::AudioMixer;
  if (e == ".anim") return AssetType::AnimationClip;
  if (e == ".txt" || e == ".json" || e == ".bytes" || e == ".lua" || e == ".xml" || e == ".csv")
    return AssetType::Text;
  return AssetType::Binary;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Store
// ---------------------------------------------------------------------------------------------
namespace {
// The map is created on first use, so it does not depend on the order of static initialisation.
// The raw pointer as key lets an asset find its owner from just its own address.
std::unordered_map<Asset*, std::unique_ptr<Asset>>& store() {
  static std::unordered_map<Asset*, std::unique_ptr<Asset>> s;
  return s;
}
}  // namespace

void AssetStore::Adopt(std::unique_ptr<Asset> asset) {
  Asset* raw = asset.get();
  store().emplace(raw, std::move(asset));
}

// Takes ownership out of the map and passes it to Bury while an engine exists; without one, the
// asset is freed when owned goes out of scope. An asset that is not in the store is ignored.
void AssetStore::Release(Asset* asset) {
  auto it = store().find(asset);
  if (it == store().end()) return;
  // Moved out before the erase, which would otherwise delete the asset on the spot.
  std::unique_ptr<Asset> owned = std::move(it->second);
  store().erase(it);
  if (Engine::exists()) Bury(std::move(owned));
}

std::size_t AssetStore::count() { return store().size(); }

// Assets made in an engine go with it (after the containers that made some of them).
[[maybe_unused]] const bool g_teardownRegistered =
    (Engine::RegisterTeardownHook(&AssetStore::Clear), true);

// The pointers are copied first because destroying an asset erases its entry from the map, which
// would break a loop running over the map itself.
void AssetStore::Clear() {
  std::vector<Asset*> all;
  for (auto& [raw, owned] : store()) all.push_back(raw);
  for (Asset* a : all) DestroyImmediate(a);
}

void Asset::OnDestroyed() { AssetStore::Release(this); }

void Resources::UnloadAsset(Asset* asset) {
  if (asset && !asset->destroyed()) DestroyImmediate(asset);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Textures and sprites
// ---------------------------------------------------------------------------------------------
Color Texture2D::GetPixel(int x, int y) const {
  const ImageData& img = *image_;
  // Coordinates outside the image give a clear colour instead of being clamped, which also keeps
  // the index below inside the buffer.
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return Color::clear();
  // Rows are stored top to bottom but y counts from the bottom: in an image 4 pixels high, y 0
  // reads row 3.
  const std::size_t row = static_cast<std::size_t>(img.height - 1 - y);
  const uint8_t* p =
      &img.rgba[(row * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Sprite::Sprite(std::string name, Texture2D* texture, Rect rect, Vector2 pivot)
    : Asset(std::move(name)),
      texture_(texture),
      image_(texture ? texture->image() : nullptr),
      rect_(rect),
      pivot_(pivot) {}

// Reads just the header first, so that the size limits are checked before memory for the pixels is
// allocated.
std::shared_ptr<const ImageData> DecodeImage(const Bytes& bytes, std::string& error) {
  constexpr int kMaxSide = 16384;
  int w = 0, h = 0, channels = 0;
  // stb_image takes the length as an int, so a larger buffer has to be refused before the cast.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
      !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) {
    error = std::string("not an image: ") +
            (stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
    return nullptr;
  }
  // With both sides at the limit, the pixels take 16384 * 16384 * 4 bytes, which is 1 GiB.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    error = "image of " + std::to_string(w) + "x" + std::to_string(h) +
            " is outside the supported size";
    return nullptr;
  }
  // The last argument asks for four channels whatever the file holds, which is what the rgba
  // layout needs. channels still receives the file's own count and is not used.
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) {
    error = std::string("image decode failed: ") +
            (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    return nullptr;
  }
  auto img = std::make_shared<ImageData>();
  img->width = w;
  img->height = h;
  img->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return img;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Audio (libsndfile over the encoded bytes in memory)
// ---------------------------------------------------------------------------------------------
namespace {
// A read position over bytes it does not own; the bytes must outlive it.
struct MemoryFile {
  const Bytes* bytes;
  sf_count_t position = 0;
};
sf_count_t VioLength(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size());
}
// The result is clamped to the data: with 100 bytes and position 90, moving 20 forward stops at
// 100.
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t size = VioLength(user);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : size;
  f->position = std::clamp<sf_count_t>(base + offset, 0, size);
  return f->position;
}
// Reads short at the end: with 100 bytes and position 90, a request for 20 returns 10 and the next
// one returns 0.
sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t n = std::max<sf_count_t>(0, std::min(count, VioLength(user) - f->position));
  if (n > 0) std::memcpy(ptr, f->bytes->data() + f->position, static_cast<std::size_t>(n));
  f->position += n;
  return n;
}
// Fills the write slot of the callback table; files are opened for reading only.
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Opens the bytes for the lifetime of the object. libsndfile keeps the address of the file member
// for its callbacks, so an instance must not be copied or moved. handle is null when opening
// failed, and users check that before anything else.
struct SoundFile {
  MemoryFile file;
  SF_INFO info{};
  SNDFILE* handle = nullptr;
  explicit SoundFile(const Bytes& bytes) : file{&bytes} {
    static SF_VIRTUAL_IO io{VioLength, VioSeek, VioRead, VioWrite, VioTell};
    handle = sf_open_virtual(&io, SFM_READ, &info, &file);
  }
  ~SoundFile() {
    if (handle) sf_close(handle);
  }
};
}  // namespace

std::shared_ptr<const AudioData> DecodeAudioInfo(std::shared_ptr<const Bytes> bytes,
                                                 std::string& error) {
  SoundFile sf(*bytes);
  if (!sf.handle) {
    // There is no handle after a failed open, and a null one asks libsndfile for the error of that
    // open.
    error = std::string("not a sound file: ") + sf_strerror(nullptr);
    return nullptr;
  }
  if (sf.info.channels <= 0 || sf.info.channels > 8 || sf.info.samplerate <= 0) {
    error = "unsupported sound layout";
    return nullptr;
  }
  auto data = std::make_shared<AudioData>();
  // Moving the pointer leaves the byte vector where it is, so sf can go on reading from it.
  data->encoded = std::move(bytes);
  data->channels = sf.info.channels;
  data->frequency = sf.info.samplerate;
  data->frames = sf.info.frames;
  return data;
}

// Opens a decoder of its own for each call, so calls share no read position, at the price of
// opening and seeking every time. out must have room for count * channels floats.
int64_t AudioData::Decode(int64_t offset, int64_t count, float* out) const {
  if (!encoded || offset < 0 || count <= 0 || offset >= frames) return 0;
  SoundFile sf(*encoded);
  if (!sf.handle) return 0;
  if (offset > 0 && sf_seek(sf.handle, offset, SEEK_SET) < 0) return 0;
  // The count is trimmed to what is left: with 1000 frames, offset 900 and count 500, at most 100
  // are read.
  return sf_readf_float(sf.handle, out, std::min(count, frames - offset));
}

// The size of out sets how much is read: 1024 floats of stereo sound are 512 frames. The vector is
// not resized, and a partial read also returns true, leaving the rest as it was.
bool AudioClip::GetData(std::vector<float>& out, int64_t offsetSamples) const {
  if (out.empty() || channels() <= 0) return false;
  const int64_t frames = static_cast<int64_t>(out.size()) / channels();
  return data_->Decode(offsetSamples, frames, out.data()) > 0;
}

}  // namespace engine
