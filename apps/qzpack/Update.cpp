/*
 * Publishes the difference between two builds into one platform's folder on the update server.
 * Update calls Run and turns a thrown exception into a line on stderr and status 1. Run checks the
 * arguments and the server's history, gathers changed files in an Entries, which can also absorb
 * earlier step packages to form batches, and writes last. Zips, manifest texts and the signature
 * are ready in memory before the first published file is replaced, so a bad key, version or batch
 * argument stops the run early.
 */
#include "Update.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "QZFramework/update/ManifestFields.h"
#include "QZFramework/update/PackageInstaller.h"
#include "QZFramework/update/UpdateConfigData.h"
#include "QZFramework/update/UpdateManager.h"
#include "QZFramework/update/UpdatePlan.h"
#include "QZFramework/update/Version.h"
#include "QZUtility/crypto/Sha256.h"
#include "QZUtility/crypto/Signature.h"
#include "apps/qzpack/pack/Folders.h"
#include "engine/assets/ContentJson.h"
#include "engine/assets/SafePath.h"
#include "engine/assets/ZipArchive.h"
#include "engine/assets/ZipWriter.h"
#include "engine/core/AtomicFile.h"

namespace qzpack {

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;
using QZ::Framework::Version;

namespace {

// Thrown by the helpers and by Run to abandon the update; its text is what the user sees after
// "qzpack: ", so it has to name the file or option at fault.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The client's names: the tool must publish exactly what the installer and the manager look for.
constexpr std::string_view kManifest = QZ::Framework::PackageInstaller::MANIFEST_FILE_NAME;
// Holds the history, the batch list and the package digests, and is the text that the signature
// covers.
constexpr std::string_view kFullConfig = "VersionNewConfig.json";
constexpr std::string_view kLiteConfig = "VersionLiteConfig.json";

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw Failure("cannot read " + p.string());
  // The default-constructed second iterator means end of stream, so an empty file gives an empty
  // vector rather than an error.
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string ReadText(const fs::path& p) {
  const auto bytes = ReadBytes(p);
  return {bytes.begin(), bytes.end()};
}

// The ordered type keeps keys in file order, so a manifest that is read, extended and dumped again
// does not get reshuffled. Text that does not parse and a valid non-object such as an array end in
// the same Failure.
OrderedJson ReadJson(const fs::path& p) {
  engine::JsonFault fault = engine::JsonFault::None;
  std::string reason;
  auto json =
      engine::ReadOrderedJson(ReadText(p), QZ::Framework::ManifestReader::kMaxDepth, fault, reason);
  if (!json || !json->is_object()) throw Failure(p.string() + " is not a JSON object");
  return std::move(*json);
}

// Written beside the target and renamed over it: a client polling the server sees the old file or
// the new one, never half of one.
void WriteAtomically(const fs::path& target, std::string_view bytes) {
  std::string error;
  if (!engine::AtomicFile::WriteAll(target.string(), bytes, error)) throw Failure(error);
}

std::string BuildVersion(const fs::path& build) {
  QZ::Framework::VersionConfigData manifest;
  if (!QZ::Framework::VersionConfigData::TryFromJson(ReadText(build / kManifest), manifest) ||
      manifest.version.empty()) {
    throw Failure((build / kManifest).string() + " has no \"version\"");
  }
  const std::string& version = manifest.version;
  // The version becomes part of package file names ("1.3.0" gives "1.3.0.zip"), so it is limited
  // to digits and dots before any path is made from it.
  if (!QZ::Framework::UpdatePlan::IsSafeVersionText(version)) {
    throw Failure("version \"" + version + "\" of " + build.string() +
                  " is not digits separated by dots");
  }
  return version;
}

// name -> bytes, in the order the names first appeared.
class Entries {
 public:
  // The last write wins, but the name keeps its first position: setting a, b, then a again leaves
  // two entries, a with the new bytes at 0 and b at 1.
  void Set(const std::string& name, std::vector<uint8_t> bytes) {
    if (auto it = index_.find(name); it != index_.end()) {
      entries_[it->second].second = std::move(bytes);
      return;
    }
    // The size is taken before the append, which makes it the index the new entry is about to get;
    // swapping these two lines would point one past it.
    index_.emplace(name, entries_.size());
    entries_.emplace_back(name, std::move(bytes));
  }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  // Container files first, the content manifest last (the client moves them in that order too).
  std::string Zip() const {
    engine::ZipWriter writer;
    // Points into entries_, which this const method does not change, so it stays valid until the
    // manifest is added after the loop.
    const std::pair<std::string, std::vector<uint8_t>>* manifest = nullptr;
    for (const auto& entry : entries_) {
      if (entry.first == kManifest) manifest = &entry;
      else writer.Add(entry.first, entry.second);
    }
    if (manifest) writer.Add(manifest->first, manifest->second);
    // ZipWriter is given a path here, so the archive goes through a temporary file and is read
    // back. The process id keeps concurrent runs apart; within one run the name is reused, as each
    // call removes the file before returning.
    const fs::path temporary =
        fs::temp_directory_path() / ("qzpack-update-" + std::to_string(::getpid()) + ".zip");
    std::string error;
    if (!writer.Write(temporary.string(), error)) throw Failure(error);
    const auto bytes = ReadBytes(temporary);
    fs::remove(temporary);
    return {bytes.begin(), bytes.end()};
  }
  // Names present on both sides take the bytes of `other`, so the newer content has to be merged
  // last.
  void Merge(const Entries& other) {
    for (const auto& [name, bytes] : other.entries_) Set(name, bytes);
  }
  // Follows the same rule as Merge: call it from the oldest package to the newest, or an old file
  // would replace a newer one. An archive or entry that cannot be read abandons the update.
  void MergeZip(const fs::path& zip) {
    std::string error;
    const auto archive = engine::ZipArchive::Open(zip.string(), error);
    if (!archive) throw Failure(error);
    for (const auto& entry : archive->entries()) {
      auto bytes = archive->Read(entry, error);
      if (!bytes) throw Failure(zip.string() + ": " + error);
      Set(entry.name, std::move(*bytes));
    }
  }

