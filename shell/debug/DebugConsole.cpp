/*
 * Records main-thread engine log messages in a bounded ring according to a mask per type, passes
 * them to one handler per type, and draws the newest ones in an immediate-mode window. Lines enter
 * through OnEngineLog, which Init subscribes, and go on to HandleLog; the window and the copy
 * functions read the same engine-owned State back in chronological order. Changes to masks or
 * handlers end in UpdateTraceDemand, which tells the engine log which types need a trace. Init
 * resets masks and handlers, so script settings have to come after it.
 */
#include "shell/debug/DebugConsole.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <thread>

#include "engine/core/Clipboard.h"
#include "engine/core/CrashReport.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

namespace {

using Type = DebugConsole::LogType;

struct State {
  int32_t rows = DebugConsole::kDefaultRows;
  // Slot of the oldest entry. It stays 0 while the ring fills and moves only once a slot is
  // overwritten.
  std::size_t startIndex = 0;
  // LogEntryMask bits, indexed by the LogType value.
  std::array<int32_t, DebugConsole::kLogTypeCount> masks{};
  std::vector<DebugConsole::Handler> handlers;  // one slot per type after Init
  std::vector<DebugConsole::LogEntry> entries;
  std::size_t capacity = DebugConsole::kDefaultCapacity;
  engine::Ref<DebugConsoleWindow> window;
  bool dispatching = false;  // a handler is running: its own lines do not reach handlers again
  // The demand is registered under this object's address, the same key UpdateTraceDemand passes,
  // so it is withdrawn before the address goes stale.
  ~State() { engine::Debug::SetStackTraceDemand(this, 0); }
};
State& state() { return engine::EngineOwned<State>(); }

int Index(Type t) { return static_cast<int>(t); }

// "Assert" is not accepted, so SetLogEntryMask cannot switch its mask on and SetLogHandler cannot
// fill its slot.
std::optional<Type> ParseType(const std::string& name) {
  if (name == "Log") return Type::Log;
  if (name == "Warning") return Type::Warning;
  if (name == "Error") return Type::Error;
  if (name == "Exception") return Type::Exception;
  return std::nullopt;
}

std::string_view TypeName(Type t) {
  switch (t) {
    case Type::Error: return "Error";
    case Type::Assert: return "Assert";
    case Type::Warning: return "Warning";
    case Type::Log: return "Log";
    case Type::Exception: return "Exception";
  }
  return "?";
}

bool OnMainThread() {
  // The existence test comes first, so instance() is asked for only when there is an engine.
  return engine::Engine::exists() &&
         engine::Engine::instance().mainThread() == std::this_thread::get_id();
}

// Entry i of the chronological order.
const DebugConsole::LogEntry& At(const State& s, std::size_t i) {
  // Needs i < entries.size(), which also rules out a modulo by zero on an empty ring. With 500
  // entries and startIndex 498, i = 3 reads slot 501 % 500 = 1.
  return s.entries[(s.startIndex + i) % s.entries.size()];
}

}  // namespace

// No engine type maps to Assert, so the engine log never yields an Assert entry here.
std::optional<DebugConsole::LogType> DebugConsole::ToLogType(engine::LogType type) {
  switch (type) {
    case engine::LogType::Log: return Type::Log;
    case engine::LogType::Warning: return Type::Warning;
    case engine::LogType::Error: return Type::Error;
    case engine::LogType::Exception: return Type::Exception;
  }
  return std::nullopt;
}

void DebugConsole::Init() {
  State& s = state();
  // Removing first keeps a repeated Init from subscribing twice and recording each line twice.
  engine::Debug::logMessageReceived().Remove(&DebugConsole::OnEngineLog);
  engine::Debug::logMessageReceived().Add(&DebugConsole::OnEngineLog);
  s.handlers.assign(kLogTypeCount, Handler());
  s.masks = {};
  // Inside this class a bare Log is the mask bit 1, not LogType::Log, whose value is 3.
  s.masks[Index(Type::Warning)] = Log;
  s.masks[Index(Type::Error)] = Log | StackTrace;
  s.masks[Index(Type::Exception)] = Log | StackTrace;
  // Reads both the masks and the handlers, so it has to follow their reset.
  UpdateTraceDemand();
  const std::string& writable = engine::Application::persistentDataPath();
  // Without a writable folder nothing is installed; joined to an empty path, the reports folder
  // would be relative to the working directory.
  if (!writable.empty())
    engine::CrashReport::Install((std::filesystem::path(writable) / "CrashReports").string());
}

