// The diagnostics scripts drive: QZ.Framework.DebugConsole and QZ.Framework.Fps (shell/debug/).
#include "lua-binding/Binding.h"
#include "shell/debug/DebugConsole.h"
#include "shell/debug/Fps.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Components.h"
#include "shell/exports/engine/Values.h"

namespace qz::lua {

void OpenShellDebug(LuaState& state) {
  using QZ::Framework::DebugConsole;
  using QZ::Framework::Fps;
  /*# QZ.Framework.DebugConsole (static) — the newest engine log entries in a ring (500 unless
      changed), an on-screen window over them, and one handler per log type. Log types are named
      "Log", "Warning", "Error" or "Exception"; another name logs the error "Invalid log type:
      <name>" and changes nothing.
      Init() — starts recording (the boot calls it): Warning messages, Error and Exception messages
      with their stack traces; Log not.
      Show(), Hide() — shows or hides the window (the newest entries, the buttons "复制上一次崩溃的信息"
      and "复制日志" that copy the last run's crash report or the whole log to the clipboard).
      SetRows(rows) — how many of the newest entries the window lists (20; negative counts as 0).
      SetCapacity(capacity) — the ring holds at most max(1, capacity) entries; the oldest of the
      present ones are kept, in order.
      SetLogEntryMask(logType, isOn, needStackTrace) — whether entries of that type are recorded,
      and with their stack trace.
      SetLogHandler(logType, handler) — handler(message, stackTrace) for every entry of that type,
      whether recorded or not, with its full stack trace (a script error's Lua traceback, else a
      native one); nil clears it. Lines the handler logs itself do not reach the handlers again;
      an error in it is logged and the console goes on. */
  state.Class<DebugConsole>("QZ.Framework.DebugConsole")
      .Function<&DebugConsole::Init>("Init")
      .Function<&DebugConsole::Show>("Show")
      .Function<&DebugConsole::Hide>("Hide")
      .Function<&DebugConsole::SetRows>("SetRows")
      .Function<&DebugConsole::SetCapacity>("SetCapacity")
      .Function<&DebugConsole::SetLogEntryMask>("SetLogEntryMask")
      .Function<&DebugConsole::SetLogHandler>("SetLogHandler");

  /*# QZ.Framework.Fps (component) — the frame-rate meter on a kept object of the first scene; it
      shows nothing until StartFps.
      QZ.Framework.Fps.StartFps() — lays the meter out for the screen (text size screen width / 20,
      at showPosition, negative coordinates counted from the right or bottom edge, below the
      unsafe band at the top) and starts it; without a meter it warns once and does nothing.
      QZ.Framework.Fps.instance (read only) — the meter, or nil.
      QZ.Framework.Fps.needShow (read/write) — whether the meter exists and is enabled; writing
      enables or disables it.
      QZ.Framework.Fps.fontSize / .fontColor / .showPosition / .refreshInterval (read/write) —
      on the meter: fontSize (integer), fontColor (Color; the shadow is black when r + g + b is
      above 1.5, else white), showPosition (Vector2), refreshInterval (seconds the rate is averaged
      over); StartFps reads them.
      QZ.Framework.Fps.exceptFrameCount (read/write) — on the meter: how many of the longest frame
      times are listed (5); a value of 0 or less, or above 10000, logs "参数错误" and changes
      nothing. */
  EngineClass<Fps, engine::Behaviour>(state, "QZ.Framework.Fps")
      .Function<&Fps::StartFps>("StartFps")
      .StaticProperty<&Fps::instance>("instance")
      .StaticProperty<&Fps::needShow, &Fps::set_needShow>("needShow")
      .Property<&Fps::fontSize>("fontSize")
      .Property<&Fps::fontColor>("fontColor")
      .Property<&Fps::showPosition>("showPosition")
      .Property<&Fps::refreshInterval>("refreshInterval")
      .Property<&Fps::exceptFrameCount, &Fps::set_exceptFrameCount>("exceptFrameCount");
}

}  // namespace qz::lua
