#pragma once
// JsonManager: content text files read as JSON records.
//
// Records: any type nlohmann/json can read (`get<T>()`): standard containers, nlohmann::json, and
// record types with a from_json mapping, typically
//   NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MyRecord, width, height)
// next to the record (member names are the keys; missing keys keep the defaults, keys without a
// member are ignored).
// Member order: nlohmann::json keeps object members sorted by name. A record whose behaviour
// depends on the file's order reads nlohmann::ordered_json (LoadData<nlohmann::ordered_json>) and
// walks that.
//
// Main thread only; the text comes through ResourceManager::LoadTextAsync.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>

#include "QZFramework/resources/ResourceManager.h"
#include "engine/core/Delegate.h"

namespace QZ::Framework {

class JsonManager {
 public:
  // The text of `path` (ResourceManager::LoadTextAsync, unchanged): "" when missing, and
  // loadComplete is called with a non-empty text only.
  static engine::Task<std::string> Load(std::string path,
                                        engine::Delegate<void(std::string)> loadComplete = {});

  // The record read from the text of `path`.
  // - An empty or missing text: the empty value T{}; loadComplete is not called.
  // - Otherwise the record; loadComplete (may be empty) is called with it before the task completes.
  // - A text that is not JSON, or not of T's shape, fails the task with the reader's exception
  //   (nlohmann::json::exception; what() is the reader's message); loadComplete is not called.
  template <class T>
  static engine::Task<T> LoadData(std::string path,
                                  std::function<void(const T&)> loadComplete = {}) {
    const engine::Task<std::string> load = ResourceManager::LoadTextAsync(std::move(path));
    const std::string text = co_await load;
    if (text.empty()) co_return T{};
    T data = _Read<T>(text);
    if (loadComplete) loadComplete(data);
    co_return data;
  }

 private:
  template <class T>
  static T _Read(const std::string& text) {
    if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
      return nlohmann::ordered_json::parse(text);
    } else {
      return nlohmann::json::parse(text).get<T>();
    }
  }
};

}  // namespace QZ::Framework
