/*
 * Turns the resolution rules and the device's safe area into a logical UI size, a canvas scaler
 * set-up and a centre position. Init loads the rules, lets CalcUISize choose the sizes, then
 * configures the root canvas and records the results for UIHierarchy to read. Checks that can fail
 * come before the first stored value, so a failure there leaves size and centre as they were.
 */
#include "QZUIFramework/windows/UIScaler.h"

#include <cmath>
#include <stdexcept>

#include "QZFramework/resources/JsonManager.h"
#include "QZUIFramework/windows/UIHierarchy.h"
#include "engine/core/Screen.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"

namespace QZ::Framework {

engine::Vector2& UIScaler::m_UISize = s().m_UISize;
engine::Vector2& UIScaler::m_UICenterRate = s().m_UICenterRate;

namespace {
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// The isfinite test is needed for infinity, which would pass `v > 0`.
bool PositiveFinite(float v) { return std::isfinite(v) && v > 0; }

// The map keeps its own copy of the screen data; MapManager::SetScreenData(referenceX,
// referenceY, uiWidth, uiHeight, centerRateX, centerRateY) belongs here once the map manager exists.
void SetMapScreenData(float, float, float, float, float, float) {}
}  // namespace

bool UIScaler::ValidateBounds(engine::Vector2 maxSize, engine::Vector2 minSize,
                              std::string* error) {
  // A lambda, so the text is built only when a check fails.
  const auto bounds = [&] {
    return "min (" + std::to_string(minSize.x) + ", " + std::to_string(minSize.y) + "), max (" +
           std::to_string(maxSize.x) + ", " + std::to_string(maxSize.y) + ")";
  };
  if (!PositiveFinite(minSize.x) || !PositiveFinite(minSize.y) || !PositiveFinite(maxSize.x) ||
      !PositiveFinite(maxSize.y))
    return Fail(error, "resolution bounds must be positive and finite: " + bounds());
  if (minSize.x > maxSize.x || minSize.y > maxSize.y)
    return Fail(error, "resolution bounds have min > max: " + bounds());
  return true;
}

bool UIScaler::CalcUISize(Vector2d& uiScreenSize, Vector2d& uiCanvasSize, engine::Vector2 maxSize,
                          engine::Vector2 minSize, bool useMaxSize, std::string* error) {
  if (!ValidateBounds(maxSize, minSize, error)) return false;
  const engine::Rect safe = engine::Screen::safeArea();
  if (!PositiveFinite(safe.width) || !PositiveFinite(safe.height))
    return Fail(error, "the screen's safe area has no size: " + std::to_string(safe.width) + " x " +
                           std::to_string(safe.height));

  const float w = safe.width, h = safe.height;
  const float a = w / h;
  const double wd = w, hd = h, ad = wd / hd;
  const double minX = minSize.x, minY = minSize.y, maxX = maxSize.x, maxY = maxSize.y;
  // Too narrow. With min (1280, 720) and max (1560, 720) the lower limit is 1280/720 = 1.778. A
  // 1000 x 1000 safe area gives ratio 1, so the screen part is 1000 x 562.5 and the canvas 1280 x
  // 720.
  if (a < minSize.x / maxSize.y) {
    uiScreenSize = {wd, wd / (minX / maxY)};
    uiCanvasSize = {minX, maxY};
  } else if (a > maxSize.x / minSize.y) {
    // Too wide. With the same bounds the upper limit is 2.167; a 2400 x 1000 area gives 2.4, so
    // about 2166.7 x 1000 is used for a 1560 x 720 canvas.
    uiScreenSize = {(maxX / minY) * hd, hd};
    uiCanvasSize = {maxX, minY};
  } else if (useMaxSize && a > maxSize.x / maxSize.y) {
    uiScreenSize = {wd, hd};
    uiCanvasSize = {maxX, maxX / ad};
  } else if (useMaxSize) {
    // Height is fixed at the maximum and width follows. For min (1280, 720), max (1560, 960) and a
    // 1600 x 1000 area, the ratio 1.6 is not above 1.625, so the canvas is 1536 x 960.
    uiScreenSize = {wd, hd};
    uiCanvasSize = {maxY * ad, maxY};
  } else if (a > minSize.x / minSize.y) {
    uiScreenSize = {wd, hd};
    uiCanvasSize = {minY * ad, minY};
  } else {
    // Width is fixed at the minimum and height follows. The same bounds and area without
    // useMaxSize give 1280 x 800.
    uiScreenSize = {wd, hd};
    uiCanvasSize = {minX, minX / ad};
  }
  return true;
}

engine::Task<> UIScaler::Init() {
  // Held as a Ref across the await, because the canvas may be destroyed while the file loads; it
  // is resolved again before use.
  const engine::Ref<engine::RectTransform> root(UIHierarchy::rootRT());
  const engine::Task<ResolutionJsonData> load =
      JsonManager::LoadData<ResolutionJsonData>(RESOLUTION_PATH);
  const ResolutionJsonData data = co_await load;
  // Guards the [0] and [1] reads below; extra numbers are ignored.
  if (data.minResolution.size() < 2 || data.maxResolution.size() < 2)
    throw std::runtime_error(
        std::string("UIScaler: \"") + RESOLUTION_PATH +
        "\" is missing, empty or has fewer than two numbers in minResolution/maxResolution");
  const engine::Vector2 maxSize{static_cast<float>(data.maxResolution[0]),
                                static_cast<float>(data.maxResolution[1])};
  const engine::Vector2 minSize{static_cast<float>(data.minResolution[0]),
                                static_cast<float>(data.minResolution[1])};

  Vector2d uiScreenSize, uiCanvasSize;
  std::string error;
  if (!CalcUISize(uiScreenSize, uiCanvasSize, maxSize, minSize, data.useMaxSize, &error))
    throw std::runtime_error("UIScaler: " + error);
  engine::RectTransform* rootRT = root.get();
  if (!rootRT)
    throw std::runtime_error("UIScaler: no root canvas to configure (\"UICanvas\" is missing)");

  m_UISize = {static_cast<float>(uiCanvasSize.x), static_cast<float>(uiCanvasSize.y)};

  // With expand matching, scale = min(screen / reference) = uiScreenSize / uiCanvasSize on both axes.
  const double screenW = engine::Screen::width(), screenH = engine::Screen::height();
  // Enlarges the canvas size to cover the whole screen. For a 2400 x 1000 screen that is all safe
  // area, with canvas 1560 x 720 over 2166.7 x 1000, the reference is 1728 x 720. Both axes then
  // scale by about 1.389.
  const engine::Vector2 reference{static_cast<float>(uiCanvasSize.x * screenW / uiScreenSize.x),
                                  static_cast<float>(uiCanvasSize.y * screenH / uiScreenSize.y)};
  engine::GameObject* go = rootRT->gameObject();
  auto* scaler = go->GetComponent<engine::CanvasScaler>();
  if (!scaler) scaler = go->AddComponent<engine::CanvasScaler>();
  if (scaler) {
    scaler->set_uiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->set_referenceResolution(reference);
    scaler->set_screenMatchMode(engine::CanvasScaler::ScreenMatchMode::Expand);
    scaler->set_referencePixelsPerUnit(100);
  }
  engine::Canvas::ForceUpdateCanvases();

  const engine::Vector2 center = engine::Screen::safeArea().center();
  float rateY = center.y / static_cast<float>(screenH);
  // Mirrors the vertical rate where texture coordinates start at the top: a centre at 520 of 1000
  // gives 0.52, which becomes 0.48.
  if (engine::SystemInfo::graphicsUVStartsAtTop()) rateY = 1 - rateY;
  m_UICenterRate = {center.x / static_cast<float>(screenW), rateY};

  SetMapScreenData(reference.x, reference.y, m_UISize.x, m_UISize.y, m_UICenterRate.x,
                   m_UICenterRate.y);
}

}  // namespace QZ::Framework
