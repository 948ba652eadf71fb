// Fuzzes the manifest readers and Version parsing with the same bytes: no input may crash, hang or
// trip a sanitizer, and whatever is read must keep the invariants checked below (a broken one
// aborts, which the fuzzer reports like a crash).
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "QZFramework/update/UpdateConfigData.h"
#include "QZFramework/update/Version.h"
#include "QZFramework/update/VersionConfigData.h"
#include "engine/core/Log.h"

using namespace QZ::Framework;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// At most this many versions are compared pairwise, so one input stays cheap.
constexpr std::size_t kMaxCompared = 16;

void CheckVersion(std::string_view text, std::vector<Version>& seen) {
  const Version v(text);
  const bool valid = !text.empty() && Version::CheckFormatValid(text);
  Require(valid == (v.subVersionCount() > 0));
  if (!valid) {
    Require(v.text().empty());
    return;
  }
  Require(v.text() == text);
  std::size_t dots = 0;
  for (char c : text) dots += c == '.';
  Require(static_cast<std::size_t>(v.subVersionCount()) == dots + 1);
  Require((v <=> v) == 0 && v == Version(v));

  // IncreaseVersion(0) normalises the text without changing the value; the text reads back equal.
  Version normal(v);
  normal.IncreaseVersion(0, 0);
  Require(normal == v && Version(normal.text()) == v);
  // A step up is greater, or refused at the top of the range.
  Version up(v);
  up.IncreaseVersion(1, v.subVersionCount() - 1);
  Require(up > v || up.text() == v.text());
  up.IncreaseVersion(std::numeric_limits<int32_t>::max(), 0);
  up.IncreaseVersion(std::numeric_limits<int32_t>::min(), 0);

  if (seen.size() < kMaxCompared) seen.push_back(v);
}

void CheckOrder(const std::vector<Version>& versions) {
  for (const auto& a : versions) {
    for (const auto& b : versions) {
      const auto ab = a <=> b;
      Require((b <=> a) == (0 <=> ab));
      Require((a == b) == (ab == 0) && (a < b) == (ab < 0) && (a >= b) == (ab >= 0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Debug::SetConsoleOutput(false);  // a million "清单格式错误" lines would be the whole cost
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<Version> versions;

  UpdateLiteConfigData lite;
  if (!UpdateLiteConfigData::TryFromJson(text, lite)) Require(lite == UpdateLiteConfigData{});
  CheckVersion(lite.latestVersion, versions);
  CheckVersion(lite.allowedUpdateLowestVersion, versions);

  UpdateConfigData full;
  if (!UpdateConfigData::TryFromJson(text, full)) Require(full == UpdateConfigData{});
  CheckVersion(full.latestVersion, versions);
  for (const auto& entry : full.versionHistoryList) CheckVersion(entry, versions);
  for (const auto& batch : full.batchPackageDataList) {
    Require(batch.GetZipFileName() == batch.beginVersion + " - " + batch.endVersion + ".zip");
    CheckVersion(batch.endVersion, versions);
  }

  VersionConfigData manifest;
  if (!VersionConfigData::TryFromJson(text, manifest)) Require(manifest == VersionConfigData{});
  CheckVersion(manifest.version, versions);

  VersionFileData file;
  if (!VersionFileData::TryFromJson(text, file)) Require(file == VersionFileData{});

  // The raw bytes as a version text, and each line of them, so short version inputs get explored too.
  CheckVersion(text, versions);
  for (std::size_t start = 0; start < text.size();) {
    const auto end = std::min(text.find('\n', start), text.size());
    CheckVersion(text.substr(start, end - start), versions);
    start = end + 1;
  }
  CheckOrder(versions);
  return 0;
}
