// The text widgets' costs that grow with the text.
//
// - Typing: 1,000 and 10,000 characters typed one per text event into an edit field (limit
//   20,000) from empty; the longer run must stay linear (at most 12x the shorter). Allocations
//   while typing 10,000 characters into a field whose text has its room already: none per
//   character (target 0).
// - Measuring a label's preferred width: 400 glyphs against 40 (texts alternating, so each call
//   lays the text out); at most 12x. Measuring unchanged text again against a read of the layout
//   cache itself (the generator's cached result for the same text and settings): at most 1.1x.
#include <cstdio>
#include <memory>
#include <string>

#include "QZUIFramework/widgets/UIEdit.h"
#include "QZUIFramework/widgets/UIText.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "fixtures/AllocationCounter.h"

namespace {

struct World {
  std::unique_ptr<engine::Engine> engine;
  engine::InputField* field = nullptr;
  engine::Text* label = nullptr;
  std::string short1, short2, long1, long2;
};
World* g_world = nullptr;

void Make(World& w) {
  w.engine = std::make_unique<engine::Engine>();
  w.engine->LoadFirstScene();
  auto* edit = engine::RectTransform::CreateUIObject("Edit")->AddComponent<QZ::Framework::UIEdit>();
  w.field = edit->baseUI();
  w.field->set_characterLimit(20000);
  w.field->ActivateInputField();
  w.label = engine::RectTransform::CreateUIObject("Label")
                ->AddComponent<QZ::Framework::UIText>()
                ->baseUI();
  const auto text = [](int glyphs, char c) {
    std::string s;
    for (int i = 0; i < glyphs; ++i) s += (i % 7 == 6) ? ' ' : static_cast<char>(c + i % 5);
    return s;
  };
  w.short1 = text(40, 'a');
  w.short2 = text(40, 'f');
  w.long1 = text(400, 'a');
  w.long2 = text(400, 'f');
  // The default font loads on the first measurement (milliseconds): done here, so that no timed
  // repetition carries it (it would fix that benchmark's iteration count at one).
  w.label->set_text(w.long1);
  benchmark::DoNotOptimize(w.label->preferredWidth());
}

void TypeInto(engine::InputField* field, int characters) {
  engine::TextEventData typed;
  typed.text = "x";
  for (int i = 0; i < characters; ++i) field->OnTextInput(typed);
}

void Type(benchmark::State& state, int characters) {
  for (auto _ : state) {
    g_world->field->SetTextWithoutNotify(std::string());
    TypeInto(g_world->field, characters);
    benchmark::DoNotOptimize(g_world->field->text().data());
  }
  state.SetItemsProcessed(state.iterations() * characters);
}
void BM_Type1000(benchmark::State& state) { Type(state, 1000); }
void BM_Type10000(benchmark::State& state) { Type(state, 10000); }

void Measure(benchmark::State& state, const std::string& a, const std::string& b) {
  static bool flip = false;  // across repetitions too: every call measures a changed text
  for (auto _ : state) {
    g_world->label->set_text((flip = !flip) ? a : b);
    benchmark::DoNotOptimize(g_world->label->preferredWidth());
  }
}
void BM_Measure40Glyphs(benchmark::State& state) {
  Measure(state, g_world->short1, g_world->short2);
}
void BM_Measure400Glyphs(benchmark::State& state) {
  Measure(state, g_world->long1, g_world->long2);
}

void BM_MeasureUnchanged(benchmark::State& state) {
  g_world->label->set_text(g_world->short1);
  for (auto _ : state) benchmark::DoNotOptimize(g_world->label->preferredWidth());
}
void BM_CachedRead(benchmark::State& state) {
  engine::TextGenerator generator;
  engine::TextGenerationSettings settings = g_world->label->GetGenerationSettings({});
  generator.Populate(g_world->short1, settings);
  for (auto _ : state)
    benchmark::DoNotOptimize(generator.Populate(g_world->short1, settings).size.x);
}

BENCHMARK(BM_Type1000)->Apply(qzbench::Timed);
BENCHMARK(BM_Type10000)->Apply(qzbench::Timed);
BENCHMARK(BM_Measure40Glyphs)->Apply(qzbench::Timed);
BENCHMARK(BM_Measure400Glyphs)->Apply(qzbench::Timed);
BENCHMARK(BM_MeasureUnchanged)->Apply(qzbench::Timed);
BENCHMARK(BM_CachedRead)->Apply(qzbench::Timed);

// Allocations while typing 10,000 characters into text that has its room (the text's own growth
// is not counted: it was reserved by a first run).
double TypingAllocations(World& w) {
  w.field->SetTextWithoutNotify(std::string());
  TypeInto(w.field, 10000);
  std::string room = w.field->text();
  room.clear();
  w.field->SetTextWithoutNotify(std::move(room));  // empty, capacity kept
  qztest::AllocationCounter counter;
  counter.Start();
  TypeInto(w.field, 10000);
  return static_cast<double>(counter.Stop());
}

}  // namespace

int main(int argc, char** argv) {
  World world;
  Make(world);
  g_world = &world;
  TypeInto(world.field, 10);
  if (world.field->text() != "xxxxxxxxxx") {
    std::fprintf(stderr, "widgets_bench: typing does not reach the field\n");
    return 1;
  }
  const double allocations = TypingAllocations(world);
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"edit_type_10000_vs_1000", 12, qzbench::TimeRatio("BM_Type10000", "BM_Type1000")},
          {"edit_type_allocations_per_10000_characters", 0,
           [allocations](const qzbench::CapturingReporter&) { return allocations; }},
          {"text_measure_400_vs_40_glyphs", 12,
           qzbench::TimeRatio("BM_Measure400Glyphs", "BM_Measure40Glyphs")},
          {"text_measure_unchanged_vs_cached_read", 1.1,
           qzbench::TimeRatio("BM_MeasureUnchanged", "BM_CachedRead")},
      });
}
