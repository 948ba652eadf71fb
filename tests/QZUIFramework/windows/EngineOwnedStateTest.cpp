// The framework's facades keep their state per engine: whatever one engine left behind, the next
// engine in the same process starts as a fresh process would. A facade whose state escaped its
// struct shows up here as a value that survived.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "QZFramework/config/GameConfig.h"
#include "QZFramework/core/Game.h"
#include "QZFramework/core/Updater.h"
#include "QZFramework/resources/PathManager.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZFramework/update/UpdateManager.h"
#include "QZUIFramework/sorting/RaycastBlocker.h"
#include "QZUIFramework/sorting/SortingOrder.h"
#include "QZUIFramework/windows/UIManager.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/core/Engine.h"

using namespace QZ::Framework;

namespace {

int g_updates = 0;
void CountUpdate() { ++g_updates; }

TEST(EngineOwnedStateTest, WhatOneEngineLeavesTheNextStartsWithout) {
  struct Case {
    const char* facade;
    std::function<void()> change;  // run while the first engine lives
    std::function<bool()> fresh;   // checked in the next engine
  };
  const Case cases[] = {
      {"UpdateManager",
       [] {
         UpdateManager::updateUrl = "http://127.0.0.1:1";
         UpdateManager::allowUnsignedHotUpdate = true;
       },
       [] { return UpdateManager::updateUrl.empty() && !UpdateManager::allowUnsignedHotUpdate; }},
      {"ResourceManager",
       [] {
         ResourceManager::isEditor = false;
         ResourceManager::cacheResourceTime = 1;
       },
       [] { return ResourceManager::isEditor && ResourceManager::cacheResourceTime == 30.0f; }},
      {"GameConfig", [] { GameConfig::wndTimeout = 1; },
       [] { return GameConfig::wndTimeout == 5.0f; }},
      {"PathManager", [] { PathManager::SetWildcardValue("gen", "en"); },
       [] { return PathManager::GetWildcardValue("gen") == "default"; }},
      {"Game", [] { Game::set_quitting(true); }, [] { return !Game::quitting(); }},
      {"Updater", [] { Updater::onUpdate.Add(&CountUpdate); },
       [] {
         Updater::onUpdate.Raise();
         return g_updates == 0;
       }},
      {"WndPool", [] { WndPool::Alloc(); },
       [] { return WndPool::slotCount() == 0 && WndPool::Alloc() == RAID(0, 0); }},
      {"SortingOrder", [] { SortingOrder::Resort(); }, [] { return !SortingOrder::isDirty(); }},
      {"RaycastBlocker", [] { RaycastBlocker::IsPositionOnRaycastBlocker({}); },
       [] { return RaycastBlocker::eventData == nullptr; }},
      {"UIManager", [] { UIManager::openWaitingProcess = [](std::string) {}; },
       [] { return !UIManager::openWaitingProcess; }},
  };
  {
    engine::Engine first;
    for (const Case& c : cases) c.change();
  }
  engine::Engine next;
  for (const Case& c : cases) EXPECT_TRUE(c.fresh()) << c.facade;
}

}  // namespace
