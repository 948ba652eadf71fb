/*
 * Checks the life of a Preloader: it takes references on resources, follows their loading frame by
 * frame, reports progress and calls back when a run ends. Tests queue paths, then advance frames
 * with Step or StepUntil, because callbacks come from a frame and not from the Load or Discard
 * call itself. Reference counts read from the shared resources show what a preloader still holds.
 * Several tests delete, restart or extend a preloader from inside its own callbacks.
 */
#include "QZFramework/resources/Preloader.h"

#include <gtest/gtest.h>

#include <memory>

#include "QZFramework/resources/ResourceManager.h"
#include "ResourceFixture.h"

using namespace QZ::Framework;
using qztest::Png;
using qztest::TemplateBytes;
using qztest::TextBytes;

namespace {

// One call of the progress callback. The paths are those newly finished since the report before,
// not all finished so far.
struct Report {
  float progress;
  int32_t finished;
  int32_t total;
  std::vector<std::string> paths;
};

class PreloaderTest : public qztest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    WriteBundle("pre", {{"A.txt", TextBytes("a")},
                        {"B.txt", TextBytes("b")},
                        {"Icon.png", Png(1, 1)},
                        {"Bag.prefab", TemplateBytes("Bag")},
                        {"Click.wav", qztest::Wav(80)}});
    ApplyManifest(R"({"assetBundleDictionary": {"P": {"name": "pre"}}})");
  }
  // A preloader whose callbacks record into this fixture.
  std::unique_ptr<Preloader> Make() {
    // Both callbacks capture the fixture, so a preloader made here must not outlive it.
    return std::make_unique<Preloader>([this] { ++finishedCalls_; },
                                       [this](float progress, int32_t finished, int32_t total,
                                              const std::vector<std::string>& paths) {
                                         reports_.push_back({progress, finished, total, paths});
                                       });
  }
  // Gives the same shared resource the preloaders use, so its count and status show their effect.
  static std::shared_ptr<TextResource> Text(std::string_view path) {
    return ResourceManager::GetResource<engine::TextAsset>(path);
  }
  // Loads without a preloader, so that one taking the resource up later finds it already complete.
  void LoadAlone(const std::shared_ptr<TextResource>& text) {
    auto load = text->PreLoadAsync(LoadPriority::High);
    ASSERT_TRUE(Finish(load));
  }

  int finishedCalls_ = 0;
  std::vector<Report> reports_;
};

}  // namespace

TEST_F(PreloaderTest, FailedResourceCountsAsFinishedAndTheFinishedCallbackComesOnceAfterTheLast) {
  ExpectLogged(engine::LogType::Error, "AssetBundle 'pre' has no asset 'Missing'");
  ExpectLogged(engine::LogType::Error, "载入资源(P/Missing)失败");
  auto preloader = Make();
  EXPECT_EQ(preloader->progress(), 1.0f);  // nothing held
  preloader->LoadText("P/A");
  preloader->LoadText("P/B.txt");
  preloader->LoadText("P/Missing");
  EXPECT_FALSE(preloader->finished());
  EXPECT_EQ(preloader->progress(), 0.0f);
  EXPECT_EQ(preloader->totalCount(), 3);

  ASSERT_TRUE(StepUntil([&] {
    // Checked after every frame: the callback must have run by the time finished() turns true, and
    // not before.
    EXPECT_EQ(finishedCalls_, preloader->finished() ? 1 : 0);
    return preloader->finished();
  }));
  // Further frames would show a callback that repeats.
  Step(3);
  EXPECT_EQ(finishedCalls_, 1);
  EXPECT_EQ(preloader->progress(), 1.0f);
  EXPECT_EQ(preloader->finishedCount(), 3);
  ASSERT_FALSE(reports_.empty());
  std::vector<std::string> paths;
  for (const Report& r : reports_) {
    EXPECT_EQ(r.total, 3);
    // Failures count too: with one of three done the progress is 1/3, whether that one loaded or
    // not.
    EXPECT_FLOAT_EQ(r.progress, static_cast<float>(r.finished) / 3.0f);
    paths.insert(paths.end(), r.paths.begin(), r.paths.end());
  }
  EXPECT_EQ(reports_.back().finished, 3);
  // The order of completion is not fixed, so the paths are sorted. Comparing whole lists also
  // proves that each path was reported exactly once, without its extension.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"P/A", "P/B", "P/Missing"}));
  EXPECT_TRUE(log_.Contains("已完成预加载文件：P/Missing"));

  // Held until destroyed.
  EXPECT_TRUE(Text("P/A")->isReferencedBy(preloader->referencer()));
  preloader.reset();
  EXPECT_EQ(Text("P/A")->referencerCount(), 0);
  // A resource that failed to load is held and released like the others.
  EXPECT_EQ(Text("P/Missing")->referencerCount(), 0);
}

