/*
 * Turns dotted version text into a list of 32-bit parts, and back into text when one part is
 * raised. The constructor, set_text and CheckFormatValid all reach TryParse, which cuts the text
 * at the dots and gives each piece to TryParsePart. set_text parses into a local list and assigns
 * both members only after success, so text and parts describe the same version; comparison then
 * looks at the parts alone.
 */
#include "QZFramework/update/Version.h"

#include <charconv>
#include <limits>

#include "QZUtility/log/Common.h"

namespace QZ::Framework {

namespace {

constexpr std::string_view kAsciiWhiteSpace = " \t\n\v\f\r";

std::string_view TrimAsciiWhiteSpace(std::string_view s) {
  const auto first = s.find_first_not_of(kAsciiWhiteSpace);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kAsciiWhiteSpace);
  return s.substr(first, last - first + 1);
}

bool TryParsePart(std::string_view part, int32_t& out) {
  part = TrimAsciiWhiteSpace(part);
  bool negative = false;
  if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
    negative = part.front() == '-';
    part.remove_prefix(1);
  }
  if (part.empty()) return false;
  for (char c : part)
    if (c < '0' || c > '9') return false;
  // Leading zeros are fine ("007"); anything beyond 64 bits is out of range anyway.
  uint64_t magnitude = 0;
  // The sign is already gone, so the digits are read as an unsigned magnitude. A number above the
  // 64-bit range makes from_chars report an error and fails here.
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), magnitude);
  if (error != std::errc{} || end != part.data() + part.size()) return false;
  constexpr uint64_t kMaxPositive = std::numeric_limits<int32_t>::max();
  // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
  if (magnitude > kMaxPositive + (negative ? 1 : 0)) return false;
  // Negated in 64 bits, because the magnitude 2147483648 has no positive int32_t form.
  out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                 : static_cast<int32_t>(magnitude);
  return true;
}

}  // namespace

Version::Version(std::string_view text) { set_text(text); }

bool Version::TryParse(std::string_view text, std::vector<int32_t>& parts) {
  parts.clear();
  while (true) {
    const auto dot = text.find('.');
    int32_t value = 0;
    // Without a dot the piece is the whole rest. "1." leaves an empty rest for a second round,
    // which TryParsePart refuses.
    if (!TryParsePart(text.substr(0, dot), value)) return false;
    parts.push_back(value);
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

void Version::set_text(std::string_view value) {
  if (value.empty()) {
    Common::LogError("参数错误");
    return;
  }
  if (value == _text) return;
  std::vector<int32_t> parts;
  if (!TryParse(value, parts)) {
    Common::LogError("版本格式错误");
    return;
  }
  _text = value;
  _subVersionArray = std::move(parts);
}

void Version::IncreaseVersion(int32_t value, int32_t subVersionIndex) {
  if (subVersionIndex < 0 || subVersionIndex >= subVersionCount()) {
    Common::LogError("参数错误");
    return;
  }
  auto& part = _subVersionArray[static_cast<size_t>(subVersionIndex)];
  // Summed in 64 bits so the range test sees the true result before it is narrowed.
  const int64_t sum = int64_t{part} + value;
  if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) {
    Common::LogError("参数错误");
    return;
  }
  part = static_cast<int32_t>(sum);
  // Every part is printed afresh, so spaces, plus signs and leading zeros vanish: " 1.007" with 1
  // added at index 1 becomes "1.8".
  std::string text;
  for (size_t i = 0; i < _subVersionArray.size(); ++i) {
    if (i) text += '.';
    text += std::to_string(_subVersionArray[i]);
  }
  _text = std::move(text);
}

bool Version::CheckFormatValid(std::string_view text) {
  if (text.empty()) {
    Common::LogError("参数错误");
    return false;
  }
  std::vector<int32_t> parts;
  return TryParse(text, parts);
}

std::strong_ordering Version::operator<=>(const Version& other) const {
  // vector's lexicographic order is exactly the version order: first differing part, then length.
  return _subVersionArray <=> other._subVersionArray;
}

}  // namespace QZ::Framework
