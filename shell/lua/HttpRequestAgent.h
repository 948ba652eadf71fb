#pragma once
// HttpRequestAgent: the scripts' HTTP calls (a global class in Lua), forwarded to HttpRequest.
//
// - Get(url, responseProcess), Post(url, responseProcess): as HttpRequest's; responseProcess(ok, text)
//   gets (true, body) for a 2xx answer and (false, "") for anything else. An empty responseProcess
//   or the no-op (nil from Lua) sends the request and keeps no body.
// - Post(url, dataTable, responseProcess): the table's string keys and string values are read into a
//   map (numbers or other types are refused, not converted) and form-encoded as the body
//   (HttpRequest::Post with a map). A missing table, one without a live reference, or one that is
//   not such a map logs "参数错误" and sends nothing. The table reference is released either way.
// - A bad url logs "参数错误" (from HttpRequest); nothing is sent and nothing calls back.
// Main thread only.
#include <map>
#include <optional>
#include <string>

#include "QZFramework/update/HttpRequest.h"
#include "lua-binding/LuaRef.h"

class HttpRequestAgent {
 public:
  using ResponseProcess = QZ::Framework::HttpRequest::ResponseProcess;

  static void Get(const std::string& url, const ResponseProcess& responseProcess);
  static void Post(const std::string& url, const ResponseProcess& responseProcess);
  static void Post(const std::string& url, qz::lua::LuaTable dataTable,
                   const ResponseProcess& responseProcess);

  // The table as a map of strings; nullopt for an empty reference or any key or value that is not a
  // string.
  static std::optional<std::map<std::string, std::string>> ReadStringMap(
      const qz::lua::LuaTable& table);
};
