#pragma once
// Routine: a generator-style engine routine. Each step runs until `co_yield <wait value>` or the end.
//
//   engine::Routine Blink() { for (;;) { Toggle(); co_yield 0.5f; } }
//
// Wait values (WaitValue):
// - nothing (`co_yield nullptr`): resume next frame;
// - a float, exactly: seconds of scaled time (a double or an int is "anything else");
// - WaitForEndOfFrame{}: resume at the end of this frame;
// - another Routine (moved in): run it to its end first; a started Coroutine handle: wait for it;
// - a shared_ptr to a YieldInstruction (asset loads, web requests and other wait objects);
// - anything else (kept in a std::any): treated like nothing by the schedulers.
// Nothing runs until the first MoveNext(). MoveNext() returns false once the routine has ended and
// rethrows an exception thrown by the step (the routine has ended then too).
#include <any>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

struct WaitForEndOfFrame {};

// Any other wait object: the scheduler resumes the routine once keepWaiting() turns false.
class YieldInstruction {
 public:
  virtual ~YieldInstruction() = default;
  virtual bool keepWaiting() const = 0;
};

class Routine;
class Coroutine;

using WaitValue =
    std::variant<std::monostate, float, WaitForEndOfFrame, std::shared_ptr<Routine>,
                 std::shared_ptr<Coroutine>, std::shared_ptr<YieldInstruction>, std::any>;

namespace detail {
template <class T>
inline constexpr bool kIsWaitObjectPtr = false;
template <class T>
inline constexpr bool kIsWaitObjectPtr<std::shared_ptr<T>> = std::is_base_of_v<YieldInstruction, T>;
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    WaitValue current;
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    template <class U>
    std::suspend_always yield_value(U&& value) {
      using D = std::decay_t<U>;
      if constexpr (std::is_same_v<D, std::nullptr_t> || std::is_same_v<D, std::monostate>) {
        current = std::monostate{};
      } else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, WaitForEndOfFrame> ||
                           std::is_same_v<D, WaitValue> ||
                           std::is_same_v<D, std::shared_ptr<Coroutine>> ||
                           std::is_same_v<D, std::shared_ptr<Routine>>) {
        current = std::forward<U>(value);
      } else if constexpr (std::is_same_v<D, Routine>) {
        current = std::make_shared<Routine>(std::move(value));
      } else if constexpr (detail::kIsWaitObjectPtr<D>) {
        current = std::static_pointer_cast<YieldInstruction>(std::forward<U>(value));
      } else {
        current = std::any(D(std::forward<U>(value)));
      }
      return {};
    }
    // Routines wait by yielding; awaiting inside one is a mistake caught at compile time.
    template <class U>
    std::suspend_never await_transform(U&&) = delete;
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  explicit operator bool() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }

  bool MoveNext() {
    if (done()) return false;
    h_.resume();
    if (h_.promise().error) {
      auto e = std::exchange(h_.promise().error, nullptr);
      std::rethrow_exception(e);
    }
    return !h_.done();
  }

  const WaitValue& Current() const {
    static const WaitValue none;
    return h_ ? h_.promise().current : none;
  }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

}  // namespace engine
