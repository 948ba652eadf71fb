#pragma once
// Task<T>: the framework's asynchronous operation.
//
// - A coroutine returning Task<T> starts at once and runs until its first suspension.
// - Any number of awaiters may co_await the same task; they resume inline, in the order they began
//   awaiting, on the thread that completes the task (the main thread, by the framework's rules),
//   before the outermost completion returns. A completion made by a continuation queues its own
//   continuations behind the running one (a trampoline), so long chains of completions never grow
//   the stack, whatever the compiler does with tail calls.
// - Dropping a task without awaiting it is fine: the coroutine frame lives until its body ends and
//   frees itself. A frame suspended on something that never completes is never freed (as with any
//   forgotten async operation).
// - A task carries a value or an exception. If it failed and nobody observed the failure (co_await,
//   Result() or Exception()) by the time its last reference goes, TaskScheduler::UnobservedTaskException
//   is raised with the exception.
// TaskCompletionSource<T> turns a callback into a task.
// Inside a task, `co_await x` takes anything awaitable as it is (tasks, awaiters). Any other operand
// goes through AwaitTransform<T> (below), which layers above the engine specialise; an int, a double
// or a bool is refused at compile time (seconds are a float).
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Delegate.h"

namespace engine {

class TaskScheduler {
 public:
  // Raised when a failed task is released without anyone having looked at its failure.
  static Event<std::exception_ptr>& UnobservedTaskException();
};

namespace detail {

class TaskStateBase {
 public:
  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  TaskStateBase& operator=(const TaskStateBase&) = delete;
  ~TaskStateBase();

  bool completed() const { return completed_; }
  bool faulted() const { return error_ != nullptr; }
  std::exception_ptr error() const { return error_; }
  void MarkObserved() { observed_ = true; }

  void AddContinuation(std::coroutine_handle<> h) { continuations_.push_back({h, {}}); }
  void AddCallback(std::function<void()> fn) { continuations_.push_back({{}, std::move(fn)}); }

  void SetError(std::exception_ptr e) { error_ = std::move(e); }

  // Marks the task completed and runs its continuations in order (see the trampoline above).
  void Complete();

  struct Continuation {
    std::coroutine_handle<> handle;
    std::function<void()> callback;
  };

 private:
  std::vector<Continuation> continuations_;
  std::exception_ptr error_;
  bool completed_ = false;
  bool observed_ = false;
};

template <class T>
class TaskState : public TaskStateBase {
 public:
  std::optional<T> value;
};
template <>
class TaskState<void> : public TaskStateBase {};

}  // namespace detail

template <class T = void>
class TaskCompletionSource;

template <class T = void>
class [[nodiscard]] Task {
 public:
  using State = detail::TaskState<T>;
  struct promise_type;

  Task() = default;
  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // An empty task (default-constructed) has no operation behind it.
  bool valid() const { return state_ != nullptr; }
  bool IsCompleted() const { return state_ && state_->completed(); }
  bool IsFaulted() const { return IsCompleted() && state_->faulted(); }
  bool IsCompletedSuccessfully() const { return IsCompleted() && !state_->faulted(); }

  // The failure, or null; counts as observing it.
  std::exception_ptr Exception() const {
    if (!state_) return nullptr;
    state_->MarkObserved();
    return state_->error();
  }

  // The value of a completed task; rethrows its failure. Throws std::logic_error when not completed.
  decltype(auto) Result() const {
    RequireCompleted();
    state_->MarkObserved();
    if (state_->faulted()) std::rethrow_exception(state_->error());
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*state_->value);
  }

  // Runs fn once the task has completed: at once if it already has, else inline at completion.
  void ContinueWith(std::function<void()> fn) const {
    if (!state_) throw std::logic_error("ContinueWith on an empty task");
    if (state_->completed()) fn();
    else state_->AddCallback(std::move(fn));
  }

  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<State> state;
      bool await_ready() const {
        if (!state) throw std::logic_error("awaiting an empty task");
        return state->completed();
      }
      void await_suspend(std::coroutine_handle<> h) const { state->AddContinuation(h); }
      decltype(auto) await_resume() const {
        state->MarkObserved();
        if (state->faulted()) std::rethrow_exception(state->error());
        if constexpr (!std::is_void_v<T>) return T(*state->value);
      }
    };
    return Awaiter{state_};
  }

  static Task FromException(std::exception_ptr e) {
    auto s = std::make_shared<State>();
    s->SetError(std::move(e));
    s->Complete();
    return Task(std::move(s));
  }
  template <class U = T>
    requires(!std::is_void_v<U>)
  static Task FromResult(U value) {
    auto s = std::make_shared<State>();
    s->value.emplace(std::move(value));
    s->Complete();
    return Task(std::move(s));
  }
  static Task CompletedTask()
    requires std::is_void_v<T>
  {
    auto s = std::make_shared<State>();
    s->Complete();
    return Task(std::move(s));
  }

  const std::shared_ptr<State>& state() const { return state_; }

 private:
  void RequireCompleted() const {
    if (!IsCompleted()) throw std::logic_error("the task has not completed");
  }
  std::shared_ptr<State> state_;
};

