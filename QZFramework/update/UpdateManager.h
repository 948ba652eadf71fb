#pragma once
// UpdateManager: brings the device's content up to the newest version on the update server before
// the game starts. Static state, main thread only; one status check and one update at a time.
//
// Order of use: Initialize -> (updateUrl and the trust settings set, e.g. by ApplyPreConfig) ->
// CheckUpdateStatus -> on NeedUpdate, UpdateAsync -> finished.
//
// Server layout under <updateUrl>/<platform>/: "VersionLiteConfig.json", "VersionNewConfig.json",
// its detached signature "VersionNewConfig.json.sig", and the packages ("1.0.3.zip",
// "1.0.0 - 1.0.2.zip"). Device layout: the hot-update folder <writable data folder>/<installVersion>
// with "Version.txt", "Manifest.json" and "AssetBundle/" (PackageInstaller.h tells the rest).
//
// Threads: everything above runs on the main thread; unpacking and the commit's file moves run as
// jobs on the engine's worker (PackageInstaller inflates on a few short-lived threads of its own),
// and the download routine polls them once per frame, so frames go on during a large update.
//
// Trust: the full manifest decides what gets downloaded, and downloaded scripts run, so it must carry
// a valid Ed25519 signature by the key whose public half is hotUpdatePublicKey, and every package
// must match the size and SHA-256 the manifest lists for it. allowUnsignedHotUpdate (off by
// default) skips both checks (a development server).
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QZFramework/update/PackageInstaller.h"
#include "QZFramework/update/UpdateConfigData.h"
#include "QZFramework/update/Version.h"
#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/net/WebRequest.h"

namespace QZ::Framework {

struct PreConfig;

enum class UpdateStatus : int32_t { InstallVersionToLow = 0, NeedUpdate = 1, NoNeedUpdate = 2 };

// What the last status check reported, and why: `cause` is one line for the log ("安装版本1.0.0低于
// 可热更新的最低版本1.0.1，需要安装新版本", "获取VersionLiteConfig.json失败: ..."); `failed` is true
// when the check did not get a usable, trusted answer (the status is then NoNeedUpdate).
struct UpdateCheckOutcome {
  UpdateStatus status = UpdateStatus::NoNeedUpdate;
  std::string cause;
  bool failed = false;
};

// A hot-update folder that is there but cannot be read (a file in its place, no permission, a link
// loop, or the same of its "Version.txt", "Manifest.json" or "AssetBundle/").
struct UpdateFolderFault {
  std::string folder;
  std::string reason;  // "Permission denied", "AssetBundle: 不是文件夹"
};

class UpdateManager {
 public:
  // ---------------------------------------------------------------------------------------------
  // Configuration
  // - updateUrl: base URL of the update server (the pre-configuration's "HotUpdateUrl").
  // - hotUpdatePublicKey: PEM text of the public key that signs "VersionNewConfig.json"
  //   ("HotUpdatePublicKey"). Empty: no manifest is trusted unless allowUnsignedHotUpdate.
  // - allowUnsignedHotUpdate ("AllowUnsignedHotUpdate"): accept a manifest without a valid signature
  //   and packages without a listed digest. For development servers only.
  // - hotUpdateCACertificates ("HotUpdateCACertificates"): PEM text of CA certificates the update's
  //   HTTPS requests trust beside the system's store (a private CA). Empty: the store alone.
  // - lowSpeedAbortSeconds: a request of the update that moves less than 1 byte a second for this
  //   long ends as failed (and is tried again, see kDownloadAttempts); 30 by default.
  // - ApplyPreConfig: sets the four keys from the pre-configuration, read by PreConfig::Read (its type
  //   rules: a numeric "HotUpdateUrl" is taken as its text); a missing key leaves its setting as it
  //   is. The text form is false with one error naming the bad key when PreConfig::Read refuses the
  //   text; nothing changes then.
  // ---------------------------------------------------------------------------------------------
  static std::string& updateUrl;
  static std::string& versionConfigLiteFileName;
  static std::string& versionConfigFileName;
  static std::string& versionFileName;
  static constexpr std::string_view SIGNATURE_FILE_SUFFIX = ".sig";
  static std::string& hotUpdatePublicKey;
  static bool& allowUnsignedHotUpdate;
  static UnpackLimits& unpackLimits;
  static std::string& hotUpdateCACertificates;
  static double& lowSpeedAbortSeconds;
  static bool ApplyPreConfig(std::string_view preConfigJson);
  static void ApplyPreConfig(const PreConfig& config);

  // A package is tried this often (download, checks, unpacking) before the update gives up, and a
  // manifest or signature fetch whose connection failed (refused, dropped, stalled) this often.
  static constexpr int kDownloadAttempts = 3;
  // Manifests and signatures are small; a larger answer is not one of them.
  static constexpr uint64_t kMaxManifestBytes = 4ull << 20;

