#pragma once
// String extensions.
//
// FormatBy(theString, parameters...): composite formatting of `theString` with the parameters as
// {0}, {1}, ... (the formatter of QZUtility/text/CompositeFormat.h, so alignment, value formats and
// doubled braces work exactly as in Common's log formats).
// - Unlike the logger, which reports a format error inside the entry, FormatBy throws
//   FormatException for a malformed format, an index beyond the parameters or a format that does
//   not apply: its callers expect the base library's string formatting, which throws.
// - Text without placeholders comes back unchanged (doubled braces still collapse).
#include <span>
#include <string>
#include <string_view>

#include "QZUtility/text/CompositeFormat.h"

namespace QZ::Framework {

class StringExtend {
 public:
  template <class... A>
  static std::string FormatBy(std::string_view theString, const A&... parameterSet) {
    if constexpr (sizeof...(A) == 0) {
      return FormatBy(theString, std::span<const FormatArg>{});
    } else {
      const FormatArg list[] = {FormatArg(parameterSet)...};
      return FormatBy(theString, std::span<const FormatArg>(list));
    }
  }
  // The same with a prepared parameter list (the script bridge passes one).
  static std::string FormatBy(std::string_view theString, std::span<const FormatArg> parameterSet);
};

}  // namespace QZ::Framework
