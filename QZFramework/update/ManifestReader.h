#pragma once
// ManifestReader: the one JSON reading and writing path of the manifest records (UpdateConfigData.h,
// VersionConfigData.h). Users call the records' FromJson / TryFromJson / ToJson; the update tool
// writes the records it adds to a server file with Write.
//
// - A record is described once by a ManifestFields<R> specialisation (member name, pointer to
//   member) in ManifestFields.h; only those keys are read, other keys are ignored, and Write
//   writes exactly those keys in that order.
// - Value kinds: std::string (a JSON string, or a number as its shortest decimal text), int64_t
//   (a JSON integer within range), std::vector<T> (an array), std::map<std::string, T> (an object),
//   OrderedDictionary<T> (an object, in the text's order), and records (an object). A JSON null,
//   like a missing member, reads as the empty value.
// - The text is parsed once, keeping the order of object members.
// - The text's leading UTF-8 byte-order mark is skipped, and nesting deeper than kMaxDepth is
//   refused before the JSON parser sees the text, so no input can exhaust the stack.
// - ReadRecord stops at the first value of the wrong kind, logs "清单格式错误(<record>): <where,
//   what>" through Common::LogError, and leaves the empty record. It never throws for bad input.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "QZFramework/update/VersionConfigData.h"

namespace QZ::Framework {

// Specialise for each record: static constexpr auto members = std::tuple{ManifestField{...}, ...};
// The specialisation must come before the first ReadRecord of that record.
template <class R>
struct ManifestFields {};

template <class R, class T>
struct ManifestField {
  std::string_view key;
  T R::* member;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class R, class T>
ManifestField(std::string_view, T R::*) -> ManifestField<R, T>;

template <class R>
concept ManifestRecord = requires { ManifestFields<R>::members; };

class ManifestReader {
 public:
  using Json = nlohmann::ordered_json;
  // Manifests nest three levels; this leaves room for unknown members without risking the stack.
  static constexpr int kMaxDepth = 64;

  template <class R>
  static bool ReadRecord(std::string_view text, std::string_view recordName, R& out) {
    out = R{};
    std::string error;
    Json document;
    if (Parse(text, document, error)) {
      try {
        R record;
        ReadValue(document, Location{}, record);
        out = std::move(record);
        return true;
      } catch (const ShapeError& e) {
        error = e.what();
      }
    }
    LogFailure(recordName, error);
    return false;
  }

  // The record as JSON: the keys of its field table, in the table's order.
  template <class R>
    requires ManifestRecord<R>
  static Json Write(const R& record) {
    Json out = Json::object();
    std::apply(
        [&](const auto&... field) {
          ((out[std::string(field.key)] = WriteValue(record.*field.member)), ...);
        },
        ManifestFields<R>::members);
    return out;
  }

  // True when brackets outside strings nest deeper than limit; exact for valid JSON, and invalid
  // JSON is refused by the parser anyway.
  static bool NestsDeeperThan(std::string_view text, int limit);

 private:
  // Where a value sits in the document; rendered only for an error message
  // (batchPackageDataList[2].endVersion, assetBundleDictionary["UI/Common"].name).
  enum class Step { Root, Member, Key, Element };
  struct Location {
    const Location* parent = nullptr;
    Step step = Step::Root;
    std::string_view key;   // Member, Key
    std::size_t index = 0;  // Element
    bool isRoot() const { return step == Step::Root; }
    std::string Render() const;
  };

  class ShapeError : public std::runtime_error {
   public:
    using runtime_error::runtime_error;
  };

  static bool Parse(std::string_view text, Json& document, std::string& error);
  static void LogFailure(std::string_view recordName, const std::string& error);
  [[noreturn]] static void Fail(const Json& value, const Location& at, std::string_view expected);

  static void ReadValue(const Json& value, const Location& at, std::string& out);
  static void ReadValue(const Json& value, const Location& at, int64_t& out);

  template <class T>
  static void ReadValue(const Json& value, const Location& at, std::vector<T>& out) {
    out.clear();
    if (value.is_null()) return;
    if (!value.is_array()) Fail(value, at, "数组");
    out.resize(value.size());
    for (std::size_t i = 0; i < out.size(); ++i)
      ReadValue(value[i], Location{&at, Step::Element, {}, i}, out[i]);
  }

  template <class T>
  static void ReadValue(const Json& value, const Location& at,
                        std::map<std::string, T, std::less<>>& out) {
    out.clear();
    if (value.is_null()) return;
    if (!value.is_object()) Fail(value, at, "对象");
    for (auto it = value.begin(); it != value.end(); ++it) {
      ReadValue(*it, Location{&at, Step::Key, it.key()}, out[it.key()]);
    }
  }

  template <class T>
  static void ReadValue(const Json& value, const Location& at, OrderedDictionary<T>& out) {
    out = OrderedDictionary<T>{};
    if (value.is_null()) return;
    if (!value.is_object()) Fail(value, at, "对象");
    for (auto it = value.begin(); it != value.end(); ++it) {
      ReadValue(*it, Location{&at, Step::Key, it.key()}, out[it.key()]);
    }
  }

  static Json WriteValue(const std::string& value) { return value; }
  static Json WriteValue(int64_t value) { return value; }
  template <class T>
  static Json WriteValue(const std::vector<T>& values) {
    Json out = Json::array();
    for (const T& value : values) out.push_back(WriteValue(value));
    return out;
  }
  template <class Map>
    requires requires(const Map& m) {
      m.begin()->first;
      m.begin()->second;
    }
  static Json WriteValue(const Map& values) {
    Json out = Json::object();
    for (const auto& [key, value] : values) out[key] = WriteValue(value);
    return out;
  }
  template <class R>
    requires ManifestRecord<R>
  static Json WriteValue(const R& record) {
    return Write(record);
  }

  template <class R>
    requires ManifestRecord<R>
  static void ReadValue(const Json& value, const Location& at, R& out) {
    out = R{};
    if (value.is_null() && !at.isRoot()) return;
    if (!value.is_object()) Fail(value, at, "对象");
    std::apply([&](const auto&... field) { (ReadMember(value, at, field, out), ...); },
               ManifestFields<R>::members);
  }

  template <class R, class T>
  static void ReadMember(const Json& object, const Location& at, const ManifestField<R, T>& field,
                         R& out) {
    const auto found = object.find(field.key);
    if (found != object.end())
      ReadValue(*found, Location{&at, Step::Member, field.key}, out.*field.member);
  }
};

// FromJson of every record: the record read by its TryFromJson, or the empty record on failure.
template <class R>
R ReadRecordOrEmpty(std::string_view text) {
  R out;
  R::TryFromJson(text, out);
  return out;
}

}  // namespace QZ::Framework
