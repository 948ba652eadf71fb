#pragma once
// Fps: the on-screen frame-rate meter (Lua: QZ.Framework.Fps). One per game, on a kept object of
// the first scene; it does nothing until StartFps. Main thread.
//
// - StartFps (static): fontSize := screen width / 20; the shadow is black when fontColor's r + g + b
//   is above 1.5, else white; the box (3 x fontSize by fontSize) at showPosition, a negative x
//   counted from the right edge (x + width - 3 x fontSize), a negative y from the bottom
//   (y + height - fontSize), then moved down by the unsafe band at the top (height - safe-area
//   height - safe-area y); the shadow one pixel right and down. Without a meter it logs a warning
//   once and does nothing.
// - Each frame after StartFps, while enabled: a frame longer than 0.02 s and than the smallest
//   listed time goes into the list of the longest frame times (longest first, exceptFrameCount
//   long, the smallest dropped); the rate is frames / seconds once refreshInterval seconds have
//   gathered (an interval <= 0 recomputes every frame that took time; no time, no division).
// - Drawing (immediate-mode GUI): the rate with one decimal, then each listed time with three
//   decimals and "s", then the graphics device's name, one fontSize apart, each over its shadow.
// - exceptFrameCount := n pads the list with zeros or cuts it from the end; n <= 0 or above 10,000
//   logs "参数错误" and changes nothing.
// - needShow (static): whether the meter exists and is enabled; writing enables or disables it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gui/GUI.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

class Fps : public engine::Behaviour {
 public:
  static constexpr int32_t kMaxExceptFrameCount = 10000;

  static Fps* instance();
  static bool isStarted();
  static void StartFps();
  static bool needShow();
  static void set_needShow(bool value);
  static const std::string& graphicApiName();

  int32_t exceptFrameCount() const { return _exceptFrameCount; }
  void set_exceptFrameCount(int32_t value);

  int32_t fontSize = 36;
  engine::Color fontColor{1, 0, 0, 1};
  engine::Vector2 showPosition{10, 10};
  float refreshInterval = 1;

  // What the meter shows (tests and the overlay).
  float fps() const { return _fps; }
  const std::vector<float>& exceptFrameList() const { return _exceptFrameList; }
  engine::Rect showRect() const { return _showRect; }
  engine::Rect baseShowRect() const { return _baseShowRect; }
  const engine::GUIStyle& guiStyle() const { return _guiStyle; }
  const engine::GUIStyle& baseGuiStyle() const { return _baseGuiStyle; }
  // One frame of `deltaTime` seconds (Update passes the frame's unscaled time).
  void Tick(float deltaTime);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void OnGUI() override;

 private:
  void Layout();

  engine::Rect _showRect, _baseShowRect;
  engine::GUIStyle _guiStyle, _baseGuiStyle;
  float _accumulativeTime = 0;
  int32_t _frameCount = 0;
  float _fps = 0;
  int32_t _exceptFrameCount = 5;
  std::vector<float> _exceptFrameList;
};

}  // namespace QZ::Framework
