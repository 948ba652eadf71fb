#include "QZUtility/extend/StringExtend.h"

namespace QZ::Framework {

std::string StringExtend::FormatBy(std::string_view theString,
                                   std::span<const FormatArg> parameterSet) {
  return FormatComposite(theString, parameterSet);
}

}  // namespace QZ::Framework
