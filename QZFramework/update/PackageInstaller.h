#pragma once
// PackageInstaller: puts verified update packages into the hot-update folder without ever leaving
// that folder half-way between two versions.
//
// Folder layout below the hot-update folder (UpdateManager::updateFullPath):
//   AssetBundle/...        the unpacked content, read by the resource manager before the packaged copy
//   Manifest.json          the content manifest, when a package carried one
//   Version.txt            the content version; written last, through a temporary file and a rename
//   .update/download/      packages as they arrive
//   .update/staging/tree/  the unpacked files of every package of the running update, merged in order
//   .update/commit         present while staged files are being moved into place; holds the version
//
// An update is a transaction:
//   Begin -> (Verify, Stage) per package -> CheckStaged -> Commit.
// - CheckStaged refuses staged content that every later start would fail on: a staged
//   "Manifest.json" must read as a content manifest, and each container it lists that the packages
//   carry must open and read back with good CRCs. The caller abandons the transaction after false.
// - Nothing outside .update/ changes before Commit. Commit writes the commit marker, moves the staged
//   files into place (container files first, "Manifest.json" last), writes "Version.txt", then
//   removes the marker and .update/.
// - Recover runs at start-up (UpdateManager::Initialize): with a marker present it finishes the
//   moves and the version file (the update completes); otherwise it deletes what an interrupted
//   update left in .update/ (the old version stays). Either way the folder then holds one whole
//   version, however the previous process ended.
// - Rename replaces a file that is open elsewhere without disturbing the reader (it keeps the old
//   file), so containers opened before the commit stay readable; Commit reports every file it
//   replaced so their owners can reopen them.
//
// Archive entries (Unpack):
// - A name ending in "/" (or "\") is a folder; the rest follows the one safe-path rule
//   (engine/assets/SafePath.h): "\" is read as "/", and the name is refused when it is empty,
//   absolute ("/x"), has a drive letter or any ':' ("C:x"), an empty, "." or ".." component, a NUL
//   byte. An entry is refused too when it is a symbolic link or encrypted, or when two entries land on the same file or a file
//   where another needs a folder. One refused entry refuses the whole package.
// - A root entry named exactly "Manifest.json" goes to <update folder>/Manifest.json; every other
//   entry goes below AssetBundle/. A name ending in "/" only makes its folder.
// - Size caps, checked from the directory before anything is written and again while inflating: the
//   package's total unpacked size at most maxTotalBytes and below the free space of the staging
//   disk (less freeSpaceReserve); an entry at most max(compressed size * maxCompressionRatio,
//   ratioAllowanceBytes), and never more bytes than its declared size.
// - Success needs every entry's CRC good and every write done; otherwise the error says which entry
//   failed and nothing of the package stays in staging.
// - Entries inflate on up to `threads` short-lived threads (each with its own archive handle), all
//   joined before Unpack returns. Unpack may be called from any thread.
//
// Test-only fault injection: when the environment variable QZ_UPDATE_FAULT names a point
// ("after-download", "mid-unpack", "mid-commit", "before-version"), the process ends with
// _exit(kFaultExitCode) there, as a crash or a kill would end it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QZ::Framework {

struct UnpackLimits {
  uint64_t maxTotalBytes = 4ull << 30;
  double maxCompressionRatio = 200.0;
  uint64_t ratioAllowanceBytes = 1ull << 20;
  uint64_t freeSpaceReserve = 16ull << 20;
};

struct UnpackResult {
  bool ok = false;
  std::string error;
  std::vector<std::string> files;  // paths of the written files relative to the staging folder
  uint64_t bytes = 0;
};

class PackageInstaller {
 public:
  static constexpr std::string_view WORK_FOLDER = ".update";
  static constexpr std::string_view ASSET_BUNDLE_FOLDER = "AssetBundle";
  static constexpr std::string_view MANIFEST_FILE_NAME = "Manifest.json";
  static constexpr std::string_view VERSION_FILE_NAME = "Version.txt";
  static constexpr int kFaultExitCode = 86;

  // Where an entry goes, relative to the update folder ("AssetBundle/ui.ab", "Manifest.json"), or
  // nullopt with `why` set when the name is refused (see above). isFolder: the name ends in "/".
  static std::optional<std::string> TargetOf(std::string_view entryName, bool& isFolder,
                                             std::string& why);

  // Unpacks the archive at zipPath into stagingFolder (created; must not exist yet), mapping each
  // entry with TargetOf. threads 0 picks a count from the machine and the entry count.
  static UnpackResult Unpack(const std::string& zipPath, const std::string& stagingFolder,
                             const UnpackLimits& limits = {}, int threads = 0);

  // ---------------------------------------------------------------------------------------------
  // The update transaction over one update folder (see the top of this file). Methods return false
  // with error() set; after a false the caller abandons the transaction (the next Begin or Recover
  // clears it).
  // ---------------------------------------------------------------------------------------------
  explicit PackageInstaller(std::string updateFolder);

  // Clears .update/ and makes its folders.
  bool Begin();
  // Where the download of `fileName` is written.
  std::string DownloadPath(std::string_view fileName) const;
  // Size and SHA-256 (lower-case hex) of the downloaded file.
  bool Verify(const std::string& path, uint64_t expectedSize, std::string_view expectedSha256);
  // Unpacks a downloaded package and merges it into the staged tree (a later package's file wins);
  // the downloaded file is deleted either way.
  bool Stage(const std::string& packagePath, const UnpackLimits& limits = {});
  // The staged "Manifest.json" (when a package carried one) reads as a content manifest
  // (VersionConfigData) and every container it lists that is staged (AssetBundle/<name lower-cased>.ab)
  // opens as the engine opens containers, every entry read back with its CRC checked. A listed name
  // that is not a safe relative path fails too. Containers the packages did not carry are the
  // device's and are not read. False with error() naming the file and why.
  bool CheckStaged();
  // Moves everything staged into place and writes versionText as "Version.txt". `replaced` gets the
  // files (relative to the update folder) that existed there before and were replaced; `placed`
  // (when given) every file moved into place, in the order of the moves.
  bool Commit(std::string_view versionText, std::vector<std::string>& replaced,
              std::vector<std::string>* placed = nullptr);
  // Drops the transaction before its commit: .update/ goes, the content stays as it was.
  void Abandon();

  // Finishes a commit that was interrupted, or clears a transaction that never reached its commit.
  // Returns the version text of a finished commit, else nullopt.
  static std::optional<std::string> Recover(const std::string& updateFolder);

  const std::string& error() const { return _error; }
  const std::string& updateFolder() const { return _updateFolder; }

  // Exits the process when QZ_UPDATE_FAULT names `point` (test-only; a no-op otherwise).
  static void FaultPoint(std::string_view point);
  // Writes text to path through "<path>.tmp" and a rename (engine::AtomicFile, durable), so readers
  // see the old or the new file.
  static bool WriteFileAtomically(const std::string& path, std::string_view text,
                                  std::string& error);

 private:
  bool Fail(std::string error);
  static bool MoveStagedTree(const std::string& updateFolder, std::vector<std::string>* replaced,
                             std::vector<std::string>* placed, std::string& error);

  std::string _updateFolder;
  std::string _error;
  int _stagedPackages = 0;
};

}  // namespace QZ::Framework
