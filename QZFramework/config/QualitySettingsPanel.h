#pragma once
// QualitySettingsPanel: an on-screen column of buttons, one per engine quality level, that switches
// the level; lives on the scene object "QualityLevelPanel".
//
// - Start lays it out for the screen: unit h = screen height / 40 (whole pixels, at least 1); the
//   first button is 5h wide and h high, 1.5h from the top, the others follow below it. The level
//   names are the engine's at that moment.
// - Each GUI pass draws the level buttons (the current level in green) and a "隐藏" button last,
//   which disables the component; enabling it again shows the panel again. The button font size is
//   the button height. The skin's button font size and GUI::color are as before after the pass.
// - Pressing a level button switches to it with the expensive changes applied.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

class QualitySettingsPanel : public engine::Behaviour {
 public:
  static constexpr engine::Color kCurrentLevelColor{0, 1, 0, 1};

  // Place of the first button, in GUI pixels (top-left origin).
  engine::Rect m_BaseRect;
  std::vector<std::string> m_QualityNames;

  void Start() override;
  void OnGUI() override;
};

}  // namespace QZ::Framework
