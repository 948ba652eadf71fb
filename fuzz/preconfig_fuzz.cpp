// Fuzzes the pre-configuration reader: no input may crash, and the boot's and the update manager's
// view of one text must agree (a broken invariant aborts, which the fuzzer reports like a crash).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "QZFramework/config/PreConfig.h"
#include "QZFramework/update/UpdateManager.h"
#include "engine/core/Log.h"

using QZ::Framework::PreConfig;
using QZ::Framework::UpdateManager;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Debug::SetConsoleOutput(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto read = PreConfig::Read(text, error);
  Require(read.has_value() == error.empty());

  UpdateManager::updateUrl = "unset";
  UpdateManager::hotUpdatePublicKey = "unset";
  Require(UpdateManager::ApplyPreConfig(text) == read.has_value());
  if (!read) {
    Require(UpdateManager::updateUrl == "unset" && UpdateManager::hotUpdatePublicKey == "unset");
    return 0;
  }
  Require(UpdateManager::updateUrl == read->hotUpdateUrl.value_or("unset"));
  Require(UpdateManager::hotUpdatePublicKey == read->hotUpdatePublicKey.value_or("unset"));

  // A plain URL reads as the JSON said: a string as itself, a number as its text.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  Require(json.is_object());
  const auto url = json.find(PreConfig::HOT_UPDATE_URL_KEY);
  Require(read->hotUpdateUrl.has_value() == (url != json.end()));
  if (url != json.end())
    Require(*read->hotUpdateUrl == (url->is_string() ? url->get<std::string>() : url->dump()));
  return 0;
}