 private:
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries_;
  // Maps a name to its position in entries_. Entries are never erased or reordered, which is what
  // keeps these positions valid.
  std::map<std::string, std::size_t> index_;
};

// Writes the record's keys (its field table, ManifestFields.h) into a server file's JSON; keys the
// tool does not know keep their place and value.
void Put(OrderedJson& document, const OrderedJson& written) {
  // A key already in the document gets its new value in place, and a key it lacks is appended at
  // the end.
  for (const auto& [key, value] : written.items()) document[key] = value;
}

// The server folder is written and the builds are read: neither may lie in the other, or the
// packages would land in a build (or a build be published as server files).
void CheckServerFolder(const UpdateOptions& o) {
  const fs::path server = ResolvedPath(o.serverFolder);
  for (const auto& [label, folder] : {std::pair{"OLD", &o.oldBuild}, {"NEW", &o.newBuild}}) {
    const fs::path build = ResolvedPath(*folder);
    const std::string names = "SERVERDIR '" + server.string() + "' ";
    if (server == build) throw Failure(names + "is " + label + " '" + build.string() + "'");
    if (IsWithin(server, build))
      throw Failure(names + "lies inside " + label + " '" + build.string() + "'");
    if (IsWithin(build, server))
      throw Failure(names + "holds " + label + " '" + build.string() + "'");
  }
}

int Run(const UpdateOptions& o) {
  const fs::path oldBuild(o.oldBuild), newBuild(o.newBuild);
  CheckServerFolder(o);
  const std::string oldVersion = BuildVersion(oldBuild);
  const std::string newVersion = BuildVersion(newBuild);
  // Strictly newer: publishing the same version twice is refused too.
  if (!(Version(oldVersion) < Version(newVersion))) {
    throw Failure("NEW's version " + newVersion + " is not newer than OLD's " + oldVersion);
  }
  // The platform is a single folder level directly below SERVERDIR, so separators of either kind
  // are refused even where the relative path itself would be acceptable.
  if (o.platform.empty() || o.platform.find_first_of("/\\") != std::string::npos ||
      !engine::IsSafeRelativePath(o.platform)) {
    throw Failure("--platform needs a plain folder name");
  }
  if (!o.lowestVersion.empty() && !QZ::Framework::UpdatePlan::IsSafeVersionText(o.lowestVersion)) {
    throw Failure("--lowest \"" + o.lowestVersion + "\" is not digits separated by dots");
  }
  std::string privateKey;
  // Read before the server folder is created, so a mistyped key path fails with nothing made.
  if (!o.keyPath.empty()) privateKey = ReadText(o.keyPath);

  const fs::path folder = fs::path(o.serverFolder) / o.platform;
  fs::create_directories(folder);
  OrderedJson full =
      fs::exists(folder / kFullConfig) ? ReadJson(folder / kFullConfig) : OrderedJson::object();
  QZ::Framework::UpdateConfigData published;
  // The same content is now held twice: `published` is the typed record edited below, while `full`
  // keeps the keys the record does not know. Put joins them again before writing.
  if (!QZ::Framework::UpdateConfigData::TryFromJson(full.dump(), published)) {
    throw Failure((folder / kFullConfig).string() + " is not an update manifest");
  }
  std::vector<std::string> history = published.versionHistoryList;
  // On a first publish the history starts with OLD, so devices running OLD have a place in the
  // chain.
  if (history.empty()) history.push_back(oldVersion);
  // Step packages form a chain, each built against the version before it. The comparison is on
  // text, so a history ending at "1.1" does not accept an OLD of "1.1.0".
  if (history.back() != oldVersion) {
    throw Failure("the server's history ends at " + history.back() + ", not at OLD's version " +
                  oldVersion);
  }

  // The step package: what NEW changed against OLD.
  Entries step;
  // Used just for the warnings at the end; a package carries added and changed files, not
  // deletions.
  std::vector<std::string> removed;
  constexpr std::string_view kBundles = QZ::Framework::PackageInstaller::ASSET_BUNDLE_FOLDER;
  const fs::path newBundles = newBuild / kBundles, oldBundles = oldBuild / kBundles;
  std::vector<fs::path> files;
  if (fs::is_directory(newBundles)) {
    for (const auto& entry : fs::recursive_directory_iterator(newBundles)) {
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), newBundles));
    }
  }
  // Directory iteration has no specified order; sorting gives the package the same entry order on
  // each run.
  std::sort(files.begin(), files.end());
  for (const fs::path& relative : files) {
    auto bytes = ReadBytes(newBundles / relative);
    const fs::path before = oldBundles / relative;
    // Compares contents rather than times, so a rebuilt but identical file stays out of the
    // package.
    if (fs::is_regular_file(before) && ReadBytes(before) == bytes) continue;
    // Entry names use forward slashes and are relative to the bundle folder, not to the build.
    step.Set(relative.generic_string(), std::move(bytes));
  }
  if (fs::is_directory(oldBundles)) {
    for (const auto& entry : fs::recursive_directory_iterator(oldBundles)) {
      const fs::path relative = fs::relative(entry.path(), oldBundles);
      if (entry.is_regular_file() && !fs::exists(newBundles / relative))
        removed.push_back(relative.generic_string());
    }
  }
  if (auto manifest = ReadBytes(newBuild / kManifest);
      manifest != ReadBytes(oldBuild / kManifest)) {
    step.Set(std::string(kManifest), std::move(manifest));
  }
  if (step.empty()) throw Failure("NEW holds nothing that differs from OLD");

  // Every package is built in memory before anything on the server changes.
  std::vector<std::pair<std::string, std::string>> packages;  // file name -> zip bytes
  packages.emplace_back(newVersion + ".zip", step.Zip());
  for (const std::string& from : o.batchFrom) {
    const auto at = std::find(history.begin(), history.end(), from);
    // OLD is refused because the step package already leads from OLD to NEW.
    if (at == history.end() || from == oldVersion) {
      throw Failure("--batch " + from + " is not an earlier version of the server's history");
    }
    Entries merged;
    // NEW is not in the history yet, so the loop covers the published steps after FROM and the new
    // step follows. With history 1.0.0, 1.1.0, 1.2.0, NEW 1.3.0 and FROM 1.0.0, it merges
    // 1.1.0.zip, then 1.2.0.zip, then the step. Those earlier zips must still be in the server
    // folder.
    for (auto it = at + 1; it != history.end(); ++it) merged.MergeZip(folder / (*it + ".zip"));
    merged.Merge(step);
    packages.emplace_back(QZ::Framework::BatchPackageData{from, newVersion}.GetZipFileName(),
                          merged.Zip());
    published.batchPackageDataList.push_back({from, newVersion});
  }

  // Must come after the batch loop, which would otherwise look for NEW's own zip on the server
  // before it is written.
  history.push_back(newVersion);
  published.latestVersion = newVersion;
  published.versionHistoryList = history;
  for (const auto& [name, bytes] : packages) {
    // Taken from the same bytes that are written below. Records of earlier packages stay, since
    // the dictionary was loaded from the server's manifest.
    published.packageFileDictionary[name] = {QZ::Framework::Sha256::HashHex(bytes),
                                             static_cast<int64_t>(bytes.size())};
  }
  Put(full, QZ::Framework::ManifestReader::Write(published));
  // This exact string is both signed and written; dumping the document again with other spacing
  // would no longer match the signature.
  const std::string fullText = full.dump(2) + "\n";
  std::string signature;
  if (!privateKey.empty()) {
    std::string error;
    const auto signed_ = QZ::Framework::Signature::Sign(privateKey, fullText, error);
    if (!signed_) throw Failure(o.keyPath + ": " + error);
    signature = *signed_;
  }
  OrderedJson lite =
      fs::exists(folder / kLiteConfig) ? ReadJson(folder / kLiteConfig) : OrderedJson::object();
  QZ::Framework::UpdateLiteConfigData liteRecord;
  QZ::Framework::UpdateLiteConfigData::TryFromJson(lite.dump(), liteRecord);
  liteRecord.latestVersion = newVersion;
  // An explicit --lowest wins, then the value already on the server, then the oldest version in
  // the history, which on a first publish is OLD.
  if (!o.lowestVersion.empty()) liteRecord.allowedUpdateLowestVersion = o.lowestVersion;
  else if (liteRecord.allowedUpdateLowestVersion.empty())
    liteRecord.allowedUpdateLowestVersion = history.front();
  Put(lite, QZ::Framework::ManifestReader::Write(liteRecord));

  // Packages, then the manifest and its signature, then the lite manifest that clients read first.
  for (const auto& [name, bytes] : packages) WriteAtomically(folder / name, bytes);
  const fs::path signaturePath =
      folder /
      (std::string(kFullConfig) + std::string(QZ::Framework::UpdateManager::SIGNATURE_FILE_SUFFIX));
  if (signature.empty()) {
    // A signature left from an earlier signed publish would not match the new text. Removing a
    // file that does not exist is not an error.
    fs::remove(signaturePath);
  } else {
    WriteAtomically(signaturePath, signature);
  }
  WriteAtomically(folder / kFullConfig, fullText);
  WriteAtomically(folder / kLiteConfig, lite.dump(2) + "\n");

  if (!o.quiet) {
    for (const auto& [name, bytes] : packages)
      std::printf("wrote %s (%zu bytes)\n", (folder / name).c_str(), bytes.size());
    // The count is of entries in the step package, so two changed bundles plus Manifest.json are
    // reported as 3.
    std::printf(
        "%s -> %s: %zu changed file(s)%s\n", oldVersion.c_str(), newVersion.c_str(), step.size(),
        signature.empty() ? ", UNSIGNED (clients accept it only with AllowUnsignedHotUpdate)"
                          : ", signed");
  }
  // Printed even with --quiet, and the status stays 0 because the update has been published by
  // now.
  for (const std::string& name : removed) {
    std::fprintf(
        stderr,
        "qzpack: warning: %s is gone from NEW; update packages cannot delete it from devices\n",
        name.c_str());
  }
  return 0;
}

}  // namespace

// Catching std::exception also covers filesystem and JSON library errors, so they end as a message
// and status 1 like a Failure.
int Update(const UpdateOptions& options) {
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qzpack: %s\n", e.what());
    return 1;
  }
}

}  // namespace qzpack
