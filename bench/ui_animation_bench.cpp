// UIAnimation against the engine's clip animation it drives.
//
// 1,000 UI objects, each with an engine Animation of one clip (a rect position, a scale and an
// image alpha curve of 4 keys each):
// - one frame of 1,000 playing UIAnimations (their Update: advance, event check, sample, end
//   check) against 1,000 direct engine samples of the same clips at the same times (state time
//   set, Animation::Sample). The clips are held at 0.4 s (speed 0), so that neither side runs out
//   of clip however many frames the benchmark runs; the sampling work is the same at any time.
// - one engine frame (Engine::Tick) with the 1,000 UIAnimations present but disabled (nothing
//   plays) against the same frame without them: a disabled one must add nothing.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QZUIFramework/animation/UIAnimation.h"
#include "bench/BenchRatios.h"
#include "engine/Registration.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {

using engine::Animation;
using QZ::Framework::AnimationTrackEventType;
using QZ::Framework::UIAnimation;

constexpr int kObjects = 1000;
constexpr float kFrame = 1.0f / 60;
constexpr float kHeldTime = 0.4f;

constexpr const char* kClip = R"({"length": 1, "curves": [
  {"type": "RectTransform", "property": "anchoredPosition.x", "keys": [[0, 0], [0.3, 10], [0.6, 5], [1, 20]]},
  {"type": "RectTransform", "property": "localScale.x", "keys": [[0, 1], [0.3, 1.2], [0.6, 0.9], [1, 1]]},
  {"type": "Image", "property": "m_Color.a", "keys": [[0, 0], [0.3, 1], [0.6, 0.8], [1, 1]]}]})";

struct World {
  std::unique_ptr<engine::Engine> engine;
  engine::AnimationClip* clip = nullptr;
  std::vector<engine::GameObject*> objects;
  std::vector<Animation*> animations;
  std::vector<UIAnimation*> ui;  // empty while the UI animations are removed
};
World* g_world = nullptr;

void MakeWorld(World& w) {
  w.engine = std::make_unique<engine::Engine>();
  w.engine->LoadFirstScene();
  engine::RegisterSceneComponentTypes();
  std::string error;
  auto data = engine::ParseAnimationClip(kClip, error);
  w.clip = engine::AssetStore::Add(std::make_unique<engine::AnimationClip>("Pop", data));
  auto* root = engine::RectTransform::CreateUIObject("Root");
  for (int i = 0; i < kObjects; ++i) {
    auto* go = engine::RectTransform::CreateUIObject("Item" + std::to_string(i), root->transform());
    go->AddComponent<engine::Image>();
    auto* animation = go->AddComponent<Animation>();
    animation->AddClip(w.clip);
    animation->set_enabled(false);
    w.objects.push_back(go);
    w.animations.push_back(animation);
  }
  w.engine->Tick(kFrame);
}

void AddUIAnimations(World& w) {
  if (!w.ui.empty()) return;
  for (engine::GameObject* go : w.objects) w.ui.push_back(go->AddComponent<UIAnimation>());
  w.engine->Tick(kFrame);  // starts them
}

void RemoveUIAnimations(World& w) {
  for (UIAnimation* ui : w.ui) engine::DestroyImmediate(ui);
  w.ui.clear();
  w.engine->Tick(kFrame);
}

void BM_DirectEngineSample(benchmark::State& state) {
  for (auto _ : state)
    for (Animation* a : g_world->animations) {
      engine::AnimationState* s = a->states().front().get();
      s->enabled = true;
      s->weight = 1;
      s->time = kHeldTime;
      a->Sample();
    }
}

void BM_UIAnimationFrame(benchmark::State& state) {
  AddUIAnimations(*g_world);
  for (UIAnimation* ui : g_world->ui) {
    ui->Play("Pop", UIAnimation::kClipEnd, {}, AnimationTrackEventType::Once);
    ui->animation()->GetState("Pop")->time = kHeldTime;
    ui->SetSpeed(0);
  }
  for (auto _ : state)
    for (UIAnimation* ui : g_world->ui) ui->Update();
  for (UIAnimation* ui : g_world->ui) ui->Stop();
}

void BM_FrameWithoutUIAnimations(benchmark::State& state) {
  RemoveUIAnimations(*g_world);
  for (auto _ : state) g_world->engine->Tick(kFrame);
}

void BM_FrameWithDisabledUIAnimations(benchmark::State& state) {
  AddUIAnimations(*g_world);
  for (UIAnimation* ui : g_world->ui) ui->Stop();
  g_world->engine->Tick(kFrame);  // they disable themselves
  for (auto _ : state) g_world->engine->Tick(kFrame);
}

BENCHMARK(BM_DirectEngineSample)->Apply(qzbench::Timed);
BENCHMARK(BM_UIAnimationFrame)->Apply(qzbench::Timed);
BENCHMARK(BM_FrameWithoutUIAnimations)->Apply(qzbench::Timed);
BENCHMARK(BM_FrameWithDisabledUIAnimations)->Apply(qzbench::Timed);

// Both sides must pose the objects alike: one UI frame at the held time shows what one direct
// sample at that time shows.
bool SidesAgree(World& w) {
  AddUIAnimations(w);
  engine::GameObject* go = w.objects[0];
  w.ui[0]->Play("Pop", UIAnimation::kClipEnd, {}, AnimationTrackEventType::Once);
  w.ui[0]->animation()->GetState("Pop")->time = kHeldTime;
  w.ui[0]->SetSpeed(0);
  w.ui[0]->Update();
  const float uiX = engine::RectTransform::Of(go)->anchoredPosition().x;
  const float uiAlpha = go->GetComponent<engine::Image>()->color().a;
  w.ui[0]->Stop();
  engine::RectTransform::Of(go)->set_anchoredPosition({0, 0});
  engine::AnimationState* s = w.animations[0]->states().front().get();
  s->enabled = true;
  s->weight = 1;
  s->time = kHeldTime;
  w.animations[0]->Sample();
  const float x = engine::RectTransform::Of(go)->anchoredPosition().x;
  const float alpha = go->GetComponent<engine::Image>()->color().a;
  s->enabled = false;
  if (uiX != x || uiAlpha != alpha || x == 0) {
    std::fprintf(stderr, "ui_animation_bench: x %g vs %g, alpha %g vs %g\n", uiX, x, uiAlpha,
                 alpha);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  World world;
  MakeWorld(world);
  g_world = &world;
  if (!SidesAgree(world)) {
    std::fprintf(stderr, "ui_animation_bench: the two sides do not pose the same\n");
    return 1;
  }
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"ui_animation_frame_vs_direct_engine_sample", 1.3,
           qzbench::TimeRatio("BM_UIAnimationFrame", "BM_DirectEngineSample")},
          {"frame_with_disabled_ui_animations_vs_without", 1.05,
           qzbench::TimeRatio("BM_FrameWithDisabledUIAnimations", "BM_FrameWithoutUIAnimations")},
      });
}
