/*
 * Writes the live windows of the pool as indented text. Dump probes the pool slot by slot, and
 * DumpWindow writes one heading per window. For a loaded window it also maps objects to their node
 * ids and lets DumpObject walk the object tree, one line per object, with Details adding what the
 * components show. The helpers from DumpObject up append to one string handed down by reference.
 */
#include "QZUIFramework/dev/UIDump.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "QZUIFramework/windows/WndPool.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace QZ::Framework::Dev {

namespace {

// One decimal at most: "12", "12.5", "-3".
std::string Number(float value) {
  // 12.34 becomes 123.4, then 123, then 12.3. A small negative such as -0.04 rounds to minus zero,
  // which the test for 0.0 below prints as "0".
  const double rounded = std::round(static_cast<double>(value) * 10.0) / 10.0;
  char buffer[32];
  if (rounded == std::floor(rounded))
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded == 0.0 ? 0.0 : rounded);
  else std::snprintf(buffer, sizeof buffer, "%.1f", rounded);
  return buffer;
}

// Escaping newlines keeps a quoted text on its object's line, and escaping quotes and backslashes
// keeps its end recognisable. Other control characters pass through unchanged.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out + "\"";
}

// Gives the nearest canvas, starting at the object itself and going up through its parents, or
// null when there is none.
const engine::Canvas* CanvasOf(const engine::GameObject& go) {
  for (const engine::Transform* t = go.transform(); t; t = t->parent())
    if (const auto* canvas = t->gameObject()->GetComponent<engine::Canvas>()) return canvas;
  return nullptr;
}

std::string ScreenRect(const engine::RectTransform& rect, const engine::GameObject& go) {
  const engine::Canvas* canvas = CanvasOf(go);
  const engine::Canvas* root = canvas ? canvas->rootCanvas() : nullptr;
  // The root canvas decides the projection, even for an object under a nested one. With an overlay
  // root or no canvas at all, the camera stays null.
  const engine::Camera* camera =
      root && root->renderMode() != engine::RenderMode::ScreenSpaceOverlay ? root->worldCamera()
                                                                           : nullptr;
  engine::Vector3 corners[4];
  rect.GetWorldCorners(corners);
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const engine::Vector2 p = engine::WorldToScreenPoint(camera, corners[i]);
    // The first corner seeds all four limits. The result is an upright box around the corners, so
    // a rotated rect shows its bounding box: x from 10 to 110 and y from 20 to 70 give "rect 10,20
    // 100x50".
    if (i == 0 || p.x < minX) minX = p.x;
    if (i == 0 || p.y < minY) minY = p.y;
    if (i == 0 || p.x > maxX) maxX = p.x;
    if (i == 0 || p.y > maxY) maxY = p.y;
  }
  return " rect " + Number(minX) + "," + Number(minY) + " " + Number(maxX - minX) + "x" +
         Number(maxY - minY);
}

std::string Details(const engine::GameObject& go) {
  std::string out;
  // This is the object's own flag: a child below an inactive parent is not marked unless it is
  // switched off itself.
  if (!go.activeSelf()) out += " inactive";
  if (const auto* rect = dynamic_cast<const engine::RectTransform*>(go.transform()))
    out += ScreenRect(*rect, go);
  if (const auto* canvas = go.GetComponent<engine::Canvas>())
    out += " order " + std::to_string(canvas->sortingOrder()) + " layer " +
           Quoted(canvas->sortingLayerName());
  if (const auto* text = go.GetComponent<engine::Text>()) out += " text " + Quoted(text->text());
  if (const auto* rich = go.GetComponent<engine::RichText>())
    out += " text " + Quoted(rich->text());
  if (const auto* image = go.GetComponent<engine::Image>())
    out += " image " + (image->sprite() ? Quoted(image->sprite()->name()) : std::string("none"));
  if (const auto* raw = go.GetComponent<engine::RawImage>())
    out += " image " + (raw->texture() ? Quoted(raw->texture()->name()) : std::string("none"));
  if (const auto* graphic = go.GetComponent<engine::Graphic>(); graphic && graphic->raycastTarget())
    out += " raycast";
  return out;
}

void DumpObject(const engine::GameObject& go, int depth,
                const std::unordered_map<const engine::GameObject*, int32_t>& nodes,
                std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += go.name();
  const auto node = nodes.find(&go);
  // "#-" marks an object that has no node in the window's tree; one with node 5 gets "#5".
  out += node == nodes.end() ? std::string(" #-") : " #" + std::to_string(node->second);
  out += Details(go);
  out += '\n';
  for (const auto& child : go.children()) DumpObject(*child, depth + 1, nodes, out);
}

void DumpWindow(const WndBase& wnd, std::string& out) {
  const char* load = wnd.states().loadState == WndBase::WndLoadState::Complete  ? "loaded"
                     : wnd.states().loadState == WndBase::WndLoadState::Loading ? "loading"
                                                                                : "not loaded";
  out += "window " + std::to_string(static_cast<int32_t>(wnd.id)) + " " + Quoted(wnd.desc().name) +
         " path " + Quoted(wnd.desc().path) + (wnd.states().show ? " shown " : " hidden ") + load +
         "\n";
  const engine::GameObject* root = wnd.gameObject();
  // A window that is not fully loaded gets its heading only.
  if (!root || wnd.states().loadState != WndBase::WndLoadState::Complete) return;
  std::unordered_map<const engine::GameObject*, int32_t> nodes;
  wnd.tree().ForEachNode([&](RAID id, const engine::GameObject* go) {
    // emplace keeps the first id if the same object is met under a second one.
    if (go) nodes.emplace(go, static_cast<int32_t>(id));
  });
  DumpObject(*root, 1, nodes, out);
}

}  // namespace

std::string UIDump::Dump() {
  std::string out;
  // The pool hands out no iteration: a slot's live id is its index at one of its versions.
  for (int32_t index = 0; index < WndPool::slotCount(); ++index) {
    // An empty slot costs all 65536 probes, a filled one stops at its live version. The counter is
    // wider than 16 bits on purpose: a uint16_t would wrap to 0 and never end the loop on an empty
    // slot.
    for (uint32_t version = 0; version <= 0xFFFF; ++version) {
      const RAID id(static_cast<uint16_t>(index), static_cast<uint16_t>(version));
      if (const WndBase* wnd = WndPool::Get(id)) {
        DumpWindow(*wnd, out);
        break;
      }
    }
  }
  return out;
}

}  // namespace QZ::Framework::Dev
