// Fuzzes the skeleton data reader and what runs on what it accepts: parsing any bytes must never
// crash, hang or trip a sanitizer, and a parsed skeleton must pose, play (forward, backward,
// looping or not, with odd frame times) and build its mesh safely.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/anim/AnimationState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string error;
  auto parsed = engine::anim::ParseSkeletonData(
      std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!parsed) return 0;
  engine::anim::Skeleton skeleton(parsed);
  engine::anim::AnimationState state(parsed);
  int replaced = 0;
  state.complete += [&](engine::anim::TrackEntry* e) {
    if (++replaced < 4) state.SetAnimation(e->trackIndex(), e->animation(), !e->loop());
  };
  constexpr float kFrames[] = {0.016f, 0.5f, -0.3f, 0, 7.5f};
  int track = 0;
  for (const auto& animation : parsed->animations()) {
    if (track == 3) break;
    auto entry = state.SetAnimation(track, animation, track % 2 == 0);
    if (track == 1) {
      entry->set_timeScale(-1);
      entry->set_trackTime(animation.duration());
    }
    ++track;
  }
  engine::anim::SkeletonMesh mesh;
  for (float dt : kFrames) {
    state.Update(dt);
    state.Apply(skeleton);
    skeleton.UpdateWorldTransform();
    mesh.Clear();
    skeleton.BuildMesh(mesh, 0.01f);
  }
  state.ClearTracks();
  return 0;
}
