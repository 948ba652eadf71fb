#include "QZFramework/update/VersionConfigData.h"

#include "QZFramework/update/ManifestReader.h"

namespace QZ::Framework {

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
  static constexpr auto members = std::tuple{
      ManifestField{"version", &R::version},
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

AssetBundleData AssetBundleData::FromJson(std::string_view text) {
  AssetBundleData out;
  TryFromJson(text, out);
  return out;
}

bool AssetBundleData::TryFromJson(std::string_view text, AssetBundleData& out) {
  return ManifestReader::ReadRecord(text, "AssetBundleData", out);
}

VersionConfigData VersionConfigData::FromJson(std::string_view text) {
  VersionConfigData out;
  TryFromJson(text, out);
  return out;
}

bool VersionConfigData::TryFromJson(std::string_view text, VersionConfigData& out) {
  return ManifestReader::ReadRecord(text, "VersionConfigData", out);
}

VersionFileData VersionFileData::FromJson(std::string_view text) {
  VersionFileData out;
  TryFromJson(text, out);
  return out;
}

bool VersionFileData::TryFromJson(std::string_view text, VersionFileData& out) {
  return ManifestReader::ReadRecord(text, "VersionFileData", out);
}

}  // namespace QZ::Framework
