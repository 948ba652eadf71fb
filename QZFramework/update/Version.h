#pragma once
// Version: a dotted content or application version number such as "1.0.12".
//
// Text form: one or more parts separated by '.'; each part is a 32-bit signed decimal integer with
// optional surrounding ASCII white space and an optional leading '+' or '-' ("1. 2 .+3" is valid;
// "1..2", "1.a", "1.", "1.99999999999" are not). No limit on the number of parts.
//
// - text() is the text the version was parsed from, unchanged: "1.0" and "1.00" keep their own
//   texts yet compare equal. IncreaseVersion is the only operation that rewrites the text.
// - A default-constructed version is empty: no text, no parts. It is less than every non-empty
//   version and equal only to another empty one (the place of a missing version).
// - Bad input never throws and never changes a version: an empty text logs "参数错误", a text that
//   does not parse logs "版本格式错误" (both through Common::LogError).
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QZ::Framework {

class Version {
 public:
  Version() = default;
  // Parses like set_text; a bad text leaves the version empty.
  explicit Version(std::string_view text);

  const std::string& text() const { return _text; }
  // Empty: "参数错误". Same text as now: nothing. Otherwise text and parts change together, or, when
  // the text does not parse, not at all ("版本格式错误").
  void set_text(std::string_view value);
  const std::string& ToString() const { return _text; }

  int32_t subVersionCount() const { return static_cast<int32_t>(_subVersionArray.size()); }

  // Adds value to the part at subVersionIndex (0-based) and rewrites the text as the parts joined
  // with '.' ("+1.0.9" becomes "1.0.10"). An index outside the parts or a sum outside the 32-bit
  // range logs "参数错误" and changes nothing.
  void IncreaseVersion(int32_t value, int32_t subVersionIndex);

  // False with "参数错误" for an empty text; otherwise whether the text parses (no log).
  static bool CheckFormatValid(std::string_view text);

  // One order for every comparison: parts pairwise from the left, the first difference decides;
  // when one version is a prefix of the other, the longer one is greater ("1.0" < "1.0.0", and
  // the two are unequal).
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const { return (*this <=> other) == 0; }

 private:
  static bool TryParse(std::string_view text, std::vector<int32_t>& parts);

  std::string _text;
  std::vector<int32_t> _subVersionArray;
};

}  // namespace QZ::Framework
