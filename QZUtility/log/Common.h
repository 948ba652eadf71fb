#pragma once
// Common: the framework's one door to log output, and the test for "am I on the main thread".
//
// - Before Init (which the engine runs once the first scene has loaded) every thread counts as the
//   safe (main) thread and writes at once. After Init only the main thread writes; other threads'
//   entries are queued with their arguments copied, and written, in order, before the main
//   thread's next own entry and at the latest during the next frame.
// - Log(message) writes the message's text form literally; Log(format, args...) formats with the
//   composite formatter ({0}, {1,8:F2}, doubled braces). A finished message with no arguments is
//   never parsed, so braces in paths or script text are safe. A format error is reported in the
//   entry itself; it never escapes the logger.
// - InvokeInSafeThread runs work on the main thread: at once there, else within about 0.1 s.
// - The log folder stands on the engine alone: its drains are engine frame hooks, not timers.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "QZUtility/text/CompositeFormat.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

enum class ELogType : int32_t { Log = 0, Warn = 1, Error = 2 };

// The shared text encoding of the framework's text files.
struct TextEncoding {
  std::string_view name;
  bool writesByteOrderMark;
};

class Common {
 public:
  static constexpr TextEncoding UTF8_WITHOUT_BOM{"utf-8", false};

  // Records the thread it was created on as the main thread; flushes worker entries at quit. The
  // frame's flushes are engine frame hooks: at the start of the frame and after LateUpdate.
  class MainThreadHooker : public engine::Behaviour {
   public:
    MainThreadHooker();
    static std::thread::id mainThread() { return state().mainThread.load(); }
    void OnApplicationQuit() override { ClearLogCommands(); }
  };

  // The framework clock: engine time since start, captured at the start of every frame (and by
  // TimeGetter, which sets the same value).
  static float time() { return state().time.load(std::memory_order_relaxed); }
  static std::thread::id safeThread();
  static bool inSafeThread();

  static void AddDebugAllowedTag(std::string_view flag);
  // Writes "(tag)message" at the level when the tag was allowed; a null message, an empty tag, an
  // unknown tag or a level outside Log/Warn/Error writes nothing.
  static void DebugLog(std::string_view tag, const FormatArg& message, ELogType logType);

  template <class M, class... A>
  static void Log(const M& message, const A&... args) {
    Write(engine::LogType::Log, message, args...);
  }
  template <class M, class... A>
  static void LogWarning(const M& message, const A&... args) {
    Write(engine::LogType::Warning, message, args...);
  }
  template <class M, class... A>
  static void LogError(const M& message, const A&... args) {
    Write(engine::LogType::Error, message, args...);
  }
  static void LogException(std::exception_ptr exception);
  static void LogException(const std::exception& exception);

  // Check nothing and write nothing; on the main thread they flush waiting entries first.
  static void Assert(bool condition, const FormatArg& message);
  template <class... A>
  static void AssertFormat(bool condition, std::string_view format, const A&...) {
    Assert(condition, format);
  }

  // Milliseconds since 1970-01-01 UTC, rounded to the nearest (ties to even), as decimal text.
  static std::string GetTimeStamp();
  static std::string GetTimeStamp(std::chrono::system_clock::time_point when);

  // Writes out the entries that other threads queued, in order. Main thread.
  static void ClearLogCommands();
  static void InvokeInSafeThread(std::function<void()> invoke);

 private:
  friend class TimeGetter;
  static void Init();
  static void FrameHook();
  static const bool s_initRegistered;
  static void SetTime(float t) { state().time.store(t, std::memory_order_relaxed); }

  template <class M, class... A>
  static void Write(engine::LogType level, const M& message, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
      WriteEntry(level, ToText(FormatArg(message)), {});
    } else {
      WriteEntry(level, ToText(FormatArg(message)), std::vector<FormatArg>{FormatArg(args)...});
    }
  }
  static void WriteEntry(engine::LogType level, std::string format, std::vector<FormatArg> args);
  static void WriteNow(engine::LogType level, const std::string& format,
                       const std::vector<FormatArg>& args);
  static void Enqueue(std::function<void()> command);

  // Everything the facade keeps, reset when an engine goes (engine::EngineOwned).
  struct State {
    std::atomic<float> time{0.0f};
    std::atomic<bool> isPlaying{false};
    std::atomic<std::thread::id> mainThread{};
    std::set<std::string, std::less<>> allowedDebugTag;

    // logCommands: appended by any thread under the lock; the main thread moves them into its own
    // drain queue and runs them outside the lock, so a listener that logs never deadlocks and a
    // nested drain continues in order.
    std::mutex lock;
    std::vector<std::function<void()>> logCommands;
    std::atomic<bool> hasCommands{false};
    std::deque<std::function<void()>> draining;  // main thread only
    engine::Ref<engine::GameObject> hookerObject;
    bool initialised = false;  // Init ran in this engine (main thread only)
  };
  static State& state() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
