#include "QZFramework/update/VersionConfigData.h"

#include "QZFramework/update/ManifestFields.h"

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
