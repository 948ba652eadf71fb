// Lua registration of the renderer's script-facing part (engine/render/): screenshots.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/FrameRenderer.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
/*# Screen.Capture(path)
Writes a PNG picture of the screen once the current frame has been drawn (at its end, after
OnGUI). `path` (string): the file to write; a relative path is taken inside the save folder
(Application.persistentDataPath), and an existing file is replaced. Returns nothing.
Headless, without a window, the frame is drawn off-screen at the screen's size just for the
picture. An empty path raises an error at once; a file that cannot be written is reported in the
log (an error naming the path and the reason) when the frame ends, and the game goes on. */
void Capture(const std::string& path) {
  if (path.empty()) throw std::invalid_argument("Screen.Capture needs a file path");
  std::filesystem::path p(path);
  if (p.is_relative() && !engine::Application::persistentDataPath().empty())
    p = std::filesystem::path(engine::Application::persistentDataPath()) / p;
  engine::FrameRenderer::Capture(p.string());
}
}  // namespace

void OpenEngineRender(LuaState& state) {
  state.Class<engine::Screen>("Screen").Function<&Capture>("Capture");
}

}  // namespace qz::lua
