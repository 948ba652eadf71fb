/*
 * Holds the non-template half of the manifest reader: parsing the text, reading strings and
 * integers, and wording the errors. Parse turns the text into an ordered document, the ReadValue
 * overloads convert its leaves, and a wrong kind goes through Fail, whose ShapeError ReadRecord
 * catches and passes to LogFailure.
 */
#include "QZFramework/update/ManifestReader.h"

#include <limits>

#include "QZUtility/log/Common.h"
#include "engine/assets/ContentJson.h"

namespace QZ::Framework {

bool ManifestReader::NestsDeeperThan(std::string_view text, int limit) {
  return engine::JsonNestsDeeperThan(text, limit);
}

bool ManifestReader::Parse(std::string_view text, Json& document, std::string& error) {
  engine::JsonFault fault = engine::JsonFault::None;
  std::string reason;
  auto parsed = engine::ReadOrderedJson(text, kMaxDepth, fault, reason);
  if (!parsed) {
    error = fault == engine::JsonFault::TooDeep ? "嵌套超过" + std::to_string(kMaxDepth) + "层"
                                                : "不是合法的JSON: " + reason;
    return false;
  }
  document = std::move(*parsed);
  return true;
}

void ManifestReader::LogFailure(std::string_view recordName, const std::string& error) {
  Common::LogError("清单格式错误({0}): {1}", recordName, error);
}

std::string ManifestReader::Location::Render() const {
  if (isRoot()) return "顶层";
  // The links run from the value up to the root, so they are collected and then walked backwards.
  // Member, Key and Member steps give assetBundleDictionary["UI/Common"].name.
  std::vector<const Location*> chain;
  for (const Location* at = this; !at->isRoot(); at = at->parent) chain.push_back(at);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Location& at = **it;
    switch (at.step) {
      case Step::Member:
        if (!out.empty()) out += '.';
        out += at.key;
        break;
      case Step::Key:
        out += "[\"";
        out += at.key;
        out += "\"]";
        break;
      case Step::Element: out += '[' + std::to_string(at.index) + ']'; break;
      case Step::Root: break;
    }
  }
  return out;
}

void ManifestReader::Fail(const Json& value, const Location& at, std::string_view expected) {
  // Locations live in the stack frames of the ReadValue calls, so the text is built before the
  // throw unwinds them.
  std::string message = at.Render();
  message += " 应为";
  message += expected;
  message += "，实际为";
  message += value.type_name();
  throw ShapeError(message);
}

void ManifestReader::ReadValue(const Json& value, const Location& at, std::string& out) {
  if (value.is_string()) {
    out = value.get_ref<const std::string&>();
  } else if (value.is_number()) {
    // An unquoted 1.10 has already been parsed as a number and reads as "1.1".
    out = value.dump();  // shortest text that reads back to the same number
  } else if (value.is_null()) {
    out.clear();
  } else {
    Fail(value, at, "字符串或数字");
  }
}

void ManifestReader::ReadValue(const Json& value, const Location& at, int64_t& out) {
  // Tested first because is_number_integer is also true for unsigned values; 9223372036854775808
  // would otherwise turn negative.
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      Fail(value, at, "64位整数范围内的整数");
    out = static_cast<int64_t>(number);
  } else if (value.is_number_integer()) {
    out = value.get<int64_t>();
  } else if (value.is_null()) {
    out = 0;
  } else {
    Fail(value, at, "整数");
  }
}

}  // namespace QZ::Framework