TEST_F(PreloaderTest, AResourceIsHeldOnceWhateverExtensionNamesIt) {
  ExpectLogged(engine::LogType::Error, "丢弃资源失败，不包含资源：P/Icon");
  auto preloader = Make();
  preloader->LoadImage("P/Icon.png");
  preloader->LoadImage("P/Icon");
  preloader->LoadImage("P/Icon.PNG");
  EXPECT_EQ(preloader->totalCount(), 1);
  const auto icon = ResourceManager::GetResource<engine::Texture2D>("P/Icon");
  EXPECT_EQ(icon->referencerCount(), 1);
  // One discard undoes all three calls, since they share a single hold; the next discard finds
  // nothing and logs an error.
  preloader->DiscardImage("P/Icon");
  EXPECT_EQ(preloader->totalCount(), 0);
  EXPECT_EQ(icon->referencerCount(), 0);
  preloader->DiscardImage("P/Icon.png");
  EXPECT_TRUE(log_.Contains("丢弃资源失败，不包含资源：P/Icon"));
}

TEST_F(PreloaderTest, DiscardingEverythingWhileLoadingFinishesInTheNextFrame) {
  auto preloader = Make();
  preloader->LoadText("P/A");
  preloader->LoadAudio("P/Click");
  // Discarding matches without the extension too: this drops what was queued as P/A.
  preloader->DiscardText("P/A.txt");
  preloader->DiscardAudio("P/Click");
  // Emptying the preloader does not call back from within the discard; the run ends in the
  // following frame.
  EXPECT_EQ(finishedCalls_, 0);
  Step();
  EXPECT_EQ(finishedCalls_, 1);
  EXPECT_TRUE(preloader->finished());
  EXPECT_EQ(preloader->progress(), 1.0f);  // 0 of 0 is done, not 0 / 0
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(Text("P/A")->referencerCount(), 0);
}

TEST_F(PreloaderTest, DestroyWhileLoadingStopsWithoutCallingBackAndLetsGo) {
  auto preloader = Make();
  preloader->LoadText("P/A");
  preloader->LoadPrefab("P/Bag.prefab");
  Step();
  preloader->Destroy();
  EXPECT_TRUE(preloader->finished());
  EXPECT_EQ(preloader->totalCount(), 0);
  EXPECT_EQ(Text("P/A")->referencerCount(), 0);
  EXPECT_EQ(ResourceManager::GetResource<engine::Template>("P/Bag")->referencerCount(), 0);
  // The load goes on although its preloader let go. Waiting for it to complete shows that a late
  // completion reaches no callback.
  ASSERT_TRUE(StepUntil([&] { return Text("P/A")->loadStatus() == LoadStatus::Complete; }));
  Step(5);
  EXPECT_EQ(finishedCalls_, 0);
  EXPECT_TRUE(reports_.empty());
  EXPECT_FALSE(log_.Contains("已完成预加载文件"));
}

TEST_F(PreloaderTest, CallbackMayDeleteTheCallerOrAnotherPreloaderOfTheSameTimerWalk) {
  // With P/A complete, both preloaders are due in the same frame, so the second is deleted while
  // that frame is still being worked through.
  LoadAlone(Text("P/A"));
  // The first preloader's progress report deletes the second; both would finish in this frame.
  std::unique_ptr<Preloader> second;
  int secondCalls = 0;
  // The finished callback may be null.
  auto first = std::make_unique<Preloader>(
      nullptr, [&](float, int32_t, int32_t, const std::vector<std::string>&) { second.reset(); });
  second = std::make_unique<Preloader>(
      [&] { ++secondCalls; },
      [&](float, int32_t, int32_t, const std::vector<std::string>&) { ++secondCalls; });
  first->LoadText("P/A");
  second->LoadText("P/A");
  Step();
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(secondCalls, 0);
  EXPECT_TRUE(first->finished());

  // A preloader deleted by its own report goes no further.
  std::unique_ptr<Preloader> self;
  int finished = 0;
  // The report destroys the object that is calling it, so the preloader may not touch its own
  // members once the call returns; the finished callback is therefore skipped.
  self = std::make_unique<Preloader>(
      [&] { ++finished; },
      [&](float, int32_t, int32_t, const std::vector<std::string>&) { self.reset(); });
  self->LoadText("P/A");
  Step(3);
  EXPECT_EQ(self, nullptr);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(Text("P/A")->referencerCount(), 1);  // `first` still holds it
}

