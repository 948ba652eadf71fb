/*
 * Turns the pre-configuration text into a typed record, or into one error message. Keys are
 * checked in a fixed order and the first bad one ends the read, so a partly filled record is never
 * returned.
 */
#include "QZFramework/config/PreConfig.h"

#include <nlohmann/json.hpp>

#include "engine/net/WebRequest.h"

namespace QZ::Framework {

std::optional<PreConfig> PreConfig::Read(std::string_view json, std::string& error) {
  // With exceptions turned off, malformed text gives a discarded value, which is not an object
  // either, so the next test catches both cases.
  const nlohmann::json config = nlohmann::json::parse(json, nullptr, false);
  if (!config.is_object()) {
    error = "the pre-configuration is not a JSON object";
    return std::nullopt;
  }
  // Sets the error and returns the empty result in one step, so each type check can return it
  // directly.
  const auto refuse = [&](std::string_view key, const char* wanted) -> std::optional<PreConfig> {
    error = "\"" + std::string(key) + "\" needs " + wanted;
    return std::nullopt;
  };
  PreConfig read;
  if (const auto it = config.find(HOT_UPDATE_URL_KEY); it != config.end()) {
    if (it->is_string()) {
      read.hotUpdateUrl = it->get<std::string>();
    } else if (it->is_number()) {
      read.hotUpdateUrl = it->dump();
    } else {
      return refuse(HOT_UPDATE_URL_KEY, "a string or a number");
    }
  }
  if (const auto it = config.find(HOT_UPDATE_PUBLIC_KEY_KEY);
      it != config.end() && !it->is_null()) {
    if (!it->is_string()) return refuse(HOT_UPDATE_PUBLIC_KEY_KEY, "a string");
    read.hotUpdatePublicKey = it->get<std::string>();
  }
  if (const auto it = config.find(ALLOW_UNSIGNED_HOT_UPDATE_KEY);
      it != config.end() && !it->is_null()) {
    if (!it->is_boolean()) return refuse(ALLOW_UNSIGNED_HOT_UPDATE_KEY, "true or false");
    read.allowUnsignedHotUpdate = it->get<bool>();
  }
  if (const auto it = config.find(HOT_UPDATE_CA_CERTIFICATES_KEY);
      it != config.end() && !it->is_null()) {
    if (!it->is_string()) return refuse(HOT_UPDATE_CA_CERTIFICATES_KEY, "PEM text (a string)");
    std::string why;
    // The certificates are parsed here so that unusable text is reported with its reason while the
    // configuration is read; a count of 0 means refusal.
    if (engine::WebRequest::CheckCertificates(it->get_ref<const std::string&>(), why) == 0) {
      error =
          "\"" + std::string(HOT_UPDATE_CA_CERTIFICATES_KEY) + "\" needs PEM certificates: " + why;
      return std::nullopt;
    }
    read.hotUpdateCACertificates = it->get<std::string>();
  }
  return read;
}

}  // namespace QZ::Framework
