#pragma once
// HttpRequest: one HTTP request through the engine's web request, its outcome handed to a callback.
// The update manager fetches its manifests with it; scripts reach it through HttpRequestAgent.
//
// - Every request carries "Content-Type: application/x-www-form-urlencoded" (GET included).
// - responseProcess(ok, text): ok is true only when the request succeeded (the transfer completed
//   and the server answered 2xx); text is the body on success, "" otherwise. No detail of a failure
//   is passed on or logged. An exception thrown by the callback is caught and logged
//   (Common::LogException).
// - An empty responseProcess, or the no-op (a script's nil), is allowed: the request is still sent
//   and the body is not kept.
// - A bad argument (empty url; for the body forms an empty data string) logs "参数错误": nothing is
//   sent and the callback is never called. An empty map is a valid, empty body.
// - Each request runs as its own routine on the CoroutineAgent; it is sent when that routine first
//   steps (in the agent's next pass, never inside the call) and checked once per frame.
// - The engine's safe defaults apply (see engine/net/WebRequest.h): connect time-out, low-speed
//   abort and body cap, so every request that was sent calls back, with (false, "") when the
//   server stalls, the body is too large or the engine request fails; no retry. A request in flight
//   when the engine goes away never calls back.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Delegate.h"
#include "engine/core/Routine.h"

namespace engine {
class WebRequest;
}

namespace QZ::Framework {

class HttpRequest {
 public:
  // (success, text)
  using ResponseProcess = engine::Delegate<void(bool, std::string)>;

  static void Get(const std::string& url, ResponseProcess responseProcess);
  static void Post(const std::string& url, ResponseProcess responseProcess);
  // Body = `data` (UTF-8 text) as the raw upload.
  static void Post(const std::string& url, const std::string& data,
                   ResponseProcess responseProcess);
  // Body = the form encoding of `data`, entries in the map's order (FormEncode).
  static void Post(const std::string& url, const std::map<std::string, std::string>& data,
                   ResponseProcess responseProcess);

  // key "=" value per entry, joined by "&"; keys and values escaped as
  // application/x-www-form-urlencoded (a space as "+", other bytes outside letters, digits and
  // - . _ * as %XX).
  static std::string FormEncode(const std::map<std::string, std::string>& data);

 private:
  static void Send(std::unique_ptr<engine::WebRequest> request, ResponseProcess responseProcess);
  static engine::Routine SendRoutine(std::unique_ptr<engine::WebRequest> request,
                                     ResponseProcess responseProcess);
};

}  // namespace QZ::Framework
