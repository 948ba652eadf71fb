// The text dump of the live windows: a small bound window and a declared one, against a golden
// text compared line by line.
#include "QZUIFramework/dev/UIDump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "QZUIFramework/widgets/UITestFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace QZ::Framework;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class UIDumpTest : public qztest::WndTest {};

}  // namespace

TEST_F(UIDumpTest, ShowsEachWindowsTreeWithIdsRectsTextsImagesOrdersAndRaycastTargets) {
  EXPECT_EQ(Dev::UIDump::Dump(), "");

  // A top window declared but never shown: listed without a tree.
  Declare("Later", "UI/Later");
  // A bound window: its own canvas sorts at 20, a panel with an image that takes hits, a title
  // text that does not, and an object that was inactive when the tree was built.
  engine::GameObject* root = Box("Hello", nullptr, {100, 200, 600, 400}, false);
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->set_overrideSorting(true);
  canvas->set_sortingOrder(20);
  engine::GameObject* panel = Box("Panel", root, {10, 20, 300, 100.25f}, false);
  panel->AddComponent<engine::Image>();
  engine::GameObject* title = Box("Title", panel, {0, 50, 300, 50}, false);
  auto* text = title->AddComponent<engine::Text>();
  text->m_Text = "Hi\n\"you\"";
  text->set_raycastTarget(false);
  Box("Spare", root, {0, 0, 10, 10}, false)->SetActive(false);
  const RAID id = WndPool::Alloc();
  WndPool::Get(id)->Setup(root, "Hello");
  Step();

  const std::vector<std::string> expected = {
      "window 0 \"Later\" path \"UI/Later\" hidden not loaded",
      "window 1 \"Hello\" path \"Hello\" hidden loaded",
      "  Hello #0 rect 100,200 600x400 order 20 layer \"Default\"",
      "    Panel #2 rect 110,220 300x100.3 image none raycast",
      "      Title #4 rect 110,270 300x50 text \"Hi\\n\\\"you\\\"\"",
      "    Spare #- inactive rect 100,200 10x10",
  };
  // The ids are the tree's, as scripts get them (name-chain heads take positions too).
  const WndBase* wnd = WndPool::Get(id);
  EXPECT_EQ(wnd->GetChildNodeId(0, "Panel", WndLogLevel::None), RAID(2));
  EXPECT_EQ(wnd->GetChildNodeId(0, "Panel/Title", WndLogLevel::None), RAID(4));
  const std::vector<std::string> lines = Lines(Dev::UIDump::Dump());
  for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
    EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)")
        << "line " << i + 1;
}
