#pragma once
// ReadOrderedJson: the one parse of JSON content texts whose member order matters (the boot's
// content files, the manifests, the update tool's server files).
// - A leading UTF-8 byte-order mark is skipped.
// - Nesting deeper than maxDepth is refused before the parser sees the text (TooDeep), so no input
//   can exhaust the stack; brackets inside strings do not count.
// - Object members keep the text's order; a repeated key keeps its first place and its last value.
// - Nullopt with `fault` and `reason` (the parser's message in plain ASCII, for Syntax) otherwise.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class JsonFault { None, TooDeep, Syntax };

std::optional<nlohmann::ordered_json> ReadOrderedJson(std::string_view text, int maxDepth,
                                                      JsonFault& fault, std::string& reason);

// True when brackets outside strings nest deeper than limit; exact for valid JSON, and invalid
// JSON is refused by the parser anyway.
bool JsonNestsDeeperThan(std::string_view text, int limit);

}  // namespace engine