// The customisation point for `co_await operand` in a task when the operand is not awaitable itself.
// - A specialisation provides `static <awaiter> Transform(U&& operand)`; the engine defines none, so
//   which plain values a task can await is decided by the layer that specialises it.
// - Constrained partial specialisations are fine (`template <class F> requires C<F> struct
//   AwaitTransform<F>`); keep their constraints disjoint.
// - Operands that are awaitable already never reach it.
template <class T>
struct AwaitTransform {};

namespace detail {

template <class T>
concept DirectAwaiter = requires(T& a) {
  { a.await_ready() } -> std::convertible_to<bool>;
  a.await_resume();
};
template <class T>
concept Awaitable = DirectAwaiter<std::remove_reference_t<T>> || requires(T&& t) {
  std::forward<T>(t).operator co_await();
} || requires(T&& t) { operator co_await(std::forward<T>(t)); };
template <class T>
concept Transformable = !Awaitable<T> && requires(T&& t) {
  AwaitTransform<std::remove_cvref_t<T>>::Transform(std::forward<T>(t));
};
template <class T>
concept NumberButNotFloat =
    std::is_arithmetic_v<std::remove_cvref_t<T>> && !std::same_as<std::remove_cvref_t<T>, float>;

template <class T>
struct TaskPromiseBase {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

  std::suspend_never initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
      // The frame goes first: the state outlives it through this local, and nothing of the frame
      // (this awaiter included) is touched afterwards.
      std::shared_ptr<TaskState<T>> s = std::move(h.promise().state);
      h.destroy();
      s->Complete();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->SetError(std::current_exception()); }

  // A temporary operand lives until the end of the full expression, which spans the suspension.
  template <Awaitable U>
  U&& await_transform(U&& awaitable) noexcept {
    return std::forward<U>(awaitable);
  }
  template <Transformable U>
  auto await_transform(U&& operand) {
    return AwaitTransform<std::remove_cvref_t<U>>::Transform(std::forward<U>(operand));
  }
  // `co_await 1` or `co_await 0.5` is a mistake for `co_await 0.5f`, not a wait.
  template <NumberButNotFloat U>
  void await_transform(U&&) = delete;
};

}  // namespace detail

template <class T>
struct Task<T>::promise_type : detail::TaskPromiseBase<T> {
  Task get_return_object() { return Task(this->state); }
  template <class U>
  void return_value(U&& v) {
    this->state->value.emplace(std::forward<U>(v));
  }
};

template <>
struct Task<void>::promise_type : detail::TaskPromiseBase<void> {
  Task get_return_object() { return Task(this->state); }
  void return_void() {}
};

template <class T>
class TaskCompletionSource {
 public:
  TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}

  Task<T> task() const { return Task<T>(state_); }

  template <class U = T>
    requires(!std::is_void_v<U>)
  bool TrySetResult(U value) {
    if (state_->completed()) return false;
    state_->value.emplace(std::move(value));
    Finish();
    return true;
  }
  bool TrySetResult()
    requires std::is_void_v<T>
  {
    if (state_->completed()) return false;
    Finish();
    return true;
  }
  bool TrySetException(std::exception_ptr e) {
    if (state_->completed()) return false;
    state_->SetError(std::move(e));
    Finish();
    return true;
  }
  template <class... U>
  void SetResult(U&&... value) {
    if (!TrySetResult(std::forward<U>(value)...))
      throw std::logic_error("the task has already completed");
  }
  void SetException(std::exception_ptr e) {
    if (!TrySetException(std::move(e))) throw std::logic_error("the task has already completed");
  }

 private:
  void Finish() {
    auto keep = state_;
    keep->Complete();
  }
  std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace engine
