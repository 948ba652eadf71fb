// The engine's web request, for scripts that talk HTTP themselves (HttpRequestAgent is the
// framework's simpler face).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/net/WebRequest.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using engine::WebRequest;
using engine::WebRequestResult;

/*# WebRequest.Get(url) / WebRequest.Post(url [, body [, contentType]]) -> request — a new request
    whose body is buffered (text), capped at 64 MiB; change the target with DownloadToFile before
    sending. */
std::shared_ptr<WebRequest> Get(std::string url) {
  std::shared_ptr<WebRequest> request = WebRequest::Get(std::move(url));
  request->DownloadToBuffer();
  return request;
}
std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType) {
  std::shared_ptr<WebRequest> request =
      WebRequest::Post(std::move(url), std::move(body), std::move(contentType));
  request->DownloadToBuffer();
  return request;
}

/*# WebRequest:SendWebRequest() -> WebRequestAsyncOperation — starts the transfer (the first bytes
    move next frame); a second call returns the same operation. A sent request lives until it
    finishes, whether or not the script still holds it. A URL that is not http/https finishes at
    once with result ConnectionError. */
std::shared_ptr<engine::WebRequestAsyncOperation> Send(std::shared_ptr<WebRequest> request) {
  if (!request) throw std::invalid_argument("WebRequest.SendWebRequest: no request");
  auto operation = request->SendWebRequest();
  // The operation's callback list keeps the request until the end; it lets go when it runs.
  operation->OnCompleted([keep = request](engine::AsyncOperation&) {});
  return operation;
}
bool DownloadToFile(WebRequest& request, std::string path) {
  return request.DownloadToFile(std::move(path));
}
bool SetTimeout(WebRequest& request, double seconds) { return request.SetConnectTimeout(seconds); }
double Downloaded(const WebRequest& request) {
  return static_cast<double>(request.downloadedBytes());
}
double ResponseCode(const WebRequest& request) {
  return static_cast<double>(request.responseCode());
}
struct Results {};
}  // namespace

void OpenEngineNet(LuaState& state) {
  /*# WebRequestAsyncOperation (an AsyncOperation) — isDone, progress of a sent web request. */
  state.Class<engine::WebRequestAsyncOperation, engine::AsyncOperation>("WebRequestAsyncOperation");

  /*# WebRequest — the engine's HTTP(S) request (certificates verified; a connect time-out of 10 s
      and a low-speed abort; no total limit). Before sending: SetRequestHeader(name, value) -> bool
      (false for an empty name or CR/LF), DownloadToFile(path) -> bool (a 2xx body written whole or
      not at all), SetConnectTimeout(seconds) -> bool (all false once sent); SendWebRequest();
      Abort() (ends a request in flight with ConnectionError "Request aborted"). Read only: url,
      isDone, result (WebRequestResult), responseCode (0 before a response), error (the reason of a
      non-Success result), text (the buffered body), downloadProgress (0..1), downloadedBytes,
      responseHeaders (table, names in lower case); GetResponseHeader(name) -> value or "". */
  state.Class<WebRequest>("WebRequest")
      .Function<&Get>("Get")
      .Function<&Post>("Post")
      .Function<&Send>("SendWebRequest")
      .Method<&WebRequest::SetRequestHeader>("SetRequestHeader")
      .Method<&DownloadToFile>("DownloadToFile")
      .Method<&SetTimeout>("SetConnectTimeout")
      .Method<&WebRequest::Abort>("Abort")
      .Method<&WebRequest::GetResponseHeader>("GetResponseHeader")
      .Property<&WebRequest::url>("url")
      .Property<&WebRequest::isDone>("isDone")
      .Property<&WebRequest::result>("result")
      .Property<&ResponseCode>("responseCode")
      .Property<&WebRequest::error>("error")
      .Property<&WebRequest::text>("text")
      .Property<&WebRequest::downloadProgress>("downloadProgress")
      .Property<&Downloaded>("downloadedBytes")
      .Property<&WebRequest::responseHeaders>("responseHeaders");

  /*# WebRequestResult — InProgress 0, Success 1, ConnectionError 2, ProtocolError 3 (a status
      outside 2xx; the body is still received), DataProcessingError 4 (over the cap, a file write
      failed). */
  state.Class<Results>("WebRequestResult")
      .Constant("InProgress", WebRequestResult::InProgress)
      .Constant("Success", WebRequestResult::Success)
      .Constant("ConnectionError", WebRequestResult::ConnectionError)
      .Constant("ProtocolError", WebRequestResult::ProtocolError)
      .Constant("DataProcessingError", WebRequestResult::DataProcessingError);
}

}  // namespace qz::lua