void DebugConsole::OnEngineLog(const engine::LogEntry& entry) {
  // State has no lock, so lines from other threads are dropped before anything touches it.
  if (!OnMainThread()) return;
  if (const auto type = ToLogType(entry.type)) HandleLog(entry.message, entry.stackTrace, *type);
}

void DebugConsole::HandleLog(const std::string& message, const std::string& stackTrace,
                             LogType type) {
  State& s = state();
  const int i = Index(type);
  // The enum can carry any int32 value, and this method is public, so the index is checked before
  // it reaches the arrays.
  if (i < 0 || i >= kLogTypeCount) return;
  const int32_t mask = s.masks[i];
  if (mask & Log) {
    LogEntry entry{message, (mask & StackTrace) ? stackTrace : std::string(), type};
    if (s.entries.size() < s.capacity) {
      s.entries.push_back(std::move(entry));
    } else {
      // With capacity 3 and slots A B C, a new D replaces A and startIndex becomes 1, so reading
      // from there gives B C D.
      s.entries[s.startIndex] = std::move(entry);
      s.startIndex = (s.startIndex + 1) % s.entries.size();
    }
  }
  // The handler list is empty until Init or SetLogHandler sizes it, hence the size test.
  if (s.dispatching || static_cast<std::size_t>(i) >= s.handlers.size()) return;
  // A copy is run, so a handler that replaces its own slot through SetLogHandler does not destroy
  // the object being called.
  Handler handler = s.handlers[i];
  if (!handler.alive() || handler.IsNoOp()) return;
  s.dispatching = true;
  // Nothing may escape, or dispatching would stay true and no handler would run again. The failure
  // is logged while the flag is still set, so a throwing Error handler is not called for its own
  // failure line.
  try {
    handler(message, stackTrace);
  } catch (const std::exception& e) {
    engine::Debug::LogError("DebugConsole: the " + std::string(TypeName(type)) +
                            " log handler failed: " + e.what());
  } catch (...) {
    engine::Debug::LogError("DebugConsole: the " + std::string(TypeName(type)) +
                            " log handler failed");
  }
  s.dispatching = false;
}

void DebugConsole::UpdateTraceDemand() {
  State& s = state();
  unsigned demand = 0;
  for (engine::LogType t : {engine::LogType::Log, engine::LogType::Warning, engine::LogType::Error,
                            engine::LogType::Exception}) {
    const int i = Index(*ToLogType(t));
    // A live handler counts even when the mask is 0, since HandleLog passes it the trace
    // unfiltered.
    const bool handler = static_cast<std::size_t>(i) < s.handlers.size() && s.handlers[i].alive() &&
                         !s.handlers[i].IsNoOp();
    // Both bits are required because a trace is stored only with a recorded entry.
    if ((s.masks[i] & (Log | StackTrace)) == (Log | StackTrace) || handler)
      demand |= engine::StackTraceBit(t);
  }
  engine::Debug::SetStackTraceDemand(&s, demand);
}

DebugConsoleWindow* DebugConsole::window() {
  State& s = state();
  if (DebugConsoleWindow* w = s.window.get()) return w;
  engine::GameObject* go = engine::GameObject::Create("DebugConsole");
  go->set_hideFlags(engine::HideFlags::DontSave);
  engine::DontDestroyOnLoad(go);  // kept for the whole run, like the ring
  s.window = go->AddComponent<DebugConsoleWindow>();
  return s.window.get();
}

void DebugConsole::Show() {
  if (DebugConsoleWindow* w = window()) w->isShow = true;
}

void DebugConsole::Hide() {
  if (DebugConsoleWindow* w = window()) w->isShow = false;
}

// GetVisibleLogEntry converts rows to an unsigned size, where a negative number would become a
// huge count.
void DebugConsole::SetRows(int32_t rows) { state().rows = std::max(0, rows); }

