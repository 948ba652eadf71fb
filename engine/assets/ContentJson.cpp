#include "engine/assets/ContentJson.h"

namespace engine {

namespace {
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The parser's messages quote the offending bytes, which may be invalid UTF-8 or control bytes;
// logs get plain ASCII instead.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return out;
}
}  // namespace

bool JsonNestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return false;
}

std::optional<nlohmann::ordered_json> ReadOrderedJson(std::string_view text, int maxDepth,
                                                      JsonFault& fault, std::string& reason) {
  fault = JsonFault::None;
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  if (JsonNestsDeeperThan(text, maxDepth)) {
    fault = JsonFault::TooDeep;
    reason = "nesting deeper than " + std::to_string(maxDepth);
    return std::nullopt;
  }
  try {
    // The parser checks UTF-8 inside strings; any other non-ASCII byte is a syntax error.
    return nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const nlohmann::ordered_json::exception& e) {
    fault = JsonFault::Syntax;
    reason = Printable(e.what());
    return std::nullopt;
  }
}

}  // namespace engine
