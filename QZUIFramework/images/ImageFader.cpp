/*
 * Keeps the running fades of the current engine in one array and advances them together in
 * LastLateUpdate. EnqueueImage just appends; duplicates and dead entries stay until the next
 * update compacts the array, before it writes alphas. A finished entry is nulled, not removed, so
 * count() still includes it until then.
 */
#include "QZUIFramework/images/ImageFader.h"

#include "QZUIFramework/images/ImageService.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"

namespace QZ::Framework {

namespace {

struct State {
  std::vector<ImageFadeInfo> m_ImageFadeInfos;  // size is m_Capacity
  int32_t m_Capacity = 0;
  int32_t m_Count = 0;
};
State& s() { return engine::EngineOwned<State>(); }

void Merge(State& state, float now) {
  ImageFadeInfo* infos = state.m_ImageFadeInfos.data();
  int32_t kept = 0;
  for (int32_t i = 0; i < state.m_Count; ++i) {
    engine::Image* image = infos[i].image.get();
    if (!image) continue;
    bool duplicate = false;
    for (int32_t k = 0; k < kept; ++k) {
      if (infos[k].image.get() != image) continue;
      // The first entry's targetAlpha stays: an image entered again in mid-fade has recorded its
      // half-faded alpha as the target of the later entry.
      infos[k].startTime = now;
      duplicate = true;
      break;
    }
    if (duplicate) continue;
    if (kept != i) infos[kept] = infos[i];
    ++kept;
  }
  // Dropped slots let go of their images.
  for (int32_t i = kept; i < state.m_Count; ++i) infos[i].image = nullptr;
  state.m_Count = kept;
}

}  // namespace

void ImageFader::EnqueueImage(engine::Image* image) {
  if (!image || image->m_IgnoreFade) return;
  State& state = s();
  if (state.m_Count == state.m_Capacity) {
    state.m_Capacity = state.m_Capacity == 0 ? 8 : state.m_Capacity * 2;
    state.m_ImageFadeInfos.resize(static_cast<std::size_t>(state.m_Capacity));
  }
  state.m_ImageFadeInfos[static_cast<std::size_t>(state.m_Count++)] =
      ImageFadeInfo{image, Common::time(), 0.0f, image->color().a};
}

void ImageFader::LastLateUpdate() {
  State& state = s();
  if (state.m_Count == 0) return;
  const float now = Common::time();
  Merge(state, now);
  const float fadeTime = ImageService::fadeTime();
  for (int32_t i = 0; i < state.m_Count; ++i) {
    ImageFadeInfo& info = state.m_ImageFadeInfos[static_cast<std::size_t>(i)];
    engine::Image* image = info.image.get();
    if (!image) continue;
    const float elapsed = now - info.startTime;
    // With startAlpha 0, targetAlpha 0.8, fadeTime 0.5 and 0.25 elapsed, alpha is 0.8 * 0.5 = 0.4.
    // A fadeTime of 0 takes the other branch, so nothing is divided by zero.
    const float alpha =
        elapsed < fadeTime
            ? info.startAlpha + (info.targetAlpha - info.startAlpha) * (elapsed / fadeTime)
            : info.targetAlpha;
    engine::Color color = image->color();
    color.a = alpha;
    image->set_color(color);
    if (alpha == info.targetAlpha) info.image = nullptr;
  }
}

int32_t ImageFader::count() { return s().m_Count; }
int32_t ImageFader::capacity() { return s().m_Capacity; }
const ImageFadeInfo* ImageFader::infos() { return s().m_ImageFadeInfos.data(); }

}  // namespace QZ::Framework