void DebugConsole::SetCapacity(int32_t capacity) {
  State& s = state();
  const std::size_t cap = static_cast<std::size_t>(std::max(1, capacity));
  const std::size_t n = std::min(s.entries.size(), cap);
  std::vector<LogEntry> kept;
  // The reservation is capped, so a capacity of 1,000,000 reserves only 500 slots up front and the
  // vector grows as entries arrive.
  kept.reserve(std::min(cap, static_cast<std::size_t>(kDefaultCapacity)));
  // Unrolls the ring into chronological order. Slots D B C with startIndex 1 and a new capacity of
  // 2 give B C. An empty ring skips the loop and with it the modulo by zero.
  for (std::size_t i = 0; i < n; ++i)
    kept.push_back(std::move(s.entries[(s.startIndex + i) % s.entries.size()]));
  s.entries = std::move(kept);
  // The oldest entry now sits in slot 0; HandleLog relies on this when it appends below capacity.
  s.startIndex = 0;
  s.capacity = cap;
}

void DebugConsole::SetLogEntryMask(const std::string& logType, bool isOn, bool needStackTrace) {
  const auto type = ParseType(logType);
  if (!type) {
    engine::Debug::LogError("Invalid log type: " + logType);
    return;
  }
  // Switching a type off also drops its trace, whatever needStackTrace says; the results are 0, 3
  // or 1.
  state().masks[Index(*type)] = !isOn ? None : needStackTrace ? (Log | StackTrace) : Log;
  UpdateTraceDemand();
}

void DebugConsole::SetLogHandler(const std::string& logType, Handler handler) {
  const auto type = ParseType(logType);
  if (!type) {
    engine::Debug::LogError("Invalid log type: " + logType);
    return;
  }
  State& s = state();
  // Makes the call usable before Init has sized the list, though a later Init clears the slot
  // again.
  if (s.handlers.size() < kLogTypeCount) s.handlers.resize(kLogTypeCount);
  s.handlers[Index(*type)] = std::move(handler);
  UpdateTraceDemand();
}

std::vector<DebugConsole::LogEntry> DebugConsole::GetAllLogEntry() {
  const State& s = state();
  std::vector<LogEntry> out;
  out.reserve(s.entries.size());
  for (std::size_t i = 0; i < s.entries.size(); ++i) out.push_back(At(s, i));
  return out;
}

std::vector<DebugConsole::LogEntry> DebugConsole::GetVisibleLogEntry() {
  const State& s = state();
  const std::size_t count = s.entries.size();
  const std::size_t shown = std::min(count, static_cast<std::size_t>(s.rows));
  std::vector<LogEntry> out;
  out.reserve(shown);
  // With 500 entries and 20 rows this starts at 480; with 5 entries shown is 5 and it starts at 0,
  // so the subtraction cannot go below zero.
  for (std::size_t i = count - shown; i < count; ++i) out.push_back(At(s, i));
  return out;
}

std::string DebugConsole::LogText() {
  const State& s = state();
  std::string text;
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    const LogEntry& e = At(s, i);
    text += e.message;
    if (!e.stackTrace.empty()) {
      text += "StackTrace: ";
      text += e.stackTrace;
    }
    text += '\n';
  }
  return text;
}

std::string DebugConsole::CrashReportText() {
  std::string text;
  for (const std::string& report : engine::CrashReport::reports()) {
    text += report;
    text += '\n';
  }
  return text;
}

bool DebugConsole::hasCrashReports() { return !engine::CrashReport::reports().empty(); }

void DebugConsole::CopyLog() { engine::Clipboard::set_systemCopyBuffer(LogText()); }

void DebugConsole::CopyCrashReports() {
  engine::Clipboard::set_systemCopyBuffer(CrashReportText());
}

int32_t DebugConsole::rows() { return state().rows; }
int32_t DebugConsole::capacity() { return static_cast<int32_t>(state().capacity); }
int32_t DebugConsole::mask(LogType type) {
  const int i = Index(type);
  return i >= 0 && i < kLogTypeCount ? state().masks[i] : 0;
}

