#pragma once
// Delegate<Sig>: a callable with identity, so handler lists can remove "the same target and method".
//
// - Bind<&C::M>(obj) binds a member of an engine object; the object is held weakly through its anchor,
//   so a delegate whose object is gone reports !alive() and is skipped by Event::Raise.
// - Bind<&C::M>(shared_ptr) binds a member of a shared object, held through a weak_ptr.
// - A free function compares equal to the same function.
// - A lambda or functor has the identity of the delegate made from it: copies compare equal, a second
//   delegate made from an identical lambda does not. Bind(owner, lambda) also ties it to an object.
// - NoOp() is the one do-nothing delegate of each signature (what a script's nil becomes): it is set
//   and alive, calling it returns R{}, and it equals only itself (IsNoOp()). Code that asks "is a
//   callback there" treats it as absent (see QZUIFramework's IsCallbackSet).
// Event<A...>: a multicast list of Delegate<void(A...)>; see its own comment.
#include <algorithm>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

template <class Sig>
class Delegate;

namespace detail {
template <auto Method>
inline constexpr char kMethodTag = 0;  // one distinct address per bound method
}

template <class R, class... A>
class Delegate<R(A...)> {
 public:
  using FreeFn = R (*)(A...);

  Delegate() = default;
  Delegate(std::nullptr_t) {}
  Delegate(FreeFn fn) : kind_(fn ? Kind::Free : Kind::Empty), fn_(fn) {
    if (fn) thunk_ = &CallFree;
  }
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Delegate> &&
             !std::is_same_v<std::decay_t<F>, FreeFn> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, A...>)
  Delegate(F&& f) {
    // A lambda without captures is a plain function: it compares equal to itself.
    if constexpr (std::is_convertible_v<F, FreeFn>) *this = Delegate(static_cast<FreeFn>(f));
    else SetFunctor(std::forward<F>(f));
  }

  template <auto Method, class C>
  static Delegate Bind(C* target) {
    Delegate d;
    if (!target) return d;
    d.kind_ = Kind::Member;
    d.target_ = target;
    d.tag_ = &detail::kMethodTag<Method>;
    d.thunk_ = &CallMember<Method, C>;
    if constexpr (std::is_base_of_v<Object, C>) d.anchor_ = target->anchor();
    return d;
  }
  template <auto Method, class C>
  static Delegate Bind(const std::shared_ptr<C>& target) {
    Delegate d = Bind<Method>(target.get());
    d.weak_ = target;
    d.weakTracked_ = true;
    return d;
  }
  template <class F>
  static Delegate Bind(Object* owner, F&& f) {
    Delegate d;
    d.SetFunctor(std::forward<F>(f));
    if (owner) d.anchor_ = owner->anchor();
    return d;
  }

  static const Delegate& NoOp() {
    static const Delegate noop = [] {
      Delegate d;
      d.kind_ = Kind::NoOp;
      d.thunk_ = &CallNoOp;
      return d;
    }();
    return noop;
  }
  bool IsNoOp() const { return kind_ == Kind::NoOp; }

  explicit operator bool() const { return kind_ != Kind::Empty; }
  // False once the bound object is gone; an empty delegate is not alive.
  bool alive() const {
    // Object-bound handlers are the common case on hot paths: test their anchor first.
    if (anchor_) [[likely]]
      return anchor_->object && (!weakTracked_ || !weak_.expired());
    if (weakTracked_) return !weak_.expired();
    return kind_ != Kind::Empty;
  }

  R operator()(A... a) const {
    if (!alive()) throw NullReferenceError("Delegate called without a live target");
    return thunk_(*this, std::forward<A>(a)...);
  }
  // Calls without the liveness check; for callers that just made it (Event::Raise).
  R InvokeUnchecked(A... a) const { return thunk_(*this, std::forward<A>(a)...); }

  friend bool operator==(const Delegate& x, const Delegate& y) {
    if (x.kind_ != y.kind_) return false;
    switch (x.kind_) {
      case Kind::Empty:
      case Kind::NoOp: return true;
      case Kind::Free: return x.fn_ == y.fn_;
      case Kind::Member: return x.target_ == y.target_ && x.tag_ == y.tag_;
      case Kind::Functor: return x.holder_ == y.holder_;
    }
    return false;
  }

 private:
  enum class Kind : unsigned char { Empty, NoOp, Free, Member, Functor };
  using Thunk = R (*)(const Delegate&, A...);

  template <class F>
  void SetFunctor(F&& f) {
    using Fn = std::decay_t<F>;
    auto holder = std::make_shared<Fn>(std::forward<F>(f));
    target_ = holder.get();
    holder_ = std::move(holder);
    kind_ = Kind::Functor;
    thunk_ = &CallFunctor<Fn>;
  }

  static R CallNoOp(const Delegate&, A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
  static R CallFree(const Delegate& d, A... a) { return d.fn_(std::forward<A>(a)...); }
  template <auto Method, class C>
  static R CallMember(const Delegate& d, A... a) {
    return (static_cast<C*>(d.target_)->*Method)(std::forward<A>(a)...);
  }
  template <class Fn>
  static R CallFunctor(const Delegate& d, A... a) {
    return (*static_cast<Fn*>(d.target_))(std::forward<A>(a)...);
  }

  // What a raise reads (kind, liveness, thunk, target, anchor) comes first, within one cache line
  // of the handler list for most entries.
  Kind kind_ = Kind::Empty;
  bool weakTracked_ = false;
  Thunk thunk_ = nullptr;
  void* target_ = nullptr;
  std::shared_ptr<detail::ObjectAnchor> anchor_;
  FreeFn fn_ = nullptr;
  const void* tag_ = nullptr;
  std::shared_ptr<void> holder_;
  std::weak_ptr<void> weak_;
};

