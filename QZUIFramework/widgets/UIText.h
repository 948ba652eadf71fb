#pragma once
// Text widgets over the engine's two labels (main thread).
//
// UIText (over engine::Text, added with the widget when missing): text, color, fontStyle,
// alignment and supportRichText forward to the label.
// - constrainedType 1 (HorizontalFitInOneLineAndVerticalFit) or 2 (HorizontalFit): on creation the
//   object's content size fitter (the one it has, else a new one) fits both axes to the preferred
//   size and is kept in `fitter`, so the label's size follows its text. 0: no fitter.
// - maxWidth is authored data that nothing reads.
// - OnMenuInit: text "QZText", size (80, 30), rich text off, raycast target off.
// UITextExpand: a UIText with nothing added (buttons look for it under "QZUI_TextExpand").
// UIGlyphane (over engine::RichText): text, fontStyle and alignment forward; color reads the face
// colour's 8-bit channels as floats and writes a colour through engine::Color32::FromColor (so
// 0.5 reads back as 128/255). OnMenuInit: text "QZGlyphane", size (300, 40).
// UITextSizeFitter (over engine::Image, with a content size fitter): a marker without behaviour.
#include <any>
#include <cstdint>
#include <string>

#include "QZUIFramework/widgets/UITemplate.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace QZ::Framework {

class UIText : public UITemplate<engine::Text> {
 public:
  using RequiredComponents = engine::Requires<engine::Text>;
  enum class ConstrainedType : int32_t {
    None = 0,
    HorizontalFitInOneLineAndVerticalFit = 1,
    HorizontalFit = 2,
  };

  std::string text();
  void set_text(std::string value);
  engine::Color color();
  void set_color(engine::Color value);
  engine::FontStyle fontStyle();
  void set_fontStyle(engine::FontStyle value);
  engine::TextAnchor alignment();
  void set_alignment(engine::TextAnchor value);
  bool supportRichText();
  void set_supportRichText(bool value);

  void Awake() override;
  void OnMenuInit(const std::any& data) override;

  // Authored.
  ConstrainedType constrainedType = ConstrainedType::None;
  float maxWidth = 0;
  engine::Ref<engine::ContentSizeFitter> fitter;
};

class UITextExpand : public UIText {};

class UIGlyphane : public UITemplate<engine::RichText> {
 public:
  using RequiredComponents = engine::Requires<engine::RichText>;

  std::string text();
  void set_text(std::string value);
  engine::Color color();
  void set_color(engine::Color value);
  engine::FontStyleFlags fontStyle();
  void set_fontStyle(engine::FontStyleFlags value);
  engine::TextAnchor alignment();
  void set_alignment(engine::TextAnchor value);

  void OnMenuInit(const std::any& data) override;
};

class UITextSizeFitter : public UITemplate<engine::Image> {
 public:
  using RequiredComponents = engine::Requires<engine::ContentSizeFitter, engine::Image>;
};

// Registers the widgets of this folder with the template reader (shell/ComponentTypes.cpp).
void RegisterWidgetComponentTypes();

}  // namespace QZ::Framework
