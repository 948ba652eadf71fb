/*
 * Reads the manifest records from JSON text and writes the content manifest back as text. The
 * FromJson and TryFromJson methods hand their text to shared reader helpers, while ReadGameId goes
 * its own way: it loads a file, parses it directly and passes the id through IsSafeGameId, giving
 * an empty string on failure.
 */
#include "QZFramework/update/VersionConfigData.h"

#include "QZFramework/update/ManifestFields.h"

#include <fstream>
#include <iterator>

#include "engine/assets/ContentJson.h"

namespace QZ::Framework {

AssetBundleData AssetBundleData::FromJson(std::string_view text) {
  return ReadRecordOrEmpty<AssetBundleData>(text);
}

bool AssetBundleData::TryFromJson(std::string_view text, AssetBundleData& out) {
  return ManifestReader::ReadRecord(text, "AssetBundleData", out);
}

VersionConfigData VersionConfigData::FromJson(std::string_view text) {
  return ReadRecordOrEmpty<VersionConfigData>(text);
}

bool VersionConfigData::TryFromJson(std::string_view text, VersionConfigData& out) {
  return ManifestReader::ReadRecord(text, "VersionConfigData", out);
}

bool VersionConfigData::IsSafeGameId(std::string_view id) {
  // Refusing a leading dot rules out "." and "..", and the set below has no slash or backslash, so
  // an accepted id stays a single path component: "a.b-1" passes, ".a" does not.
  if (id.empty() || id.size() > 64 || id.front() == '.') return false;
  for (const char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string VersionConfigData::ReadGameId(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  engine::JsonFault fault = engine::JsonFault::None;
  std::string reason;
  // fault and reason are not looked at; a failed parse shows only as an empty result.
  const auto json = engine::ReadOrderedJson(text, 64, fault, reason);
  if (!json || !json->is_object()) return {};
  const auto it = json->find("id");
  // Only a JSON string counts: "id": 7 gives "".
  if (it == json->end() || !it->is_string()) return {};
  std::string id = it->get<std::string>();
  return IsSafeGameId(id) ? id : std::string();
}

std::string VersionConfigData::ToJson() const {
  return ManifestReader::Write(*this).dump(2) + "\n";
}

VersionFileData VersionFileData::FromJson(std::string_view text) {
  return ReadRecordOrEmpty<VersionFileData>(text);
}

bool VersionFileData::TryFromJson(std::string_view text, VersionFileData& out) {
  return ManifestReader::ReadRecord(text, "VersionFileData", out);
}

}  // namespace QZ::Framework
