/*
 * Binds the four manifest records to one shared reader and writer, so they parse and fail alike.
 * Each FromJson goes through ReadRecordOrEmpty, while each TryFromJson hands
 * ManifestReader::ReadRecord the record's own name as a literal, which has to be changed by hand
 * if a record is renamed.
 */
#include "QZFramework/update/UpdateConfigData.h"

#include "QZFramework/update/ManifestFields.h"

namespace QZ::Framework {

std::string BatchPackageData::GetZipFileName() const {
  // The spaces around the hyphen are part of the name, as in the keys of packageFileDictionary.
  return beginVersion + " - " + endVersion + ".zip";
}

UpdateLiteConfigData UpdateLiteConfigData::FromJson(std::string_view text) {
  return ReadRecordOrEmpty<UpdateLiteConfigData>(text);
}

bool UpdateLiteConfigData::TryFromJson(std::string_view text, UpdateLiteConfigData& out) {
  return ManifestReader::ReadRecord(text, "UpdateLiteConfigData", out);
}

BatchPackageData BatchPackageData::FromJson(std::string_view text) {
  return ReadRecordOrEmpty<BatchPackageData>(text);
}

bool BatchPackageData::TryFromJson(std::string_view text, BatchPackageData& out) {
  return ManifestReader::ReadRecord(text, "BatchPackageData", out);
}

PackageFileData PackageFileData::FromJson(std::string_view text) {
  return ReadRecordOrEmpty<PackageFileData>(text);
}

bool PackageFileData::TryFromJson(std::string_view text, PackageFileData& out) {
  return ManifestReader::ReadRecord(text, "PackageFileData", out);
}

UpdateConfigData UpdateConfigData::FromJson(std::string_view text) {
  return ReadRecordOrEmpty<UpdateConfigData>(text);
}

bool UpdateConfigData::TryFromJson(std::string_view text, UpdateConfigData& out) {
  return ManifestReader::ReadRecord(text, "UpdateConfigData", out);
}

std::string UpdateLiteConfigData::ToJson() const {
  // dump(2) ends without a newline, so the final one is added here.
  return ManifestReader::Write(*this).dump(2) + "\n";
}
std::string UpdateConfigData::ToJson() const { return ManifestReader::Write(*this).dump(2) + "\n"; }

}  // namespace QZ::Framework
