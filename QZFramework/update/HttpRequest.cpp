#include "QZFramework/update/HttpRequest.h"

#include <exception>
#include <utility>
#include <vector>

#include "QZUtility/extend/UtilExtend.h"
#include "QZUtility/log/Common.h"
#include "engine/net/WebRequest.h"

namespace QZ::Framework {

void HttpRequest::Get(const std::string& url, ResponseProcess responseProcess) {
  if (url.empty()) return Common::LogError("参数错误");
  Send(engine::WebRequest::Get(url), std::move(responseProcess));
}

void HttpRequest::Post(const std::string& url, ResponseProcess responseProcess) {
  if (url.empty()) return Common::LogError("参数错误");
  Send(std::make_unique<engine::WebRequest>(url, engine::WebRequestMethod::Post),
       std::move(responseProcess));
}

void HttpRequest::Post(const std::string& url, const std::string& data,
                       ResponseProcess responseProcess) {
  if (url.empty() || data.empty()) return Common::LogError("参数错误");
  Send(engine::WebRequest::Post(url, data), std::move(responseProcess));
}

void HttpRequest::Post(const std::string& url, const std::map<std::string, std::string>& data,
                       ResponseProcess responseProcess) {
  if (url.empty()) return Common::LogError("参数错误");
  Send(engine::WebRequest::Post(url, FormEncode(data)), std::move(responseProcess));
}

std::string HttpRequest::FormEncode(const std::map<std::string, std::string>& data) {
  // The map's key order fixes the output: b = "x" and a = "1 2" give a=1+2&b=x.
  return engine::WebRequest::FormEncode({data.begin(), data.end()});
}

void HttpRequest::Send(std::unique_ptr<engine::WebRequest> request,
                       ResponseProcess responseProcess) {
  request->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  if (responseProcess.IsNoOp()) responseProcess = {};
  if (responseProcess) request->DownloadToBuffer();
  UtilExtend::Run(SendRoutine(std::move(request), std::move(responseProcess)));
}

engine::Routine HttpRequest::SendRoutine(std::unique_ptr<engine::WebRequest> request,
                                         ResponseProcess responseProcess) {
  // The agent files a yielded web request operation with its web-request waits and resumes this
  // routine in the first pass after the request is done.
  auto operation = request->SendWebRequest();
  while (!operation->isDone()) co_yield operation;
  if (!responseProcess) co_return;
  const bool success = request->result() == engine::WebRequestResult::Success;
  try {
    responseProcess(success, success ? request->text() : std::string());
  } catch (const std::exception& e) {
    Common::LogException(e);
  } catch (...) {
    Common::LogException(std::current_exception());
  }
}

}  // namespace QZ::Framework
