/*
 * Wraps an SDL renderer that draws either into a window or into a surface in memory, and owns the
 * textures made from images. A frame starts with BeginFrame, goes through Draw calls and ends with
 * Present or ReadPixels. Draw remembers the last clip rectangle to avoid setting it again, and the
 * other methods that change SDL's clip or target set clipSet_ to false. TextureFor caches one
 * texture per image without keeping the image alive, and SweepTextures drops those whose image is
 * gone.
 */
#include "engine/render/RenderDevice.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Bytes R, G, B, A in memory on every host: the layout of ImageData.
constexpr Uint32 kRgbaFormat = SDL_PIXELFORMAT_RGBA32;
}  // namespace

std::unique_ptr<RenderDevice> RenderDevice::CreateOffscreen(int width, int height,
                                                            std::string* error) {
  if (width < 1 || height < 1) {
    if (error) *error = "the off-screen target needs a size of at least 1x1";
    return nullptr;
  }
  std::unique_ptr<RenderDevice> d(new RenderDevice());
  // No subsystem is asked for, video included, so this needs no display.
  d->sdl_ = SdlLibrary::Acquire(0, error);
  if (!d->sdl_) return nullptr;
  d->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (d->surface_) d->renderer_ = SDL_CreateSoftwareRenderer(d->surface_);
  // Also covers a failed surface, as renderer_ is then still null.
  if (!d->renderer_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  d->name_ = "SDL software (off-screen)";
  d->width_ = width;
  d->height_ = height;
  return d;
}

std::unique_ptr<RenderDevice> RenderDevice::CreateForWindow(SDL_Window* window,
                                                            std::string* error) {
  std::unique_ptr<RenderDevice> d(new RenderDevice());
  d->sdl_ = SdlLibrary::Acquire(SDL_INIT_VIDEO, error);
  if (!d->sdl_) return nullptr;
  d->renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (!d->renderer_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(d->renderer_, &info);
  d->name_ = std::string("SDL ") + (info.name ? info.name : "renderer");
  SDL_GetWindowSize(window, &d->width_, &d->height_);
  return d;
}

// The order matters: textures belong to the renderer, and the software renderer draws into the
// surface. Textures handed out by CreateStreamingTexture and CreateTarget are not in textures_;
// their holders must free them before the device goes.
RenderDevice::~RenderDevice() {
  for (auto& [key, entry] : textures_) SDL_DestroyTexture(entry.texture);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void RenderDevice::SetLogicalSize(int width, int height) {
  if (width < 1 || height < 1) return;
  width_ = width;
  height_ = height;
  SDL_RenderSetLogicalSize(renderer_, width, height);
}

void RenderDevice::SweepTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.image.expired()) {
      SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void RenderDevice::BeginFrame(Color clear) {
  SweepTextures();
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, nullptr);
  clipSet_ = false;
  Clear(clear);
}

void RenderDevice::Clear(Color c) {
  // Rounds to nearest: 0.5 gives 128, 1 gives 255, and values outside 0 to 1 are clamped first.
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  SDL_RenderSetClipRect(renderer_, nullptr);
  clipSet_ = false;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  SDL_RenderClear(renderer_);
}

void RenderDevice::Draw(std::span<const SDL_Vertex> vertices, std::span<const int> indices,
                        SDL_Texture* texture, BlendMode blend, const ClipRect& clip) {
  if (vertices.empty() || indices.empty()) return;
  // clipSet_ false means SDL's clip is unknown, so it is set even when the new one equals clip_.
  if (!clipSet_ || !(clip == clip_)) {
    clip_ = clip;
    clipSet_ = true;
    if (clip.enabled) {
      const SDL_Rect r{clip.x, clip.y, clip.width, clip.height};
      SDL_RenderSetClipRect(renderer_, &r);
    } else {
      SDL_RenderSetClipRect(renderer_, nullptr);
    }
  }
  if (clip.enabled && (clip.width <= 0 || clip.height <= 0)) return;
  const SDL_BlendMode mode = blend == BlendMode::Blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
  // SDL takes the mode from the texture if there is one, otherwise from the renderer. A texture
  // keeps its mode between draws, so it is set each time.
  if (texture) SDL_SetTextureBlendMode(texture, mode);
  else SDL_SetRenderDrawBlendMode(renderer_, mode);
  SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()),
                     indices.data(), static_cast<int>(indices.size()));
}

