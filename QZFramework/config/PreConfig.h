#pragma once
// PreConfig: the pre-configuration ("PreConfig.json" in "AssetBundle/preconfig.ab"), read once into
// a record that the boot and the update manager both use, so the two never disagree on a type.
// - The text must be a JSON object; other keys are ignored.
// - "HotUpdateUrl": a string, or a number taken as its JSON text (8080 -> "8080"). Absent: hotUpdateUrl
//   is nullopt (the boot refuses that; UpdateManager::ApplyPreConfig keeps its setting). Any other
//   value, null included, is an error naming the key.
// - "HotUpdatePublicKey": a string; "AllowUnsignedHotUpdate": a boolean. Absent or null: nullopt.
//   Any other type is an error naming the key.
// - "HotUpdateCACertificates": a string of PEM certificates (one or more CAs) that the update's
//   HTTPS requests trust beside the system's CA store (a private CA). Absent or null: nullopt. A
//   text without a certificate, or with one that does not read, is an error naming the key.
// - Read returns nullopt with `error` set (one message, naming the first bad key) on any error.
#include <optional>
#include <string>
#include <string_view>

namespace QZ::Framework {

struct PreConfig {
  static constexpr std::string_view HOT_UPDATE_URL_KEY = "HotUpdateUrl";
  static constexpr std::string_view HOT_UPDATE_PUBLIC_KEY_KEY = "HotUpdatePublicKey";
  static constexpr std::string_view ALLOW_UNSIGNED_HOT_UPDATE_KEY = "AllowUnsignedHotUpdate";
  static constexpr std::string_view HOT_UPDATE_CA_CERTIFICATES_KEY = "HotUpdateCACertificates";

  std::optional<std::string> hotUpdateUrl;
  std::optional<std::string> hotUpdatePublicKey;
  std::optional<bool> allowUnsignedHotUpdate;
  std::optional<std::string> hotUpdateCACertificates;

  static std::optional<PreConfig> Read(std::string_view json, std::string& error);
};

}  // namespace QZ::Framework