// Event<A...>: multicast list of handlers taking A....
// - Add appends (a handler added twice runs twice); Remove takes out the LAST equal handler.
// - Both are safe from any thread. The list is an immutable snapshot behind a mutex: a change
//   builds the next list and swaps it in, a raise copies the current pointer under the mutex and
//   walks it outside, so a writer never frees a list that a raise is walking, and a handler may
//   add or remove handlers (the change shows from the next raise).
// - Raise allocates nothing; handlers whose target is gone are skipped. An exception from a
//   handler ends the raise and propagates.
template <class... A>
class Event {
 public:
  using Handler = Delegate<void(A...)>;
  using List = std::vector<Handler>;

  Event() : list_(std::make_shared<const List>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Add(Handler handler) {
    std::shared_ptr<const List> old;  // released after the unlock, as in Remove
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    next->push_back(std::move(handler));
    old = std::exchange(list_, std::move(next));
  }

  void Remove(const Handler& handler) {
    std::shared_ptr<const List> old;  // released after the unlock: its handlers may own anything
    std::lock_guard lock(mutex_);
    auto it = std::find(list_->rbegin(), list_->rend(), handler);
    if (it == list_->rend()) return;
    auto next = std::make_shared<List>(*list_);
    next->erase(next->begin() + (std::distance(it, list_->rend()) - 1));
    old = std::exchange(list_, std::move(next));
  }

  Event& operator+=(Handler h) {
    Add(std::move(h));
    return *this;
  }
  Event& operator-=(const Handler& h) {
    Remove(h);
    return *this;
  }

  template <class... Args>
  void Raise(Args&&... args) const {
    const auto snapshot = Snapshot();
    for (const Handler& h : *snapshot) {
      if (h.alive()) h.InvokeUnchecked(args...);
    }
  }

  std::size_t size() const { return Snapshot()->size(); }
  bool empty() const { return size() == 0; }

 private:
  std::shared_ptr<const List> Snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_;
};

}  // namespace engine
