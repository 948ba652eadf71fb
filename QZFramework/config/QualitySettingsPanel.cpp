#include "QZFramework/config/QualitySettingsPanel.h"

#include <algorithm>

#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "engine/gui/GUI.h"

namespace QZ::Framework {

void QualitySettingsPanel::Start() {
  // Below 40 pixels of screen the unit would be 0 and every button would collapse onto the first.
  const int h = std::max(1, engine::Screen::height() / 40);
  const float unit = static_cast<float>(h);
  m_BaseRect = {0, 1.5f * unit, 5 * unit, unit};
  m_QualityNames = engine::QualitySettings::names();
}

void QualitySettingsPanel::OnGUI() {
  using engine::GUI;
  engine::GUIStyle& buttonStyle = GUI::skin().button;
  const int previousFontSize = buttonStyle.fontSize;
  const engine::Color normalColor = GUI::color;
  buttonStyle.fontSize = static_cast<int>(m_BaseRect.height);

  // Walk a copy: moving m_BaseRect itself would push the column further down on every pass.
  engine::Rect rect = m_BaseRect;
  for (std::size_t i = 0; i < m_QualityNames.size(); ++i) {
    const int level = static_cast<int>(i);
    GUI::color =
        level == engine::QualitySettings::GetQualityLevel() ? kCurrentLevelColor : normalColor;
    if (GUI::Button(rect, m_QualityNames[i])) engine::QualitySettings::SetQualityLevel(level, true);
    rect.y += rect.height;
  }
  GUI::color = normalColor;
  if (GUI::Button(rect, "隐藏")) set_enabled(false);

  buttonStyle.fontSize = previousFontSize;
  GUI::color = normalColor;
}

}  // namespace QZ::Framework
