/*
 * Measures the frame rate over an interval, keeps a list of the longest frame times, and draws
 * both with the graphics device's name. Awake registers the component in engine-owned State, and
 * the static functions act through that instance. Update and OnGUI stay idle until StartFps has
 * laid out the box, sized the list and set the flag; after that Update feeds Tick and OnGUI only
 * reads the results.
 */
#include "shell/debug/Fps.h"

#include <cstdio>

#include "QZUtility/log/Common.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace QZ::Framework {

namespace {
struct State {
  engine::Ref<Fps> instance;
  bool isStarted = false;
  bool warnedMissing = false;
  std::string graphicApiName;
};
State& state() { return engine::EngineOwned<State>(); }
}  // namespace

Fps* Fps::instance() { return state().instance.get(); }
bool Fps::isStarted() { return state().isStarted; }
const std::string& Fps::graphicApiName() { return state().graphicApiName; }

bool Fps::needShow() {
  Fps* f = instance();
  return f && f->enabled();
}

void Fps::set_needShow(bool value) {
  if (Fps* f = instance()) f->set_enabled(value);
}

void Fps::Awake() {
  state().instance = this;
  state().graphicApiName = std::string(engine::SystemInfo::graphicsDeviceName());
  // Only a root object is marked as kept; a meter under a parent is not.
  if (!transform()->parent()) engine::DontDestroyOnLoad(gameObject());
}

void Fps::OnDestroy() {
  // A newer meter may have registered itself meanwhile, and its registration must survive.
  if (state().instance.get() == this) state().instance = nullptr;
}

void Fps::set_exceptFrameCount(int32_t value) {
  if (value <= 0 || value > kMaxExceptFrameCount) {
    Common::LogError("参数错误");
    return;
  }
  _exceptFrameCount = value;
  _exceptFrameList.resize(static_cast<std::size_t>(value), 0.0f);
}

void Fps::StartFps() {
  Fps* f = instance();
  if (!f) {
    if (!state().warnedMissing) {
      state().warnedMissing = true;
      engine::Debug::LogWarning("Fps.StartFps: there is no frame-rate meter in the scene");
    }
    return;
  }
  f->Layout();
  // Gives the list its first size, five zeros by default; until then it is empty and Tick records
  // no times.
  f->set_exceptFrameCount(f->_exceptFrameCount);
  state().isStarted = true;
}

// Runs only from StartFps, so later changes to the colour, position or screen size show after
// another StartFps. It overwrites fontSize.
void Fps::Layout() {
  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  fontSize = width / 20;
  const float size = static_cast<float>(fontSize);
  const engine::Color shadow = fontColor.r + fontColor.g + fontColor.b > 1.5f
                                   ? engine::Color::black()
                                   : engine::Color::white();
  float x = showPosition.x;
  // With width 1000 the font size is 50, so x = -10 becomes -10 + 1000 - 150 = 840.
  if (x < 0) x = showPosition.x + static_cast<float>(width) - 3 * size;
  float y = showPosition.y;
  if (y < 0) y = showPosition.y + static_cast<float>(height) - size;
  const engine::Rect safe = engine::Screen::safeArea();
  // With height 2000, safe height 1900 and safe y 40, the box moves down by 60.
  y += static_cast<float>(height) - safe.height - safe.y;
  _showRect = {x, y, 3 * size, size};
  _baseShowRect = {x + 1, y + 1, 3 * size, size};
  _guiStyle = {fontSize, fontColor};
  _baseGuiStyle = {fontSize, shadow};
}

void Fps::Tick(float deltaTime) {
  // The list is sorted longest first, so back() is the smallest; the empty test must precede it.
  if (deltaTime > 0.02f && !_exceptFrameList.empty() && deltaTime > _exceptFrameList.back()) {
    auto it = _exceptFrameList.begin();
    while (it != _exceptFrameList.end() && *it >= deltaTime) ++it;
    // A time of 0.04 turns 0.05, 0.03, 0 into 0.05, 0.04, 0.03: inserting and then dropping the
    // last keeps both order and length.
    _exceptFrameList.insert(it, deltaTime);
    _exceptFrameList.pop_back();
  }
  _accumulativeTime += deltaTime;
  ++_frameCount;
  if (_accumulativeTime >= refreshInterval && _accumulativeTime > 0) {
    _fps = static_cast<float>(_frameCount) / _accumulativeTime;
    _accumulativeTime = 0;
    _frameCount = 0;
  }
}

void Fps::Update() {
  if (state().isStarted) Tick(engine::Time::unscaledDeltaTime());
}

void Fps::OnGUI() {
  if (!state().isStarted) return;
  engine::Rect text = _showRect;
  engine::Rect shadow = _baseShowRect;
  const float step = static_cast<float>(fontSize);
  const auto line = [&](const char* s) {
    // The shadow is drawn first so that the text lies on top.
    engine::GUI::Label(shadow, s, _baseGuiStyle);
    engine::GUI::Label(text, s, _guiStyle);
    text.y += step;
    shadow.y += step;
  };
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(_fps));
  line(buffer);
  for (const float t : _exceptFrameList) {
    std::snprintf(buffer, sizeof buffer, "%.3fs", static_cast<double>(t));
    line(buffer);
  }
  line(state().graphicApiName.c_str());
}

}  // namespace QZ::Framework
