#pragma once
// Fixtures of the widget and window tests.
// - UITest: an engine, a 1080 x 1920 overlay canvas (canvas units = screen pixels) with a
//   raycaster, an event system, and Box() to place UI objects by their screen rect.
// - WndTest: UITest plus a clean window pool and name map, a real-time clock the test sets
//   (now_), recorded waiting calls, and a template loader whose loads the test finishes
//   (FinishLoad) or lets complete inline (loadInline_).
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "QZUIFramework/windows/UIManager.h"
#include "QZUIFramework/windows/UIWnd.h"
#include "QZUIFramework/windows/WndBase.h"
#include "QZUIFramework/windows/WndManager.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/core/Screen.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/EngineFixture.h"
#include "tests/engine/ui/EventSystemFixture.h"

namespace qztest {

// The engine's event-system fixture: canvas, raycaster, event system, Box() and pointer helpers.
using UITest = UIEventTest;

class WndTest : public UITest {
 protected:
  using Action = QZ::Framework::WndBase::Action;

  void SetUp() override {
    UITest::SetUp();
    QZ::Framework::WndPool::ClearForTests();
    QZ::Framework::WndManager::ClearForTests();
    engine::Time::SetRealtimeClock([this] { return now_; });
    QZ::Framework::WndBase::SetInstantiateProcess(
        [this](const std::string& path) { return Load(path); });
    QZ::Framework::UIManager::openWaitingProcess = [this](std::string name) {
      calls_.push_back("open " + name);
    };
    QZ::Framework::UIManager::closeWaitingProcess = [this](std::string name) {
      calls_.push_back("close " + name);
    };
  }
  void TearDown() override {
    QZ::Framework::WndPool::ClearForTests();
    QZ::Framework::WndManager::ClearForTests();
    QZ::Framework::WndBase::SetInstantiateProcess({});
    QZ::Framework::UIManager::openWaitingProcess = {};
    QZ::Framework::UIManager::closeWaitingProcess = {};
    engine::Time::SetRealtimeClock({});
    UITest::TearDown();
  }

  // A window template instance: a root "tpl" (with a UIWnd unless withUIWnd is false) holding
  // "Panel" with "Button" inside.
  static engine::GameObject* MakeWindowObject(bool withUIWnd = true) {
    engine::GameObject* root = engine::RectTransform::CreateUIObject("tpl");
    engine::GameObject* panel = engine::RectTransform::CreateUIObject("Panel", root->transform());
    engine::RectTransform::CreateUIObject("Button", panel->transform());
    if (withUIWnd) root->AddComponent<QZ::Framework::UIWnd>();
    return root;
  }

  engine::Task<engine::GameObject*> Load(const std::string& path) {
    ++loads_;
    calls_.push_back("load " + path);
    if (throwOnLoad_) throw std::runtime_error("loader broke");
    if (loadInline_)
      return engine::Task<engine::GameObject*>::FromResult(MakeWindowObject(withUIWnd_));
    pending_.emplace_back();
    return pending_.back().task();
  }
  // Finishes the oldest pending load with a fresh instance (or `instance`).
  engine::GameObject* FinishLoad(engine::GameObject* instance = nullptr, bool useGiven = false) {
    if (!useGiven) instance = MakeWindowObject(withUIWnd_);
    auto source = pending_.front();
    pending_.erase(pending_.begin());
    source.SetResult(instance);
    return instance;
  }
  void FailLoad() {
    auto source = pending_.front();
    pending_.erase(pending_.begin());
    source.SetException(std::make_exception_ptr(std::runtime_error("bundle missing")));
  }

  // Callbacks that record "<tag>.<event>".
  Action Record(const std::string& what) {
    return Action([this, what] { calls_.push_back(what); });
  }
  QZ::Framework::RAID Declare(const std::string& name, const std::string& path = "UI/Bag") {
    return QZ::Framework::WndManager::LoadWnd(name, path, Record("init"), Record("destroy"),
                                              Record("show"), Record("hide"));
  }
  int CountCalls(const std::string& what) const {
    int n = 0;
    for (auto& c : calls_) n += c == what;
    return n;
  }

  double now_ = 100;
  bool loadInline_ = false;
  bool throwOnLoad_ = false;
  bool withUIWnd_ = true;
  int loads_ = 0;
  std::vector<engine::TaskCompletionSource<engine::GameObject*>> pending_;
  std::vector<std::string> calls_;
};

}  // namespace qztest
