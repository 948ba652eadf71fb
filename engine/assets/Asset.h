#pragma once
// Assets: objects loaded from asset containers (or made at run time).
// - Every asset is an engine Object owned by the asset store; keep Ref<T> to it. Destroying it
//   (DestroyImmediate, Resources::UnloadAsset, or closing its container with "destroy loaded
//   objects") frees it, and every Ref reads null.
// - The heavy data (pixels, encoded sound, bytes) is shared: a drawing or a playing voice that
//   still holds the data keeps it alive after the asset itself is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

enum class AssetType {
  Any,
  Text,
  Binary,
  Texture,
  Sprite,
  AudioClip,
  Template,
  SkeletonData,
  AudioMixer,
  AnimationClip
};
std::string_view ToString(AssetType type);
// The type an entry's extension gives (".png" -> Texture, ".prefab" -> Template, ...).
AssetType AssetTypeOfExtension(std::string_view extension);

class AssetBundle;

class Asset : public Object {
 public:
  virtual AssetType type() const = 0;
  // The container it came from (null when made at run time or when the container is closed),
  // and its entry name there.
  const std::string& bundleName() const { return bundleName_; }
  const std::string& entryName() const { return entryName_; }

 protected:
  explicit Asset(std::string name) : Object(std::move(name)) {}
  void OnDestroyed() override;

 private:
  friend class AssetBundle;
  friend class AssetStore;
  std::string bundleName_;
  std::string entryName_;
};

using Bytes = std::vector<uint8_t>;

// A text file: .txt, .json, .bytes (the last are often binary; `bytes()` is exact).
class TextAsset : public Asset {
 public:
  TextAsset(std::string name, std::shared_ptr<const Bytes> bytes)
      : Asset(std::move(name)), bytes_(std::move(bytes)) {}
  AssetType type() const override { return AssetType::Text; }
  const Bytes& bytes() const { return *bytes_; }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes_->data()), bytes_->size()};
  }
  const std::shared_ptr<const Bytes>& data() const { return bytes_; }

 private:
  std::shared_ptr<const Bytes> bytes_;
};

// Any other file, as bytes.
class BinaryAsset : public Asset {
 public:
  BinaryAsset(std::string name, std::shared_ptr<const Bytes> bytes)
      : Asset(std::move(name)), bytes_(std::move(bytes)) {}
  AssetType type() const override { return AssetType::Binary; }
  const Bytes& bytes() const { return *bytes_; }
  const std::shared_ptr<const Bytes>& data() const { return bytes_; }

 private:
  std::shared_ptr<const Bytes> bytes_;
};

struct ImageData {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
};

class Texture2D : public Asset {
 public:
  Texture2D(std::string name, std::shared_ptr<const ImageData> image)
      : Asset(std::move(name)), image_(std::move(image)) {}
  AssetType type() const override { return AssetType::Texture; }
  int width() const { return image_->width; }
  int height() const { return image_->height; }
  Color GetPixel(int x, int y) const;  // (0,0) is the bottom-left pixel, as in component engines
  const std::shared_ptr<const ImageData>& image() const { return image_; }

 private:
  std::shared_ptr<const ImageData> image_;
};

// A view of a texture: a rectangle of it and a pivot.
class Sprite : public Asset {
 public:
  Sprite(std::string name, Texture2D* texture, Rect rect, Vector2 pivot = {0.5f, 0.5f});
  AssetType type() const override { return AssetType::Sprite; }
  Ref<Texture2D> texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  // Keeps the pixels alive for as long as the sprite lives, even after its texture asset is gone.
  const std::shared_ptr<const ImageData>& image() const { return image_; }

 private:
  Ref<Texture2D> texture_;
  std::shared_ptr<const ImageData> image_;
  Rect rect_;
  Vector2 pivot_;
};

// Encoded sound; samples are decoded when asked for.
struct AudioData {
  std::shared_ptr<const Bytes> encoded;
  int channels = 0;
  int frequency = 0;
  int64_t frames = 0;  // samples per channel
  // Decodes frames [offset, offset + count) as interleaved floats; returns the frames written.
  int64_t Decode(int64_t offset, int64_t count, float* out) const;
};

class AudioClip : public Asset {
 public:
  AudioClip(std::string name, std::shared_ptr<const AudioData> data)
      : Asset(std::move(name)), data_(std::move(data)) {}
  AssetType type() const override { return AssetType::AudioClip; }
  int channels() const { return data_->channels; }
  int frequency() const { return data_->frequency; }
  int64_t samples() const { return data_->frames; }
  float length() const {
    return data_->frequency ? static_cast<float>(data_->frames) / data_->frequency : 0.0f;
  }
  // Fills `out` (interleaved) starting at frame `offsetSamples`; false when nothing could be decoded.
  bool GetData(std::vector<float>& out, int64_t offsetSamples) const;
  const std::shared_ptr<const AudioData>& data() const { return data_; }

 private:
  std::shared_ptr<const AudioData> data_;
};

// Owns every asset. Assets are added by containers and by run-time creation.
class AssetStore {
 public:
  template <class T>
  static T* Add(std::unique_ptr<T> asset) {
    T* raw = asset.get();
    Adopt(std::move(asset));
    return raw;
  }
  static std::size_t count();
  // Frees every asset (the engine does this when it shuts down).
  static void Clear();

 private:
  friend class Asset;
  static void Adopt(std::unique_ptr<Asset> asset);
  static void Release(Asset* asset);
};

class Resources {
 public:
  // Frees one asset; every Ref to it reads null from now on.
  static void UnloadAsset(Asset* asset);
};

// Decoders, usable from the worker thread. Null with `error` set on bad data.
std::shared_ptr<const ImageData> DecodeImage(const Bytes& bytes, std::string& error);
std::shared_ptr<const AudioData> DecodeAudioInfo(std::shared_ptr<const Bytes> bytes,
                                                 std::string& error);

}  // namespace engine