  // ---------------------------------------------------------------------------------------------
  // State
  // - Initialize: the installed application's version; it names the hot-update folder. It also
  //   finishes or clears what an interrupted update left there (PackageInstaller::Recover), so the
  //   folder holds one whole version before anything reads it.
  // - installVersion / assetVersion: the texts, "" while unset. assetVersion is the content on the
  //   device, read by CheckUpdateStatus ("Version.txt", else the installed version).
  // - updateFullPath: <writable data folder>/<installVersion>, "" while either is unset, and ""
  //   when Initialize found that folder unreadable (updateFolderFault): then nothing of it is used,
  //   the resource manager finds the installed (packaged) content alone, and CheckUpdateStatus
  //   reports NoNeedUpdate with the fault as its cause. Otherwise the resource manager resolves
  //   content files there first.
  // - updateFolderFault: set by Initialize when the folder is there but cannot be read; the boot
  //   logs it. A folder that does not exist yet is no fault.
  // - platformName: the folder of this platform on the server ("Android" on Android phones,
  //   "LinuxPlayer" on this desktop build).
  // - replacedFiles: the files (relative to updateFullPath, "AssetBundle/ui.ab", "Manifest.json")
  //   the last finished update put in place over an earlier copy, in the update folder or in the
  //   packaged data folder; containers opened from those before the update still read the old bytes.
  // ---------------------------------------------------------------------------------------------
  static void Initialize(std::string_view installVersion);
  static std::string installVersion() { return _installVersion.text(); }
  static std::string assetVersion() { return _assetVersion.text(); }
  static std::string updateFullPath();
  static const std::optional<UpdateFolderFault>& updateFolderFault() { return _updateFolderFault; }
  // Sets updateFolderFault for the hot-update folder with `reason` (after Initialize, before the
  // status check): the boot refuses a folder that holds another game's content. No folder: nothing.
  static void RejectUpdateFolder(std::string reason);
  static std::string_view platformName();
  static const std::vector<std::string>& replacedFiles() { return _replacedFiles; }
  static int32_t packageCount() { return _packageCount; }
  static bool isUpdating() { return _updating; }
  // The last status check's outcome (the empty outcome before the first).
  static const UpdateCheckOutcome& lastCheck() { return _lastCheck; }

  // URL of a file in this platform's server folder; the file name is percent-encoded (a batch's
  // "1.0.0 - 1.0.2.zip" becomes "1.0.0%20-%201.0.2.zip").
  static std::string GetServerFileUrl(std::string_view fileName);
  // RFC 3986 escaping of one path segment: letters, digits and - . _ ~ stay, every other byte %XX.
  static std::string EscapePathSegment(std::string_view text);

  // ---------------------------------------------------------------------------------------------
  // CheckUpdateStatus: reports exactly one status to finishedProcess, on the main thread, in a later
  // frame; lastCheck() then says why. NoNeedUpdate (with an error logged) when a manifest cannot
  // be fetched (a failed connection is tried kDownloadAttempts times, one warning per retry), is not a manifest
  // of the right shape (an HTML page answered with 200), carries an unusable version text, or the
  // full manifest's signature does not verify. InstallVersionToLow when the installed version is
  // older than allowedUpdateLowestVersion. NeedUpdate once the verified full manifest shows newer
  // content. A null callback logs "参数错误"; a check while another runs reports NoNeedUpdate.
  //
  // UpdateAsync: plans the package chain (UpdatePlan.h), downloads, checks and stages each package,
  // then commits them all at once and writes "Version.txt". progressProcess (may be empty) gets the
  // overall fraction every frame while packages download. finishedProcess(true) once the content is
  // the latest version; finishedProcess(false) when there was no NeedUpdate before it (called at
  // once), another update runs, the plan cannot reach the latest version, or a package failed
  // kDownloadAttempts times (non-2xx, short body, size or digest mismatch, an archive that does not
  // open, a refused entry, a bad CRC, a failed write), or the staged content is broken (a
  // "Manifest.json" that does not read, a container it lists that does not open:
  // PackageInstaller::CheckStaged). After false the device's content and
  // "Version.txt" are as before, and the next start plans again. A null finishedProcess logs
  // "参数错误" and does nothing.
  // ---------------------------------------------------------------------------------------------
  static void CheckUpdateStatus(std::function<void(UpdateStatus)> finishedProcess);
  static void UpdateAsync(std::function<void(bool)> finishedProcess,
                          std::function<void(float)> progressProcess = {});

 private:
  static engine::Routine _CheckUpdateStatusRoutine(
      std::function<void(UpdateStatus)> finishedProcess);
  static engine::Routine _DownloadRoutine();
  static void _Finish(bool success);
  static std::string _ManifestUrl(std::string_view fileName);
  static std::string _ReadLocalVersion();

  static Version& _installVersion;
  static Version& _assetVersion;
  static UpdateConfigData& _updateConfig;
  static bool& _needUpdate;
  static bool& _checking;
  static bool& _updating;
  static std::deque<std::string>& _updateQueue;
  static int32_t& _packageCount;
  static std::function<void(bool)>& _updateFinishedProcess;
  static std::function<void(float)>& _progressProcess;
  static std::vector<std::string>& _replacedFiles;
  static UpdateCheckOutcome& _lastCheck;
  static std::optional<UpdateFolderFault>& _updateFolderFault;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    std::string updateUrl;
    std::string versionConfigLiteFileName = "VersionLiteConfig.json";
    std::string versionConfigFileName = "VersionNewConfig.json";
    std::string versionFileName = "Version.txt";
    std::string hotUpdatePublicKey;
    bool allowUnsignedHotUpdate = false;
    UnpackLimits unpackLimits;
    std::string hotUpdateCACertificates;
    double lowSpeedAbortSeconds = engine::WebRequest::kDefaultLowSpeedSeconds;
    Version _installVersion;
    Version _assetVersion;
    UpdateConfigData _updateConfig;
    bool _needUpdate = false;
    bool _checking = false;
    bool _updating = false;
    std::deque<std::string> _updateQueue;
    int32_t _packageCount = 0;
    std::function<void(bool)> _updateFinishedProcess;
    std::function<void(float)> _progressProcess;
    std::vector<std::string> _replacedFiles;
    UpdateCheckOutcome _lastCheck;
    std::optional<UpdateFolderFault> _updateFolderFault;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
