/*
 * Ties manifest records to compile-time tuples that pair a JSON key with a pointer to the member
 * it fills. ManifestReader walks a tuple with std::apply, and the member's type picks the
 * ReadValue or WriteValue overload, so a record nested in another goes through its own table. Code
 * that reads or writes a record has to see its table before the first such use, because the
 * ManifestRecord concept accepts a type only once its members tuple is visible.
 */
#pragma once
// The field tables of the manifest records: each record's JSON keys and members, in the order they
// are written. ManifestReader reads and writes through these and nothing else, so a key is spelled
// once for both directions.
#include "QZFramework/update/ManifestReader.h"
#include "QZFramework/update/UpdateConfigData.h"
#include "QZFramework/update/VersionConfigData.h"

namespace QZ::Framework {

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
  // A key missing from the JSON leaves its member as R{} made it, while one value of the wrong
  // kind rejects the whole record.
  static constexpr auto members = std::tuple{
      ManifestField{"latestVersion", &R::latestVersion},
      ManifestField{"versionHistoryList", &R::versionHistoryList},
      ManifestField{"batchPackageDataList", &R::batchPackageDataList},
      ManifestField{"packageFileDictionary", &R::packageFileDictionary},
  };
};

template <>
struct ManifestFields<AssetBundleData> {
  using R = AssetBundleData;
  static constexpr auto members = std::tuple{
      ManifestField{"name", &R::name},
      ManifestField{"hash", &R::hash},
  };
};

template <>
struct ManifestFields<VersionConfigData> {
  using R = VersionConfigData;
  // A key of the JSON object that is not listed here is dropped on reading, so it is gone when the
  // record is written back.
  static constexpr auto members = std::tuple{
      ManifestField{"version", &R::version},
      ManifestField{"id", &R::id},
      ManifestField{"assetBundleDictionary", &R::assetBundleDictionary},
      ManifestField{"packageDependenceDictionary", &R::packageDependenceDictionary},
      ManifestField{"resourceDependenceDictionary", &R::resourceDependenceDictionary},
      ManifestField{"fileListPackageDictionary", &R::fileListPackageDictionary},
  };
};

template <>
struct ManifestFields<VersionFileData> {
  using R = VersionFileData;
  static constexpr auto members = std::tuple{
      ManifestField{"hash", &R::hash},
      ManifestField{"metaHash", &R::metaHash},
      ManifestField{"size", &R::size},
  };
};

}  // namespace QZ::Framework
