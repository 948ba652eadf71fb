/*
 * Implements two text widgets that hold no label data of their own: getters and setters go to the
 * engine label that baseUI() returns, fetched afresh on each call. Without a label, setters do
 * nothing and getters return a neutral value, so callers need no null check. Awake sets up
 * automatic sizing for the constrained kinds of UIText, while the OnMenuInit methods fill a label
 * with starter text and a size.
 */
#include "QZUIFramework/widgets/UIText.h"

namespace QZ::Framework {

std::string UIText::text() {
  engine::Text* t = baseUI();
  return t ? t->text() : std::string();
}
void UIText::set_text(std::string value) {
  if (engine::Text* t = baseUI()) t->set_text(std::move(value));
}
engine::Color UIText::color() {
  engine::Text* t = baseUI();
  // White stands in for a missing label, so a caller cannot tell that case from a label that
  // really is white.
  return t ? t->color() : engine::Color::white();
}
void UIText::set_color(engine::Color value) {
  if (engine::Text* t = baseUI()) t->set_color(value);
}
engine::FontStyle UIText::fontStyle() {
  engine::Text* t = baseUI();
  return t ? t->fontStyle() : engine::FontStyle{};
}
void UIText::set_fontStyle(engine::FontStyle value) {
  if (engine::Text* t = baseUI()) t->set_fontStyle(value);
}
engine::TextAnchor UIText::alignment() {
  engine::Text* t = baseUI();
  return t ? t->alignment() : engine::TextAnchor{};
}
void UIText::set_alignment(engine::TextAnchor value) {
  if (engine::Text* t = baseUI()) t->set_alignment(value);
}
bool UIText::supportRichText() {
  engine::Text* t = baseUI();
  // A missing label reads the same as rich text being off.
  return t && t->supportRichText();
}
void UIText::set_supportRichText(bool value) {
  if (engine::Text* t = baseUI()) t->set_supportRichText(value);
}

// Both constrained kinds take the same path here; the value None leaves the object's own size and
// the `fitter` field untouched.
void UIText::Awake() {
  if (constrainedType != ConstrainedType::HorizontalFitInOneLineAndVerticalFit &&
      constrainedType != ConstrainedType::HorizontalFit)
    return;
  // The object may carry a fitter already (authored): a second one would be refused, and the
  // set-up below would then go to nothing.
  auto* f = gameObject()->GetComponent<engine::ContentSizeFitter>();
  if (!f) f = gameObject()->AddComponent<engine::ContentSizeFitter>();
  if (!f) return;
  f->set_horizontalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
  f->set_verticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
  // Stored last, so `fitter` is set here only once both axes are configured; if adding the
  // component fails, the field keeps its earlier value.
  fitter = f;
}

void UIText::OnMenuInit(const std::any&) {
  engine::Text* t = baseUI();
  // Returning here also skips set_size, so a widget without a label keeps its size.
  if (!t) return;
  t->set_text("QZText");
  set_size({80, 30});
  t->set_supportRichText(false);
  t->set_raycastTarget(false);
}

std::string UIGlyphane::text() {
  engine::RichText* t = baseUI();
  return t ? t->text() : std::string();
}
void UIGlyphane::set_text(std::string value) {
  if (engine::RichText* t = baseUI()) t->set_text(std::move(value));
}
engine::Color UIGlyphane::color() {
  engine::RichText* t = baseUI();
  return t ? t->faceColor().ToColor() : engine::Color::white();
}
void UIGlyphane::set_color(engine::Color value) {
  // The label stores the face colour in 8-bit channels, so a value read back can differ slightly
  // from the one set; avoid exact comparison with the original floats.
  if (engine::RichText* t = baseUI()) t->set_faceColor(engine::Color32::FromColor(value));
}
engine::FontStyleFlags UIGlyphane::fontStyle() {
  engine::RichText* t = baseUI();
  return t ? t->fontStyle() : engine::FontStyleFlags{};
}
void UIGlyphane::set_fontStyle(engine::FontStyleFlags value) {
  if (engine::RichText* t = baseUI()) t->set_fontStyle(value);
}
engine::TextAnchor UIGlyphane::alignment() {
  engine::RichText* t = baseUI();
  return t ? t->alignment() : engine::TextAnchor{};
}
void UIGlyphane::set_alignment(engine::TextAnchor value) {
  if (engine::RichText* t = baseUI()) t->set_alignment(value);
}

void UIGlyphane::OnMenuInit(const std::any&) {
  engine::RichText* t = baseUI();
  if (!t) return;
  t->set_text("QZGlyphane");
  set_size({300, 40});
}

}  // namespace QZ::Framework
