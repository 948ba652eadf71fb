#pragma once
// RenderDevice: the drawing back end behind engine::GraphicsDevice, on SDL2's renderer.
//
// - CreateOffscreen draws with SDL's software renderer into a surface of its own: no display, no
//   window, no SDL subsystem (screenshots and tests). CreateForWindow draws into a window (the
//   renderer SDL picks for it, vsync off: the engine paces the loop).
// - Coordinates: target pixels, origin top-left, y down (SDL's); texture coordinates 0..1 from
//   the top-left of the pixels (ImageData rows run top to bottom). The UI renderer converts from
//   the engine's bottom-left screen space.
// - Draw: one textured triangle list (SDL_RenderGeometry). `texture` null draws vertex colours
//   only. Blend: straight alpha ("Blend", the UI's), or none ("Opaque").
// - The texture cache: one SDL texture per engine image (ImageData, shared by a Texture2D and its
//   sprites). An entry is freed in BeginFrame once the pixels are gone (the texture and every
//   sprite of it destroyed), so cached textures follow the engine's.
// - Render targets (shaped masks): CreateTarget / SetTarget(target or null for the screen) /
//   ReadPixels of the current target / DestroyTarget.
// - While a device is current (GraphicsDevice::SetCurrent) it answers the engine's queries.
// Main thread only.
#include <SDL.h>

#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/assets/Asset.h"
#include "engine/core/Math.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/render/Sdl.h"

namespace engine {

enum class BlendMode { Blend, Opaque };

// A clipping rectangle in target pixels; `enabled` false draws everywhere.
struct ClipRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool enabled = false;
  friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

class RenderDevice final : public GraphicsDevice {
 public:
  static std::unique_ptr<RenderDevice> CreateOffscreen(int width, int height, std::string* error);
  static std::unique_ptr<RenderDevice> CreateForWindow(SDL_Window* window, std::string* error);
  ~RenderDevice() override;

  std::string_view name() const override { return name_; }
  bool uvStartsAtTop() const override { return false; }

  // Size of the screen target in pixels.
  int width() const { return width_; }
  int height() const { return height_; }
  // A window's drawable may change size: draws scale from the logical size to it.
  void SetLogicalSize(int width, int height);

  // Starts a frame: frees the textures of images that are gone, clears the screen target.
  void BeginFrame(Color clear);
  void Draw(std::span<const SDL_Vertex> vertices, std::span<const int> indices,
            SDL_Texture* texture, BlendMode blend, const ClipRect& clip);
  // Shows the frame (windows; nothing off-screen).
  void Present();
  // The current target's pixels as RGBA, rows top to bottom. False (with SDL's error logged) when
  // the renderer cannot read them.
  bool ReadPixels(ImageData& out) { return ReadPixels(out, nullptr); }
  bool ReadPixels(ImageData& out, const SDL_Rect* area);
  // Clears the current target (screen or render target) entirely.
  void Clear(Color c);

  // The cached texture of an image (made on first use; null when SDL refuses, logged once).
  SDL_Texture* TextureFor(const std::shared_ptr<const ImageData>& image);
  // A texture filled from RGBA pixels that the caller owns and updates (the glyph atlas).
  SDL_Texture* CreateStreamingTexture(int width, int height);
  void UpdateTexture(SDL_Texture* texture, const SDL_Rect* area, const uint8_t* rgba, int pitch);
  void DestroyTexture(SDL_Texture* texture);
  std::size_t cachedTextureCount() const { return textures_.size(); }

  SDL_Texture* CreateTarget(int width, int height);
  // Null: back to the screen.
  void SetTarget(SDL_Texture* target);

  SDL_Renderer* sdl() const { return renderer_; }

 private:
  RenderDevice() = default;
  void SweepTextures();

  struct CachedTexture {
    std::weak_ptr<const ImageData> image;
    SDL_Texture* texture = nullptr;
  };
  SdlLibrary::Handle sdl_;
  SDL_Surface* surface_ = nullptr;  // off-screen only
  SDL_Renderer* renderer_ = nullptr;
  std::string name_;
  int width_ = 0, height_ = 0;
  ClipRect clip_;
  bool clipSet_ = false;
  std::unordered_map<const ImageData*, CachedTexture> textures_;
};

}  // namespace engine
