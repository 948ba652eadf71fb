#pragma once
// The scroll-list fixture: a list at screen (100, 100) with a 400 x 400 viewport ("Viewport") and
// its content ("Content", at the top-left corner), item templates made from text, and a record of
// every onDataShow. Items default to 400 x 100, one per row, so item k starts at logic y = 100 k
// and ScrollToTop(k) puts the content at y = 100 k.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QZUIFramework/lists/UIScrollList.h"
#include "QZUIFramework/widgets/UITestFixture.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/assets/Asset.h"
#include "engine/Registration.h"
#include "engine/assets/Template.h"
#include "engine/ui/Graphic.h"

namespace qztest {

class ListTest : public WndTest {
 protected:
  using Data = QZ::Framework::UIScrollListAdditionalData;
  using List = QZ::Framework::UIScrollList;

  static engine::Template* ItemTemplate(const std::string& name, engine::Vector2 size) {
    engine::RegisterSceneComponentTypes();
    const std::string text = R"({"qzTemplate": 1, "objects": [{"name": ")" + name +
                             R"(", "components": [{"type": "RectTransform", "m_AnchorMin": [0, 1],
        "m_AnchorMax": [0, 1], "m_Pivot": [0, 1], "m_SizeDelta": [)" +
                             std::to_string(size.x) + ", " + std::to_string(size.y) + "]}]}]}";
    std::string error;
    auto data = engine::ParseTemplate(text, error);
    EXPECT_TRUE(data) << error;
    return engine::AssetStore::Add(std::make_unique<engine::Template>(name, data));
  }

  // A list whose record `configure` fills before the list sets itself up.
  template <class Configure>
  List* MakeList(Configure configure, engine::Vector2 itemSize = {400, 100}) {
    engine::GameObject* go = Box("List", nullptr, {100, 100, 400, 400});
    engine::GameObject* viewport = Box("Viewport", go, {0, 0, 400, 400}, false);
    engine::GameObject* content = Box("Content", viewport, {0, 400, 400, 0}, false);
    auto* rt = engine::RectTransform::Of(content);
    rt->set_anchorMin({0, 1});
    rt->set_anchorMax({0, 1});
    rt->set_pivot({0, 1});
    rt->set_anchoredPosition({0, 0});
    content_ = rt;
    data_ = go->AddComponent<Data>();
    data_->m_Prefab = ItemTemplate("Item", itemSize);
    configure(*data_);
    list_ = go->AddComponent<List>();
    if (list_->ready()) {
      list_->proxy()->SetOnDataShow([this](int index, int wnd, bool) {
        shows_.push_back(index);
        shownData_[wnd] = index < static_cast<int>(model_.size()) ? model_[index] : -1;
      });
    }
    return list_;
  }
  List* MakeGrid() {
    return MakeList([](Data&) {});
  }

  // Items with data ids 0..n-1 (the model mirrors the list so tests can check what windows show).
  void AddItems(int n, int prefab = 0) {
    for (int i = 0; i < n; ++i) {
      model_.push_back(nextData_++);
      list_->proxy()->Add(prefab);
    }
  }
  void Insert(int index) {
    model_.insert(model_.begin() + index, nextData_++);
    list_->proxy()->Insert(index, 0);
  }
  void RemoveAt(int index) {
    model_.erase(model_.begin() + index);
    list_->proxy()->RemoveAt(index);
  }
  // Every window of [start, end) shows its own item's data.
  void ExpectWindowsShowTheirItems() {
    int start = 0, end = 0;
    list_->proxy()->GetMaxRange(start, end);
    for (int k = start; k < end; ++k) {
      const int wnd = list_->GetWndBase(k);
      ASSERT_NE(wnd, -1) << "item " << k;
      EXPECT_EQ(shownData_[wnd], model_[k]) << "item " << k << " shows another item's data";
    }
  }
  std::pair<int, int> Range() const {
    int start = 0, end = 0;
    list_->proxy()->GetMaxRange(start, end);
    return {start, end};
  }
  float y() const { return content_->anchoredPosition().y; }
  engine::RectTransform* WndRect(int index) const {
    auto* wnd = QZ::Framework::WndPool::Get(list_->GetWndBase(index));
    return wnd ? wnd->rectTransform() : nullptr;
  }
  void ScrollToTop(int index, float easing, List::Action done = nullptr) {
    list_->ScrollTo(index, easing, {0.5f, 1}, {0.5f, 1}, std::move(done));
  }

  List* list_ = nullptr;
  Data* data_ = nullptr;
  engine::RectTransform* content_ = nullptr;
  std::vector<int> shows_;
  std::map<int, int> shownData_;  // window id -> data id it was last filled with
  std::vector<int> model_;
  int nextData_ = 0;
};

}  // namespace qztest
