#pragma once
// The update server's manifests: "VersionLiteConfig.json" (UpdateLiteConfigData) and
// "VersionNewConfig.json" (UpdateConfigData, with its batch packages). Version members hold the
// texts as written; compare them through Version.
//
// Reading, the same for every manifest record (here and in VersionConfigData.h):
// - FromJson(text) returns the record; TryFromJson(text, out) also says whether the text was a
//   record of the right shape (out is the empty record when it returns false).
// - Only the members declared below are read; other keys are ignored. A missing or null member
//   stays empty, and so does a null list element or map value.
// - A string member takes a JSON string or a number; a number reads as its shortest decimal text,
//   so an unquoted 1.10 reads as "1.1" (versions belong in quotes).
// - A leading UTF-8 byte-order mark is skipped.
// - Text that is not JSON (invalid UTF-8 among it), nests deeper than 64 levels, is not an object,
//   or holds a member of another kind logs "清单格式错误(<record>): <where and what>" and yields
//   the empty record. Nothing throws for bad input.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace QZ::Framework {

struct UpdateLiteConfigData {
  std::string latestVersion;               // newest content version on the server
  std::string allowedUpdateLowestVersion;  // oldest installed application that may still update

  static UpdateLiteConfigData FromJson(std::string_view text);
  static bool TryFromJson(std::string_view text, UpdateLiteConfigData& out);
  // The record as the file writes it: its keys in field-table order, two-space indent, final newline.
  std::string ToJson() const;
  bool operator==(const UpdateLiteConfigData&) const = default;
};

// A package that takes the content from beginVersion straight to endVersion.
struct BatchPackageData {
  std::string beginVersion;  // matched against the device's version text as text, not as a version
  std::string endVersion;

  // beginVersion + " - " + endVersion + ".zip": the batch 1.0.3 to 1.0.9 is "1.0.3 - 1.0.9.zip".
  std::string GetZipFileName() const;

  static BatchPackageData FromJson(std::string_view text);
  static bool TryFromJson(std::string_view text, BatchPackageData& out);
  bool operator==(const BatchPackageData&) const = default;
};

// What the server publishes about one package file, so a download can be checked before it is
// unpacked (written by qzpack update; readers that predate it ignore the key).
struct PackageFileData {
  std::string sha256;  // lower-case hex SHA-256 of the zip file
  int64_t size = 0;    // bytes of the zip file

  static PackageFileData FromJson(std::string_view text);
  static bool TryFromJson(std::string_view text, PackageFileData& out);
  bool operator==(const PackageFileData&) const = default;
};

struct UpdateConfigData {
  std::string latestVersion;
  std::vector<std::string> versionHistoryList;  // every published content version, oldest first
  std::vector<BatchPackageData> batchPackageDataList;
  // Package file name ("1.0.3.zip", "1.0.0 - 1.0.2.zip") -> its size and digest.
  std::map<std::string, PackageFileData, std::less<>> packageFileDictionary = {};

  static UpdateConfigData FromJson(std::string_view text);
  static bool TryFromJson(std::string_view text, UpdateConfigData& out);
  // The record as the file writes it: its keys in field-table order, two-space indent, final newline.
  std::string ToJson() const;
  bool operator==(const UpdateConfigData&) const = default;
};

}  // namespace QZ::Framework
