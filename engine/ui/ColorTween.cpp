// Graphic::CrossFadeColor: colour fades advanced once per frame by a frame hook (WillRender, before
// the frame's meshes when registered in time, else the next frame's), so graphics that never
// fade cost nothing per frame.
#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
struct Fade {
  Ref<Graphic> graphic;
  Color from, to;
  float duration = 0;
  float elapsed = 0;
  bool ignoreTimeScale = false;
  bool useAlpha = false;
};
struct Fades {
  std::vector<Fade> running;
};
Fades& fades() { return EngineOwned<Fades>(); }

Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

void Advance() {
  auto& running = fades().running;
  if (running.empty()) return;
  for (Fade& f : running) {
    Graphic* g = f.graphic.get();
    if (!g) continue;
    f.elapsed += f.ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
    const float t = std::clamp(f.elapsed / f.duration, 0.0f, 1.0f);
    Color c = Lerp(f.from, f.to, t);
    if (!f.useAlpha) c.a = g->color().a;
    g->set_color(c);
  }
  std::erase_if(running, [](const Fade& f) { return !f.graphic || f.elapsed >= f.duration; });
}
}  // namespace

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
  auto& running = fades().running;
  std::erase_if(running, [this](const Fade& f) { return f.graphic.get() == this; });
  if (!(duration > 0)) {
    if (!useAlpha) target.a = m_Color.a;
    set_color(target);
    return;
  }
  static const bool registered =
      (Engine::RegisterFrameHook(Engine::FramePhase::WillRender, &Advance), true);
  (void)registered;
  running.push_back(
      Fade{Ref<Graphic>(this), m_Color, target, duration, 0, ignoreTimeScale, useAlpha});
}

}  // namespace engine
