/*
 * Maps each manifest record's JSON keys to struct members and forwards parsing to the shared
 * reader. Every ManifestFields specialization is a compile-time table of key and member pointer,
 * and the FromJson and TryFromJson pairs contain no parsing of their own.
 */
#include "QZFramework/update/UpdateConfigData.h"

#include "QZFramework/update/ManifestReader.h"

namespace QZ::Framework {

// The specializations stand above the FromJson and TryFromJson bodies because C++ requires an
// explicit specialization to be declared before a use that would instantiate the primary template.
template <>
struct ManifestFields<UpdateLiteConfigData> {
  using R = UpdateLiteConfigData;
  static constexpr auto members = std::tuple{
      ManifestField{"latestVersion", &R::latestVersion},
      ManifestField{"allowedUpdateLowestVersion", &R::allowedUpdateLowestVersion},
  };
};

template <>
struct ManifestFields<BatchPackageData> {
  using R = BatchPackageData;
  static constexpr auto members = std::tuple{
      ManifestField{"beginVersion", &R::beginVersion},
      ManifestField{"endVersion", &R::endVersion},
  };
};

template <>
struct ManifestFields<PackageFileData> {
  using R = PackageFileData;
  static constexpr auto members = std::tuple{
      ManifestField{"sha256", &R::sha256},
      ManifestField{"size", &R::size},
  };
};

template <>
struct ManifestFields<UpdateConfigData> {
  using R = UpdateConfigData;
  // The last two entries hold records themselves, so reading this one also relies on the tables
  // for BatchPackageData and PackageFileData above.
  static constexpr auto members = std::tuple{
      ManifestField{"latestVersion", &R::latestVersion},
      ManifestField{"versionHistoryList", &R::versionHistoryList},
      ManifestField{"batchPackageDataList", &R::batchPackageDataList},
      ManifestField{"packageFileDictionary", &R::packageFileDictionary},
  };
};

// The spaces around the dash are part of the name, so a changed separator would no longer match
// the keys of packageFileDictionary.
std::string BatchPackageData::GetZipFileName() const { return beginVersion + " - " + endVersion + ".zip"; }

UpdateLiteConfigData UpdateLiteConfigData::FromJson(std::string_view text) { return ReadRecordOrEmpty<UpdateLiteConfigData>(text); }

bool UpdateLiteConfigData::TryFromJson(std::string_view text, UpdateLiteConfigData& out) {
  // The quoted name is the record label that appears in the log message for malformed text.
  return ManifestReader::ReadRecord(text, "UpdateLiteConfigData", out);
}

BatchPackageData BatchPackageData::FromJson(std::string_view text) { return ReadRecordOrEmpty<BatchPackageData>(text); }

bool BatchPackageData::TryFromJson(std::string_view text, BatchPackageData& out) {
  return ManifestReader::ReadRecord(text, "BatchPackageData", out);
}

PackageFileData PackageFileData::FromJson(std::string_view text) { return ReadRecordOrEmpty<PackageFileData>(text); }

bool PackageFileData::TryFromJson(std::string_view text, PackageFileData& out) {
  return ManifestReader::ReadRecord(text, "PackageFileData", out);
}

UpdateConfigData UpdateConfigData::FromJson(std::string_view text) { return ReadRecordOrEmpty<UpdateConfigData>(text); }

bool UpdateConfigData::TryFromJson(std::string_view text, UpdateConfigData& out) {
  return ManifestReader::ReadRecord(text, "UpdateConfigData", out);
}

}  // namespace QZ::Framework
