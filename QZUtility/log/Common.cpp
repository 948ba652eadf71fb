#include "QZUtility/log/Common.h"

#include "QZUtility/log/SafeThreadInvoker.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace QZ::Framework {

// The engine runs Init once the first scene has loaded, before any Start.
const bool Common::s_initRegistered =
    (engine::Engine::RegisterAfterFirstSceneLoad(&Common::Init), true);

Common::MainThreadHooker::MainThreadHooker() {
  state().mainThread.store(std::this_thread::get_id());
}

std::thread::id Common::safeThread() {
  return state().isPlaying.load(std::memory_order_acquire) ? MainThreadHooker::mainThread()
                                                           : std::this_thread::get_id();
}

bool Common::inSafeThread() { return safeThread() == std::this_thread::get_id(); }

void Common::AddDebugAllowedTag(std::string_view flag) {
  if (flag.empty()) return;
  state().allowedDebugTag.emplace(flag);
}

void Common::DebugLog(std::string_view tag, const FormatArg& message, ELogType logType) {
  if (std::holds_alternative<std::monostate>(message.value()) || tag.empty() ||
      !state().allowedDebugTag.contains(tag))
    return;
  std::string text = Format("({0}){1}", tag, message);
  switch (logType) {
    case ELogType::Error: LogError(text); break;
    case ELogType::Warn: LogWarning(text); break;
    case ELogType::Log: Log(text); break;
  }
}

void Common::WriteEntry(engine::LogType level, std::string format, std::vector<FormatArg> args) {
  if (inSafeThread()) {
    ClearLogCommands();
    WriteNow(level, format, args);
    return;
  }
  // Formatting waits for the main thread; the arguments were copied into the command.
  Enqueue([level, format = std::move(format), args = std::move(args)] {
    WriteNow(level, format, args);
  });
}

void Common::WriteNow(engine::LogType level, const std::string& format,
                      const std::vector<FormatArg>& args) {
  if (args.empty()) {
    engine::Debug::Write(level, format);
    return;
  }
  std::string text;
  try {
    text = FormatComposite(format, args);
  } catch (const std::exception& e) {
    text = format + " [format error: " + e.what() + "]";
  }
  engine::Debug::Write(level, text);
}

void Common::LogException(const std::exception& exception) {
  // The exception may be of a derived type: keep its own type name and text, not a sliced copy.
  if (inSafeThread()) {
    ClearLogCommands();
    engine::Debug::LogException(exception);
    return;
  }
  Enqueue([message = std::string(exception.what()),
           type = engine::DemangledTypeName(typeid(exception))] {
    engine::Debug::Write(engine::LogType::Exception, message, nullptr, type);
  });
}

void Common::LogException(std::exception_ptr exception) {
  if (!exception) return;
  if (inSafeThread()) {
    ClearLogCommands();
    engine::Debug::LogException(exception);
    return;
  }
  // The captured exception_ptr shares ownership and keeps the exception alive until the command
  // has run.
  Enqueue([exception] { engine::Debug::LogException(exception); });
}

void Common::Assert(bool, const FormatArg&) {
  if (inSafeThread()) ClearLogCommands();
}

void Common::Enqueue(std::function<void()> command) {
  State& s = state();
  std::lock_guard lock(s.lock);
  s.logCommands.push_back(std::move(command));
  s.hasCommands.store(true, std::memory_order_release);
}

void Common::ClearLogCommands() {
  State& s = state();
  if (s.hasCommands.load(std::memory_order_acquire)) {
    std::lock_guard lock(s.lock);
    for (auto& c : s.logCommands) s.draining.push_back(std::move(c));
    s.logCommands.clear();
    s.hasCommands.store(false, std::memory_order_release);
  }
  // Pop before running: a command that logs re-enters here and continues with the next one.
  while (!s.draining.empty()) {
    std::function<void()> command = std::move(s.draining.front());
    s.draining.pop_front();
    if (!command) continue;
    try {
      command();
    } catch (const std::exception& e) {
      engine::Debug::LogException(e);
    } catch (...) {
      engine::Debug::Write(engine::LogType::Exception, "unknown exception in a deferred log entry");
    }
  }
}

void Common::InvokeInSafeThread(std::function<void()> invoke) {
  SafeThreadInvoker::InvokeInSafeThread(std::move(invoke));
}

std::string Common::GetTimeStamp() { return GetTimeStamp(std::chrono::system_clock::now()); }

std::string Common::GetTimeStamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // 100 ns ticks, then whole milliseconds with ties to even.
  const int64_t ticks =
      duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(when.time_since_epoch()).count();
  int64_t ms = ticks / 10'000;
  const int64_t rest = ticks % 10'000;
  if (rest > 5'000 || (rest == 5'000 && (ms % 2) != 0)) ++ms;
  return std::to_string(ms);
}

void Common::Init() {
  state().isPlaying.store(false, std::memory_order_release);
  engine::GameObject* go = engine::GameObject::Create("MainThreadHooker");
  go->AddComponent<MainThreadHooker>();
  go->set_hideFlags(engine::HideFlags::DontSave);
  state().hookerObject = go;
  state().isPlaying.store(true, std::memory_order_release);
  // Claim the drains and the clock here, on the main thread, before any worker can touch them.
  SafeThreadInvoker::Register();
  state().initialised = true;
  SetTime(engine::Time::time());
  engine::Engine::RegisterFrameHook(engine::Engine::FramePhase::EarlyUpdate, &Common::FrameHook);
  engine::Engine::RegisterFrameHook(engine::Engine::FramePhase::WillRender, &Common::FrameHook);
}

void Common::FrameHook() {
  if (!state().initialised) return;  // this engine has not started the framework
  // The frame clock, once at the start of the frame (and again before rendering: same value).
  SetTime(engine::Time::time());
  ClearLogCommands();
}

}  // namespace QZ::Framework
