#pragma once
// The seam between the grid's appearance animation and the UI animation rows of the window
// manipulator (Animation_Contains, Animation_SampleAt, Animation_PlayAndCallbackEnd,
// Animation_Sample, Animation_Stop), which lists/ cannot include: the start-up installs them here
// (WndManipulator::InstallGridAnimationRows). Without rows the grid queues and times its
// appearance animations without playing anything.
//
// - hasClip(wndId, nodeId, path, name): whether the animation at the child path has the clip; the
//   grid asks it before sampling, so a template without the clip never breaks the window pass.
// - Rows are process-wide, set once at start-up; main thread only.
#include <cstdint>
#include <string_view>

namespace QZ::Framework::ScrollList {

struct GridAnimationRows {
  bool (*hasClip)(int32_t wndId, int32_t nodeId, std::string_view path,
                  std::string_view name) = nullptr;
  void (*sampleAt)(int32_t wndId, int32_t nodeId, std::string_view path, std::string_view name,
                   float time) = nullptr;
  void (*playAndCallbackEnd)(int32_t wndId, int32_t nodeId, std::string_view path,
                             std::string_view name) = nullptr;
  void (*sample)(int32_t wndId, int32_t nodeId, std::string_view path) = nullptr;
  void (*stop)(int32_t wndId, int32_t nodeId, std::string_view path) = nullptr;
};

inline GridAnimationRows& GridAnimationRowsStorage() {
  static GridAnimationRows rows;
  return rows;
}
inline const GridAnimationRows& GetGridAnimationRows() { return GridAnimationRowsStorage(); }
inline void SetGridAnimationRows(const GridAnimationRows& rows) {
  GridAnimationRowsStorage() = rows;
}

}  // namespace QZ::Framework::ScrollList
