// One frame's last-late work with images fading against the same work without the fader.
//
// 20 windows of 200 UI objects each (fan-out 5) under the normal layer; 32 of the objects carry an
// image that is fading in (a fade time long enough that none finishes while measured). Pair:
// - WndManager::LastLateUpdate (the fader's step over the 32 images, then the sorting pass) against
//   the sorting pass alone (SortingOrder::LastLateUpdate); both after SortingOrder::Resort, so the
//   pass runs in full every frame. Target: at most 1.1x, and no allocation in the fader's frame.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QZUIFramework/images/ImageFader.h"
#include "QZUIFramework/images/ImageService.h"
#include "QZUIFramework/sorting/SortingOrder.h"
#include "QZUIFramework/windows/UIHierarchy.h"
#include "QZUIFramework/windows/WndManager.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/AllocationCounter.h"

namespace {

using namespace QZ::Framework;

constexpr int kWindows = 20;
constexpr int kObjectsPerWindow = 200;
constexpr int kFanOut = 5;
constexpr int kFadingImages = 32;

class Content : public engine::Behaviour {};

struct Scene {
  std::unique_ptr<engine::Engine> engine;
  std::vector<engine::Image*> images;
};

void MakeScene(Scene& s) {
  s.engine = std::make_unique<engine::Engine>();
  s.engine->LoadFirstScene();
  engine::GameObject* canvas = engine::RectTransform::CreateUIObject("UICanvas");
  canvas->AddComponent<engine::Canvas>();
  UIHierarchy::set_rootRT(engine::RectTransform::Of(canvas));
  UIHierarchy::Init();
  for (int w = 0; w < kWindows; ++w) {
    engine::GameObject* root =
        engine::RectTransform::CreateUIObject("Wnd" + std::to_string(w), UIHierarchy::normalRT());
    root->AddComponent<Content>();
    std::vector<engine::GameObject*> objects{root};
    for (int i = 1; i < kObjectsPerWindow; ++i) {
      engine::GameObject* parent = objects[static_cast<std::size_t>((i - 1) / kFanOut)];
      engine::GameObject* go =
          engine::RectTransform::CreateUIObject("n" + std::to_string(i), parent->transform());
      if (static_cast<int>(s.images.size()) < kFadingImages && i % 100 == 1 + w % 5)
        s.images.push_back(go->AddComponent<engine::Image>());
      else go->AddComponent<Content>();
      objects.push_back(go);
    }
  }
  for (int i = 0; static_cast<int>(s.images.size()) < kFadingImages; ++i) {
    engine::GameObject* go =
        engine::RectTransform::CreateUIObject("Extra" + std::to_string(i), UIHierarchy::normalRT());
    s.images.push_back(go->AddComponent<engine::Image>());
  }
  ImageService::set_fadeTime(1e6f);
  for (engine::Image* image : s.images) ImageFader::EnqueueImage(image);
  SortingOrder::Resort();
  WndManager::LastLateUpdate();  // every window gets its sorter; the fader's storage has grown
}

void BM_SortingPassAlone(benchmark::State& state) {
  for (auto _ : state) {
    SortingOrder::Resort();
    SortingOrder::LastLateUpdate();
  }
}

void BM_LastLateWithFader(benchmark::State& state) {
  qztest::AllocationCounter allocations;
  std::size_t allocated = 0;
  for (auto _ : state) {
    SortingOrder::Resort();
    allocations.Start();
    WndManager::LastLateUpdate();
    allocated += allocations.Stop();
  }
  if (ImageFader::count() != kFadingImages) state.SkipWithError("the fades did not all run");
  if (allocated != 0) state.SkipWithError("the fader's frame allocated");
}

BENCHMARK(BM_SortingPassAlone)->Apply(qzbench::Timed);
BENCHMARK(BM_LastLateWithFader)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  MakeScene(scene);
  if (ImageFader::count() != kFadingImages) {
    std::fprintf(stderr, "image_fader_bench: %d images fading, expected %d\n", ImageFader::count(),
                 kFadingImages);
    return 1;
  }
  return qzbench::RunWithRatios(
      argc, argv,
      {{"last_late_with_fader_vs_without", 1.1,
        qzbench::TimeRatio("BM_LastLateWithFader", "BM_SortingPassAlone")}});
}
