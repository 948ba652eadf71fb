#pragma once

#include <functional>
#include <stdexcept>
#include <utility>

namespace QZ::Framework {

// Holders that run an action once after their data changed: DirtyData<T>, DirtyData<T1, T2>,
// DirtyData<T1, T2, T3>.
//
// - Setting any data value marks the holder dirty; Update() runs the action only when dirty, with
//   the current values.
// - The action returns false to say "not done yet": the holder stays dirty and Update() retries
//   it next time. An exception from the action also leaves it dirty (and propagates).
// - The flag is cleared before the action runs, so a value set from inside the action keeps the
//   holder dirty and runs the action again on the next Update().
// - The action must not be empty (std::invalid_argument at construction).
template <class... Ts>
class DirtyData;

namespace Detail {

// The flag and the action, shared by the three arities.
template <class... Ts>
class DirtyDataCore {
 public:
  using Action = std::function<bool(const Ts&...)>;

  bool IsDirty() const { return dirtyFlag; }

 protected:
  explicit DirtyDataCore(Action action) : _action(std::move(action)) {
    if (!_action) {
      throw std::invalid_argument("DirtyData needs an action");
    }
  }

  void MarkDirty() { dirtyFlag = true; }

  void Run(const Ts&... values) {
    if (!dirtyFlag) {
      return;
    }
    dirtyFlag = false;
    bool done = false;
    try {
      done = _action(values...);
    } catch (...) {
      dirtyFlag = true;
      throw;
    }
    if (!done) {
      dirtyFlag = true;
    }
  }

  Action _action;
  bool dirtyFlag = false;
};

}  // namespace Detail

template <class T>
class DirtyData<T> : public Detail::DirtyDataCore<T> {
  using Core = Detail::DirtyDataCore<T>;

 public:
  using typename Core::Action;

  explicit DirtyData(Action action, T data = T{})
      : Core(std::move(action)), _data(std::move(data)) {}

  const T& data() const { return _data; }
  void data(T value) { SetData(std::move(value)); }
  void SetData(T value) {
    _data = std::move(value);
    this->MarkDirty();
  }

  void Update() { this->Run(_data); }

 private:
  T _data;
};

template <class T1, class T2>
class DirtyData<T1, T2> : public Detail::DirtyDataCore<T1, T2> {
  using Core = Detail::DirtyDataCore<T1, T2>;

 public:
  using typename Core::Action;

  explicit DirtyData(Action action, T1 data1 = T1{}, T2 data2 = T2{})
      : Core(std::move(action)), _data1(std::move(data1)), _data2(std::move(data2)) {}

  const T1& data1() const { return _data1; }
  const T2& data2() const { return _data2; }
  void data1(T1 value) { SetData1(std::move(value)); }
  void data2(T2 value) { SetData2(std::move(value)); }
  void SetData1(T1 value) {
    _data1 = std::move(value);
    this->MarkDirty();
  }
  void SetData2(T2 value) {
    _data2 = std::move(value);
    this->MarkDirty();
  }

  void Update() { this->Run(_data1, _data2); }

 private:
  T1 _data1;
  T2 _data2;
};

template <class T1, class T2, class T3>
class DirtyData<T1, T2, T3> : public Detail::DirtyDataCore<T1, T2, T3> {
  using Core = Detail::DirtyDataCore<T1, T2, T3>;

 public:
  using typename Core::Action;

  explicit DirtyData(Action action, T1 data1 = T1{}, T2 data2 = T2{}, T3 data3 = T3{})
      : Core(std::move(action)),
        _data1(std::move(data1)),
        _data2(std::move(data2)),
        _data3(std::move(data3)) {}

  const T1& data1() const { return _data1; }
  const T2& data2() const { return _data2; }
  const T3& data3() const { return _data3; }
  void data1(T1 value) { SetData1(std::move(value)); }
  void data2(T2 value) { SetData2(std::move(value)); }
  void data3(T3 value) { SetData3(std::move(value)); }
  void SetData1(T1 value) {
    _data1 = std::move(value);
    this->MarkDirty();
  }
  void SetData2(T2 value) {
    _data2 = std::move(value);
    this->MarkDirty();
  }
  void SetData3(T3 value) {
    _data3 = std::move(value);
    this->MarkDirty();
  }

  void Update() { this->Run(_data1, _data2, _data3); }

 private:
  T1 _data1;
  T2 _data2;
  T3 _data3;
};

}  // namespace QZ::Framework