TEST_F(PreloaderTest, CallbackThatHoldsMoreKeepsTheRunGoing) {
  LoadAlone(Text("P/A"));
  std::unique_ptr<Preloader> preloader;
  int finished = 0;
  preloader = std::make_unique<Preloader>([&] {
    // Adds P/B only on the first call, from inside the callback that announced the end of the run.
    if (++finished == 1) preloader->LoadText("P/B");
  });
  preloader->LoadText("P/A");
  Step();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(preloader->finished());  // B joined the run
  EXPECT_EQ(preloader->totalCount(), 2);
  ASSERT_TRUE(StepUntil([&] { return preloader->finished(); }));
  // The callback runs again because the added resource brought the preloader to a second end.
  EXPECT_EQ(finished, 2);

  // A report that destroys and starts over: the new run is left alone.
  LoadAlone(Text("P/B"));
  int reports = 0;
  Preloader restarting(nullptr, [&](float, int32_t, int32_t, const std::vector<std::string>&) {
    // Without this stop each report would destroy and queue P/B again, and the preloader would not
    // come to an end.
    if (++reports > 1) return;
    restarting.Destroy();
    restarting.LoadText("P/B");
  });
  restarting.LoadText("P/A");
  Step();
  // The frame that reported P/A must not carry its old counts into the new run. P/B, though
  // already loaded, is still pending and is finished by the next Step.
  EXPECT_FALSE(restarting.finished());
  EXPECT_EQ(restarting.totalCount(), 1);
  Step();
  EXPECT_TRUE(restarting.finished());
  EXPECT_EQ(reports, 2);
}

TEST_F(PreloaderTest, GroupsAreRegisteredOnceAndLoadedByExtension) {
  ExpectLogged(engine::LogType::Error, "资源组(screen)已存在，保留先注册的资源组");
  ExpectLogged(engine::LogType::Error, "找不到资源组(nowhere)");
  Preloader::AddGroup("screen", {{"P/A", ".txt"},
                                 {"P/Icon", ".PNG"},
                                 {"P/Bag", ".prefab"},
                                 {"P/Click", ".wav"},
                                 {"P/Material", ".mat"}});
  // The whole second registration is dropped, not merged into the first.
  Preloader::AddGroup("screen", {{"P/B", ".txt"}});
  EXPECT_TRUE(log_.Contains("资源组(screen)已存在"));
  Preloader::AddGroup("unknown kinds", {{"P/A", ".mat"}, {"P/B", ""}});

  auto preloader = Make();
  preloader->LoadGroup("screen");
  // Five entries give four resources: .mat is passed over, and .PNG counts as an image despite its
  // case.
  EXPECT_EQ(preloader->totalCount(), 4);
  EXPECT_EQ(Text("P/B")->referencerCount(), 0);  // the second registration was dropped
  EXPECT_EQ(ResourceManager::GetResource<engine::AudioClip>("P/Click")->referencerCount(), 1);
  ASSERT_TRUE(StepUntil([&] { return preloader->finished(); }));
  EXPECT_EQ(finishedCalls_, 1);

  auto idle = Make();
  idle->LoadGroup("unknown kinds");
  idle->LoadGroup("nowhere");
  EXPECT_TRUE(log_.Contains("找不到资源组(nowhere)"));
  Step(3);
  // An empty preloader counts as finished from the start, so this says nothing was held; the
  // unchanged callback count shows that no run began.
  EXPECT_TRUE(idle->finished());
  EXPECT_EQ(finishedCalls_, 1);  // nothing started, nothing called
}

TEST_F(PreloaderTest, ResourcesLoadedBeforehandFinishInTheNextFrame) {
  LoadAlone(Text("P/A"));
  auto preloader = Make();
  preloader->LoadText("P/A");
  // Even a resource that is already complete is not counted during the Load call, so the callbacks
  // still come from the next frame.
  EXPECT_FALSE(preloader->finished());
  Step();
  EXPECT_TRUE(preloader->finished());
  EXPECT_EQ(finishedCalls_, 1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].paths, std::vector<std::string>{"P/A"});

  // Given more once finished: a new run from 0, counting everything held.
  preloader->LoadText("P/B");
  // P/A is still held but counted afresh: progress starts at 0 of 2, not 1 of 2.
  EXPECT_EQ(preloader->progress(), 0.0f);
  ASSERT_TRUE(StepUntil([&] { return preloader->finished(); }));
  EXPECT_EQ(reports_.back().total, 2);
  EXPECT_EQ(finishedCalls_, 2);
}
