// Hot update's faces: content versions (QZ.Framework.Version) and the scripts' HTTP calls:
// HttpRequestAgent (a global class, shell/lua/HttpRequestAgent.h), with Post's two forms told apart
// by their arguments.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QZFramework/update/Version.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/lua/HttpRequestAgent.h"

namespace qz::lua {
namespace {
using QZ::Framework::Version;
using ResponseProcess = HttpRequestAgent::ResponseProcess;

/*# QZ.Framework.Version
    A dotted content version ("1.0.12"). The globals installVersion and assetVersion are Versions
    (empty when the update manager knows none: "" as text, no parts, less than every other one).
    Versions compare part by part from the left (<, <=, ==); when one is a prefix of the other the
    longer one is greater ("1.0" < "1.0.0"). Comparing a Version with a string is an error.
    QZ.Framework.Version([text]) / QZ.Framework.Version.New([text]) -> Version
    A version parsed from text; no text gives the empty version. A bad text logs "版本格式错误"
    and gives the empty version. */
std::shared_ptr<Version> NewVersion(std::optional<std::string> text) {
  if (!text || text->empty()) return std::make_shared<Version>();
  return std::make_shared<Version>(*text);
}

/*# QZ.Framework.Version.parts (read only) -> {number, ...}
    The parts as numbers ({1, 0, 12}); empty for the empty version. */
std::vector<int32_t> Parts(const Version& version) {
  // The text is one that parsed: numbers with optional blanks and signs between the dots.
  std::vector<int32_t> parts;
  if (version.text().empty()) return parts;
  const std::string& text = version.text();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t dot = text.find('.', start);
    const std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
    parts.push_back(static_cast<int32_t>(std::strtol(part.c_str(), nullptr, 10)));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

/*# QZ.Framework.Version.__lt(a, b) -> boolean
    a < b in the version order.
    QZ.Framework.Version.__le(a, b) -> boolean
    a <= b.
    QZ.Framework.Version.__eq(a, b) -> boolean
    Equal parts ("1.0" == "1.00"); two empty versions are equal.
    QZ.Framework.Version.__tostring(v) -> string
    The version's text, as it was given ("" for the empty version). */
bool Less(const Version& a, const Version& b) { return a < b; }
bool LessEqual(const Version& a, const Version& b) { return a <= b; }
bool Equal(const Version& a, const Version& b) { return a == b; }
std::string Text(const Version& v) { return v.text(); }

// nil converts to the delegate's no-op, for which the request keeps no body.
ResponseProcess CallbackAt(lua_State* L, int slot) {
  if (!Stack<ResponseProcess>::check(L, slot)) detail::TypeError(L, slot, "function");
  return Stack<ResponseProcess>::get(L, slot);
}

/*# HttpRequestAgent.Get(url [, responseProcess]) — GET url; responseProcess(ok, text) with (true, body)
    for a 2xx answer, else (false, ""). An empty url logs "参数错误" and calls nothing. */
void Get(lua_State* L, std::string url, VarArgs rest) {
  HttpRequestAgent::Get(url, rest.count >= 1 ? CallbackAt(L, rest.first) : ResponseProcess());
}

/*# HttpRequestAgent.Post(url [, responseProcess]) — POST url without a body.
    HttpRequestAgent.Post(url, dataTable [, responseProcess]) — POST the form encoding of dataTable
    (string keys to string values; anything else, or nil, logs "参数错误" and sends nothing).
    Two arguments are the first form unless the second is a plain table (a delegate pair is a
    callback); three are the second form. */
void Post(lua_State* L, std::string url, VarArgs rest) {
  const int second = rest.first;
  const bool callbackForm =
      rest.count == 0 || (rest.count == 1 && (lua_type(L, second) != LUA_TTABLE ||
                                              detail::IsCallbackValue(L, second)));
  if (callbackForm) {
    HttpRequestAgent::Post(url, rest.count == 1 ? CallbackAt(L, second) : ResponseProcess());
    return;
  }
  ResponseProcess responseProcess = rest.count >= 2 ? CallbackAt(L, second + 1) : ResponseProcess();
  // Not a table (nil, a string, a number): the agent reports it like a dead table reference.
  LuaTable table = lua_type(L, second) == LUA_TTABLE ? LuaTable(L, second) : LuaTable();
  HttpRequestAgent::Post(url, std::move(table), responseProcess);
}
}  // namespace

void OpenFrameworkUpdate(LuaState& state) {
  /*# QZ.Framework.Version.text (read/write) -> string
      The text the version was parsed from, unchanged. Writing "" logs "参数错误", a text that does
      not parse logs "版本格式错误"; neither changes the version.
      QZ.Framework.Version.subVersionCount (read only) -> number
      How many parts.
      QZ.Framework.Version:ToString() -> string
      The text.
      QZ.Framework.Version:IncreaseVersion(value, subVersionIndex)
      Adds value to the part at the 0-based index and rewrites the text from the parts ("+1.0.9"
      becomes "1.0.10"); an index outside the parts or an overflow logs "参数错误" and changes
      nothing.
      QZ.Framework.Version.CheckFormatValid(text) -> boolean
      Whether text parses; "" logs "参数错误" and gives false. */
  state.Class<Version>("QZ.Framework.Version")
      .Factory<&NewVersion>()
      .Property<&Version::text, &Version::set_text>("text")
      .Property<&Version::subVersionCount>("subVersionCount")
      .Property<&Parts>("parts")
      .Method<&Version::ToString>("ToString")
      .Method<&Version::IncreaseVersion>("IncreaseVersion")
      .Function<&Version::CheckFormatValid>("CheckFormatValid")
      .Operator<&Less>("__lt")
      .Operator<&LessEqual>("__le")
      .Operator<&Equal>("__eq")
      .Operator<&Text>("__tostring")
      .Seal();
  /*# HttpRequestAgent
      Plain HTTP requests (a global class). */
  state.Class<HttpRequestAgent>("HttpRequestAgent")
      .Function<&Get>("Get")
      .Function<&Post>("Post")
      .Seal();
}

}  // namespace qz::lua
