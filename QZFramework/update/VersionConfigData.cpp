#include "QZFramework/update/VersionConfigData.h"

#include <map>

#include <nlohmann/json.hpp>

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

namespace {
// What the reader fills: the same members with sorted maps. The reader checks every shape and
// reports it under the record's name; the member order is taken from the text afterwards.
template <class T>
using SortedDictionary = std::map<std::string, T, std::less<>>;

struct VersionConfigShape {
  std::string version;
  SortedDictionary<AssetBundleData> assetBundleDictionary;
  SortedDictionary<std::vector<std::string>> packageDependenceDictionary;
  SortedDictionary<std::vector<std::string>> resourceDependenceDictionary;
  SortedDictionary<std::vector<std::string>> fileListPackageDictionary;
};
}  // namespace

template <>
struct ManifestFields<VersionConfigShape> {
  using R = VersionConfigShape;
  static constexpr auto members = std::tuple{
      ManifestField{"version", &R::version},
      ManifestField{"assetBundleDictionary", &R::assetBundleDictionary},
      ManifestField{"packageDependenceDictionary", &R::packageDependenceDictionary},
      ManifestField{"resourceDependenceDictionary", &R::resourceDependenceDictionary},
      ManifestField{"fileListPackageDictionary", &R::fileListPackageDictionary},
  };
};

namespace {
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Moves the members of `sorted` into `out` in the order the document lists them under `member`.
// Keys the document repeats keep their first place (and the value the reader kept).
template <class T>
void MoveInDocumentOrder(const nlohmann::ordered_json& document, std::string_view member,
                         SortedDictionary<T>& sorted, OrderedDictionary<T>& out) {
  const auto found = document.find(std::string(member));
  if (found != document.end() && found->is_object()) {
    for (auto it = found->begin(); it != found->end(); ++it) {
      const auto value = sorted.find(it.key());
      if (value == sorted.end()) continue;
      out.Add(value->first, std::move(value->second));
      sorted.erase(value);
    }
  }
  // Only reached if the two parses ever disagreed; nothing read is dropped.
  for (auto& [key, value] : sorted) out.Add(key, std::move(value));
}
}  // namespace

template <>
struct ManifestFields<VersionFileData> {
  using R = VersionFileData;
  static constexpr auto members = std::tuple{
      ManifestField{"hash", &R::hash},
      ManifestField{"metaHash", &R::metaHash},
      ManifestField{"size", &R::size},
  };
};

AssetBundleData AssetBundleData::FromJson(std::string_view text) { return ReadRecordOrEmpty<AssetBundleData>(text); }

bool AssetBundleData::TryFromJson(std::string_view text, AssetBundleData& out) {
  return ManifestReader::ReadRecord(text, "AssetBundleData", out);
}

VersionConfigData VersionConfigData::FromJson(std::string_view text) { return ReadRecordOrEmpty<VersionConfigData>(text); }

bool VersionConfigData::TryFromJson(std::string_view text, VersionConfigData& out) {
  out = VersionConfigData{};
  VersionConfigShape shape;
  if (!ManifestReader::ReadRecord(text, "VersionConfigData", shape)) return false;
  // The reader accepted the text, so it is valid JSON within the nesting limit.
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  nlohmann::ordered_json document;
  try {
    document = nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const nlohmann::ordered_json::exception&) {
    document = nlohmann::ordered_json::object();
  }
  VersionConfigData record;
  record.version = std::move(shape.version);
  MoveInDocumentOrder(document, "assetBundleDictionary", shape.assetBundleDictionary, record.assetBundleDictionary);
  MoveInDocumentOrder(document, "packageDependenceDictionary", shape.packageDependenceDictionary,
                      record.packageDependenceDictionary);
  MoveInDocumentOrder(document, "resourceDependenceDictionary", shape.resourceDependenceDictionary,
                      record.resourceDependenceDictionary);
  MoveInDocumentOrder(document, "fileListPackageDictionary", shape.fileListPackageDictionary,
                      record.fileListPackageDictionary);
  out = std::move(record);
  return true;
}

VersionFileData VersionFileData::FromJson(std::string_view text) { return ReadRecordOrEmpty<VersionFileData>(text); }

bool VersionFileData::TryFromJson(std::string_view text, VersionFileData& out) {
  return ManifestReader::ReadRecord(text, "VersionFileData", out);
}

}  // namespace QZ::Framework