// Makes two passes over the same entries: the first adds up the content height the scroll view
// needs, the second draws. Both must skip the same types and count lines alike, or the height and
// the drawing drift apart.
void DebugConsoleWindow::OnGUI() {
  if (!isShow) return;
  using engine::GUI;
  const engine::Color oldColor = GUI::color;
  const bool oldEnabled = GUI::enabled;
  engine::GUISkin& skin = GUI::skin();
  const int oldLabel = skin.label.fontSize;
  const int oldButton = skin.button.fontSize;
  struct Restore {  // the GUI's shared settings go back even when drawing throws
    engine::Color color;
    bool enabled;
    int label, button;
    ~Restore() {
      GUI::color = color;
      GUI::enabled = enabled;
      GUI::skin().label.fontSize = label;
      GUI::skin().button.fontSize = button;
    }
  } restore{oldColor, oldEnabled, oldLabel, oldButton};

  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  // Multiplies before dividing because this is integer arithmetic: a width of 1080 gives 30, while
  // 1080 / 720 first would round down to 1.
  const int fontSize = width * 20 / 720;
  skin.label.fontSize = fontSize;
  skin.button.fontSize = fontSize;
  const float lineHeight = static_cast<float>(fontSize) * 1.25f;
  const float areaWidth = 0.9f * static_cast<float>(width);
  const float areaHeight = 0.6f * static_cast<float>(height);

  // One copy serves both passes, so a line logged while drawing cannot change the list between
  // them.
  const auto entries = DebugConsole::GetVisibleLogEntry();
  const auto lines = [](const std::string& text) {
    // Empty text still counts as one line, so an exception without a trace leaves a blank line
    // below its message.
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  };
  float contentHeight = 0;
  for (const auto& e : entries) {
    if (e.type == DebugConsole::LogType::Assert) continue;
    contentHeight += lineHeight * static_cast<float>(lines(e.message));
    if (e.type == DebugConsole::LogType::Exception)
      contentHeight += lineHeight * static_cast<float>(lines(e.stackTrace));
  }
  const float x = 0.05f * static_cast<float>(width);
  // The content is at least as tall as the view. The scroll position lives in the component, so it
  // carries over between frames.
  GUI::BeginScrollView({x, 0, areaWidth, areaHeight}, &scrollPosition,
                       {0, 0, areaWidth, std::max(contentHeight, areaHeight)});
  float y = 0;
  for (const auto& e : entries) {
    engine::Color c = engine::Color::white();
    switch (e.type) {
      // Continues the for loop, not the switch, so y does not advance.
      case DebugConsole::LogType::Assert: continue;
      case DebugConsole::LogType::Error:
      case DebugConsole::LogType::Exception: c = {1, 0, 0, 1}; break;
      case DebugConsole::LogType::Warning: c = {1, 0.92f, 0.016f, 1}; break;
      case DebugConsole::LogType::Log: break;
    }
    GUI::color = c;
    const float h = lineHeight * static_cast<float>(lines(e.message));
    GUI::Label({0, y, areaWidth, h}, e.message);
    y += h;
    if (e.type == DebugConsole::LogType::Exception) {
      const float th = lineHeight * static_cast<float>(lines(e.stackTrace));
      GUI::Label({0, y, areaWidth, th}, e.stackTrace);
      y += th;
    }
  }
  GUI::EndScrollView();
  // Put back before the buttons, which would otherwise take the colour of the last entry.
  GUI::color = oldColor;

  const float buttonHeight = static_cast<float>(fontSize) * 2;
  // The two buttons and the 20 pixel gap fill the area exactly: at width 720 the area is 648 from
  // x = 36, each button is 314, and the second runs from 370 to 684.
  const float buttonWidth = areaWidth / 2 - 10;
  // Combined with the earlier value, so a GUI that was already disabled stays disabled.
  GUI::enabled = oldEnabled && DebugConsole::hasCrashReports();
  if (GUI::Button({x, areaHeight + 10, buttonWidth, buttonHeight}, "复制上一次崩溃的信息"))
    DebugConsole::CopyCrashReports();
  GUI::enabled = oldEnabled;
  if (GUI::Button({x + buttonWidth + 20, areaHeight + 10, buttonWidth, buttonHeight}, "复制日志"))
    DebugConsole::CopyLog();
}

}  // namespace QZ::Framework