void RenderDevice::Present() {
  if (!surface_) SDL_RenderPresent(renderer_);
}

bool RenderDevice::ReadPixels(ImageData& out, const SDL_Rect* area) {
  // The size comes from the given area, else the current target texture, else the window's real
  // output or the off-screen surface. A window is measured in output pixels, not its logical size:
  // a 445x988 output showing a 1080x2400 screen gives 445x988.
  int w = width_, h = height_;
  if (area) {
    w = area->w;
    h = area->h;
  } else if (SDL_Texture* target = SDL_GetRenderTarget(renderer_)) {
    SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
  } else if (!surface_) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }
  out.width = w;
  out.height = h;
  out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // The whole target, whatever the clip rect says.
  SDL_RenderSetClipRect(renderer_, nullptr);
  clipSet_ = false;
  // On failure out already has its new size, so only the return value tells.
  if (SDL_RenderReadPixels(renderer_, area, kRgbaFormat, out.rgba.data(), w * 4) != 0) {
    Debug::LogError(std::string("Cannot read the rendered pixels: ") + SDL_GetError());
    return false;
  }
  return true;
}

SDL_Texture* RenderDevice::TextureFor(const std::shared_ptr<const ImageData>& image) {
  if (!image || image->width < 1 || image->height < 1) return nullptr;
  auto it = textures_.find(image.get());
  if (it != textures_.end()) {
    // Same address, other image: the old one went and its memory was reused.
    if (it->second.image.lock() == image) return it->second.texture;
    SDL_DestroyTexture(it->second.texture);
    textures_.erase(it);
  }
  SDL_Texture* t = SDL_CreateTexture(renderer_, kRgbaFormat, SDL_TEXTUREACCESS_STATIC, image->width,
                                     image->height);
  if (!t) {
    Debug::LogError(std::string("Cannot make a texture for drawing: ") + SDL_GetError());
    // Remembering the failure logs it once per image: later calls find the entry and return its
    // null texture.
    textures_[image.get()] = {image, nullptr};
    return nullptr;
  }
  // The pixels are copied once. Later changes to the image do not reach the texture, and rgba must
  // hold width * height * 4 bytes.
  SDL_UpdateTexture(t, nullptr, image->rgba.data(), image->width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  textures_[image.get()] = {image, t};
  return t;
}

// The caller owns the result and gives it back through DestroyTexture. It is null on failure,
// which UpdateTexture and DestroyTexture accept.
SDL_Texture* RenderDevice::CreateStreamingTexture(int width, int height) {
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, kRgbaFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

void RenderDevice::UpdateTexture(SDL_Texture* texture, const SDL_Rect* area, const uint8_t* rgba,
                                 int pitch) {
  if (texture) SDL_UpdateTexture(texture, area, rgba, pitch);
}

void RenderDevice::DestroyTexture(SDL_Texture* texture) {
  if (texture) SDL_DestroyTexture(texture);
}

SDL_Texture* RenderDevice::CreateTarget(int width, int height) {
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, kRgbaFormat, SDL_TEXTUREACCESS_TARGET, width, height);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

// Null goes back to the window or surface. The next Draw sets its clip afresh, since clip_ was set
// for the old target.
void RenderDevice::SetTarget(SDL_Texture* target) {
  SDL_SetRenderTarget(renderer_, target);
  clipSet_ = false;
}

}  // namespace engine
