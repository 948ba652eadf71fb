/*
 * Drives a content update from start-up to commit, in coroutines polled per frame over shared
 * static state. Initialize picks and recovers the folder, CheckUpdateStatus weighs the local
 * version against the server's lite and then its full manifest, and UpdateAsync plans the packages
 * that _DownloadRoutine fetches, verifies, stages and commits. The calls need that order, because
 * an update is refused until a check has set _needUpdate and stored _updateConfig. _checking and
 * _updating keep runs from overlapping. File work goes to a worker through WorkerJob, whose jobs
 * use captured copies and shared objects instead of the static state.
 */
#include "QZFramework/update/UpdateManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "QZFramework/config/PreConfig.h"
#include "QZFramework/update/UpdatePlan.h"
#include "QZUtility/crypto/Signature.h"
#include "QZUtility/extend/UtilExtend.h"
#include "QZUtility/file/PathExtend.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Time.h"
#include "engine/core/Worker.h"
#include "engine/net/WebRequest.h"

namespace fs = std::filesystem;

namespace QZ::Framework {

// The static members below are references bound to the field of the same name in what s() returns,
// so a write through a member lands directly in that field. A new field of this kind needs its own
// binding line here.
std::string& UpdateManager::updateUrl = s().updateUrl;
std::string& UpdateManager::versionConfigLiteFileName = s().versionConfigLiteFileName;
std::string& UpdateManager::versionConfigFileName = s().versionConfigFileName;
std::string& UpdateManager::versionFileName = s().versionFileName;
std::string& UpdateManager::hotUpdatePublicKey = s().hotUpdatePublicKey;
bool& UpdateManager::allowUnsignedHotUpdate = s().allowUnsignedHotUpdate;
UnpackLimits& UpdateManager::unpackLimits = s().unpackLimits;
Version& UpdateManager::_installVersion = s()._installVersion;
Version& UpdateManager::_assetVersion = s()._assetVersion;
UpdateConfigData& UpdateManager::_updateConfig = s()._updateConfig;
bool& UpdateManager::_needUpdate = s()._needUpdate;
bool& UpdateManager::_checking = s()._checking;
bool& UpdateManager::_updating = s()._updating;
std::deque<std::string>& UpdateManager::_updateQueue = s()._updateQueue;
int32_t& UpdateManager::_packageCount = s()._packageCount;
std::function<void(bool)>& UpdateManager::_updateFinishedProcess = s()._updateFinishedProcess;
std::function<void(float)>& UpdateManager::_progressProcess = s()._progressProcess;
std::vector<std::string>& UpdateManager::_replacedFiles = s()._replacedFiles;
std::optional<UpdateFolderFault>& UpdateManager::_updateFolderFault = s()._updateFolderFault;
std::string& UpdateManager::hotUpdateCACertificates = s().hotUpdateCACertificates;
double& UpdateManager::lowSpeedAbortSeconds = s().lowSpeedAbortSeconds;
UpdateCheckOutcome& UpdateManager::_lastCheck = s()._lastCheck;
namespace {

// 100 ns ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kTicksAtUnixEpoch = 621355968000000000;

// The local time as 100 ns ticks since 1 January of year 1, which makes every manifest URL unique.
int64_t LocalTicks() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const int64_t sinceEpoch =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
          now.time_since_epoch())
          .count();
  // tm_gmtoff is in seconds and a tick is 100 ns, hence the factor: at UTC+8 the offset 28800 adds
  // 288000000000 ticks.
  return kTicksAtUnixEpoch + sinceEpoch + static_cast<int64_t>(local.tm_gmtoff) * 10000000;
}

// Every request of the update: the stall limit and the private CA of the configuration.
void Configure(engine::WebRequest& request) {
  request.SetLowSpeedAbort(engine::WebRequest::kDefaultLowSpeedBytesPerSecond,
                           UpdateManager::lowSpeedAbortSeconds);
  // Certificates that cannot be read are logged but do not stop the request; it still goes out
  // with the stall limit set.
  if (!UpdateManager::hotUpdateCACertificates.empty() &&
      !request.SetTrustedCertificates(UpdateManager::hotUpdateCACertificates)) {
    Common::LogError("热更新: HotUpdateCACertificates中的证书无法读取，只信任系统的证书");
  }
}

std::string DescribeFailure(const engine::WebRequest& request) {
  return request.url() + " (" + std::to_string(request.responseCode()) + ") " + request.error();
}

// One manifest (or signature) fetch. A transfer that failed on the connection (refused, dropped,
// stalled) is sent again, up to kDownloadAttempts in all, with one warning per failed attempt; an
// answer of the server (any status) is final.
class ManifestFetch {
 public:
  ManifestFetch(std::string fileName, std::function<std::string()> url)
      : _fileName(std::move(fileName)), _url(std::move(url)) {
    // The first attempt starts on construction, so the owner just polls until Poll returns false
    // and then reads request().
    _Send();
  }
  // True while the fetch goes on; polled once per frame.
  bool Poll() {
    if (!_request->isDone()) return true;
    // _attempt counts the sends so far, starting at 1. With a limit of 3, connection errors on
    // attempts 1 and 2 send again, and one on attempt 3 ends the fetch with that failed request
    // left for the caller to judge.
    if (_request->result() != engine::WebRequestResult::ConnectionError ||
        _attempt >= UpdateManager::kDownloadAttempts)
      return false;
    Common::LogWarning("热更新: 获取{0}第{1}/{2}次失败，重试: {3}", _fileName, _attempt,
                       UpdateManager::kDownloadAttempts, DescribeFailure(*_request));
    ++_attempt;
    _Send();
    return true;
  }
  const engine::WebRequest& request() const { return *_request; }

 private:
  void _Send() {
    // Replaces the previous request, so a reference taken from request() before a retry is no
    // longer valid. The URL is asked for anew on every send, which gives a retry its own time
    // stamp.
    _request = engine::WebRequest::Get(_url());
    // The size cap bounds the memory one answer can take, since manifests and signatures are held
    // in a buffer and not in a file.
    _request->DownloadToBuffer(UpdateManager::kMaxManifestBytes);
    Configure(*_request);
    _request->SendWebRequest();
  }

  std::string _fileName;
  std::function<std::string()> _url;
  std::unique_ptr<engine::WebRequest> _request;
  int _attempt = 1;
};

// The lite manifest's verdict: the outcome to report at once, or nullopt when the full manifest
// must decide (the lite one shows newer content that this installation may take).
std::optional<UpdateCheckOutcome> JudgeLiteManifest(const engine::WebRequest& lite,
                                                    const std::string& fileName,
                                                    const Version& installVersion,
                                                    const Version& assetVersion) {
  // The last member is true for a check that could not be carried out and false for a real
  // verdict, which lets a caller tell "up to date" from "could not find out" although both report
  // NoNeedUpdate.
  const auto failed = [](std::string cause) {
    return UpdateCheckOutcome{UpdateStatus::NoNeedUpdate, std::move(cause), true};
  };
  if (lite.result() != engine::WebRequestResult::Success) {
    Common::LogError("热更新: 获取{0}失败: {1}", fileName, DescribeFailure(lite));
    return failed("获取" + fileName + "失败: " + DescribeFailure(lite));
  }
  UpdateLiteConfigData config;
  if (!UpdateLiteConfigData::TryFromJson(lite.text(), config)) return failed(fileName + "格式错误");
  // Both texts are checked before a Version is built from them, so the comparisons below work on
  // well-formed versions.
  if (!UpdatePlan::IsSafeVersionText(config.latestVersion) ||
      !UpdatePlan::IsSafeVersionText(config.allowedUpdateLowestVersion)) {
    Common::LogError("热更新: {0}的版本号无效", fileName);
    return failed(fileName + "的版本号无效");
  }
  // This test comes before the content comparison, so an application that is too old is told to
  // reinstall even when its content is current. With a lowest version of 1.2.0, an installed 1.1.0
  // stops here, while 1.2.0 itself passes.
  if (installVersion < Version(config.allowedUpdateLowestVersion)) {
    return UpdateCheckOutcome{UpdateStatus::InstallVersionToLow,
                              "安装版本" + installVersion.text() + "低于可热更新的最低版本" +
                                  config.allowedUpdateLowestVersion + "，需要安装新版本",
                              false};
  }
  // Equal versions end here as well, and so does local content newer than the server's: the update
  // never goes backwards.
  if (!(assetVersion < Version(config.latestVersion))) {
    return UpdateCheckOutcome{
        UpdateStatus::NoNeedUpdate,
        "内容版本" + assetVersion.text() + "不低于服务器的最新版本" + config.latestVersion, false};
  }
  return std::nullopt;
}

// Holds references to the caller's strings, so it must not outlive the call it is built for.
struct ManifestTrust {
  const std::string& fileName;
  const std::string& publicKey;
  bool allowUnsigned = false;
};

// The full manifest once fetched, trusted and well formed; nullopt (with the reason logged and
// put in `cause`) otherwise. `signature` is the fetched signature, null when none was asked for
// (the manifest failed, unsigned manifests are allowed, or no key is configured).
std::optional<UpdateConfigData> VerifiedFullManifest(const engine::WebRequest& full,
                                                     const engine::WebRequest* signature,
                                                     const ManifestTrust& trust,
                                                     std::string& cause) {
  if (full.result() != engine::WebRequestResult::Success) {
    Common::LogError("热更新: 获取{0}失败: {1}", trust.fileName, DescribeFailure(full));
    cause = "获取" + trust.fileName + "失败: " + DescribeFailure(full);
    return std::nullopt;
  }
  // This switch skips the signature altogether, even when a key is configured. Without it, both a
  // key and a fetched signature are required.
  if (trust.allowUnsigned) {
    Common::LogWarning("热更新: 已允许未签名的更新，不校验{0}的签名", trust.fileName);
  } else if (trust.publicKey.empty() || !signature) {
    Common::LogError("热更新: 未配置公钥(HotUpdatePublicKey)，不接受更新");
    cause = "未配置公钥(HotUpdatePublicKey)";
    return std::nullopt;
  } else {
    std::string error;
    const bool fetched = signature->result() == engine::WebRequestResult::Success;
    if (!fetched) error = DescribeFailure(*signature);
    // The signature covers the manifest's text exactly as received, and it is checked before any
    // parsing. Verifying a re-serialized record instead would fail on a mere difference in spacing
    // or key order.
    if (!fetched || !Signature::Verify(trust.publicKey, full.text(), signature->text(), error)) {
      Common::LogError("热更新: {0}签名校验失败: {1}", trust.fileName, error);
      cause = trust.fileName + "签名校验失败: " + error;
      return std::nullopt;
    }
  }
  UpdateConfigData config;
  if (!UpdateConfigData::TryFromJson(full.text(), config)) {
    cause = trust.fileName + "格式错误";
    return std::nullopt;
  }
  if (!UpdatePlan::IsSafeVersionText(config.latestVersion)) {
    Common::LogError("热更新: {0}的版本号无效", trust.fileName);
    cause = trust.fileName + "的版本号无效";
    return std::nullopt;
  }
  return config;
}

// Work that touches many files (unpacking, the commit's flush) runs on the engine's worker so the
// frame goes on; the routine polls `done` once per frame.
struct WorkerJob {
  std::function<bool()> work;
  bool ok = false;
  std::string error;  // an exception the work let through
  // Publishes ok and error: the worker writes them before the release store, and finished() reads
  // with acquire. Neither may be read until finished() has returned true.
  std::atomic<bool> done{false};

  static std::shared_ptr<WorkerJob> Start(std::function<bool()> work) {
    auto job = std::make_shared<WorkerJob>();
    job->work = std::move(work);
    // The queued closure holds its own reference to the job, so the job outlives a routine that
    // goes away before the work ends.
    engine::Worker::instance().Enqueue([job] {
      try {
        job->ok = job->work();
      } catch (const std::exception& e) {
        job->error = e.what();
      }
      // Drops the captured objects before done is set, so the work no longer holds them once the
      // polling side sees the job as finished.
      job->work = nullptr;
      job->done.store(true, std::memory_order_release);
    });
    return job;
  }
  bool finished() const { return done.load(std::memory_order_acquire); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Configuration and state
// ---------------------------------------------------------------------------------------------
bool UpdateManager::ApplyPreConfig(std::string_view preConfigJson) {
  std::string error;
  // Settings that fail to read change nothing: the values in force before the call stay, as no
  // member is assigned until the whole text has been read.
  const std::optional<PreConfig> config = PreConfig::Read(preConfigJson, error);
  if (!config) {
    Common::LogError("预配置的热更新设置有误: {0}", error);
    return false;
  }
  ApplyPreConfig(*config);
  return true;
}

void UpdateManager::ApplyPreConfig(const PreConfig& config) {
  // A setting absent from the configuration keeps its present value, whereas one that is present
  // but empty overwrites it.
  if (config.hotUpdateUrl) updateUrl = *config.hotUpdateUrl;
  if (config.hotUpdatePublicKey) hotUpdatePublicKey = *config.hotUpdatePublicKey;
  if (config.allowUnsignedHotUpdate) allowUnsignedHotUpdate = *config.allowUnsignedHotUpdate;
  if (config.hotUpdateCACertificates) hotUpdateCACertificates = *config.hotUpdateCACertificates;
}

namespace {

// Why `path` (a folder when `folder`) is there but cannot be read; "" when it reads or is absent.
std::string ReadProblem(const std::string& path, bool folder) {
  struct stat info{};
  // Absence is normal, since a fresh installation has no update folder yet. Any other stat error,
  // such as a refused permission on a parent folder, counts as a problem.
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT ? std::string() : std::strerror(errno);
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
    return folder ? "不是文件夹" : "不是文件";
  if (folder) {
    DIR* listing = ::opendir(path.c_str());
    if (!listing) return std::strerror(errno);
    ::closedir(listing);
    // Listing a folder takes read permission, but reaching the files in it takes search permission
    // too, which opendir alone does not prove.
    if (::access(path.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
  } else {
    // O_NONBLOCK keeps open from hanging if the path has become a FIFO since the stat above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
  }
  return {};
}

// The first part of the hot-update folder that is there but unreadable, as "<what>: <why>".
std::string UpdateFolderProblem(const std::string& folder) {
  // The folder itself comes first and its reason carries no part name. When it does not exist, the
  // parts below are absent too, and the result is empty.
  if (std::string why = ReadProblem(folder, true); !why.empty()) return why;
  const std::pair<std::string_view, bool> parts[] = {{PackageInstaller::VERSION_FILE_NAME, false},
                                                     {PackageInstaller::MANIFEST_FILE_NAME, false},
                                                     {PackageInstaller::ASSET_BUNDLE_FOLDER, true}};
  for (const auto& [name, isFolder] : parts) {
    if (std::string why = ReadProblem((fs::path(folder) / name).string(), isFolder); !why.empty())
      return std::string(name) + ": " + why;
  }
  return {};
}

}  // namespace

void UpdateManager::Initialize(std::string_view installVersion) {
  _installVersion = installVersion.empty() ? Version() : Version(installVersion);
  // Clears the fault of an earlier call first, because updateFullPath returns an empty path for as
  // long as one is set.
  _updateFolderFault.reset();
  const std::string& writable = engine::Application::persistentDataPath();
  if (writable.empty() || _installVersion.text().empty()) return;
  // The folder is named after the installed version, so an application with another version text
  // starts with a different folder and does not pick up this one's content.
  const std::string folder = PathExtend::Combine(writable, _installVersion.text());
  // What cannot be read is not used at all: half of a version is worse than the installed one.
  if (std::string why = UpdateFolderProblem(folder); !why.empty()) {
    _updateFolderFault = UpdateFolderFault{folder, std::move(why)};
    return;
  }
  // Runs after the readability test, so an interrupted commit is not continued in a folder that is
  // about to be set aside. It must also come before content is read from the folder, which may
  // still be between two versions.
  PackageInstaller::Recover(folder);
}

void UpdateManager::RejectUpdateFolder(std::string reason) {
  const std::string folder = updateFullPath();
  // A second call keeps the first reason, because updateFullPath is already empty once a fault is
  // set.
  if (folder.empty()) return;
  _updateFolderFault = UpdateFolderFault{folder, std::move(reason)};
}

std::string UpdateManager::updateFullPath() {
  const std::string& writable = engine::Application::persistentDataPath();
  // An empty result means there is no usable update folder. Setting the fault is therefore enough
  // to make _ReadLocalVersion fall back to the installed version and UpdateAsync refuse to start.
  if (writable.empty() || _installVersion.text().empty() || _updateFolderFault) return {};
  return PathExtend::Combine(writable, _installVersion.text());
}

std::string_view UpdateManager::platformName() {
#if defined(__ANDROID__)
  return "Android";
#else
  return "LinuxPlayer";
#endif
}

std::string UpdateManager::EscapePathSegment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The cast matters for bytes from 0x80 up: as a negative char, the shift below would index
    // outside kHex.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      out.push_back(c);
    } else {
      // The package "1.0.0 - 1.0.2.zip" becomes "1.0.0%20-%201.0.2.zip": a space is 0x20, giving
      // the digits 2 and 0. A "/" is escaped as well, so the argument has to be a single segment.
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

std::string UpdateManager::GetServerFileUrl(std::string_view fileName) {
  return PathExtend::Combine(PathExtend::Combine(updateUrl, platformName()),
                             EscapePathSegment(fileName));
}

std::string UpdateManager::_ManifestUrl(std::string_view fileName) {
  // The query is added after escaping, or its "?" would become part of the file name. Package URLs
  // go without it.
  return GetServerFileUrl(fileName) + "?t=" + std::to_string(LocalTicks());
}

std::string UpdateManager::_ReadLocalVersion() {
  const std::string folder = updateFullPath();
  if (!folder.empty()) {
    // Commit writes the version under the fixed name "Version.txt", so versionFileName has to name
    // that same file for a finished update to be noticed.
    const fs::path file = fs::path(folder) / versionFileName;
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::string version = text.str();
      // The whole file is checked and returned as it stands, with nothing trimmed.
      if (Version::CheckFormatValid(version)) return version;
      Common::LogError("版本文件({0})内容无效，使用安装版本", file.string());
    }
  }
  return _installVersion.text();
}

// ---------------------------------------------------------------------------------------------
// Status check
// ---------------------------------------------------------------------------------------------
void UpdateManager::CheckUpdateStatus(std::function<void(UpdateStatus)> finishedProcess) {
  if (!finishedProcess) {
    Common::LogError("参数错误");
    return;
  }
  if (_checking || _updating) {
    // Still exactly one report, and in a later frame like every other answer.
    Common::LogError("热更新: 已有检查或更新在进行");
    // The callback is a parameter and not a capture, because a coroutine's parameters live in its
    // frame, while captures would be gone with the temporary lambda. The two flags are left alone,
    // as they belong to the run in progress.
    UtilExtend::Run([](std::function<void(UpdateStatus)> process) -> engine::Routine {
      _lastCheck = {UpdateStatus::NoNeedUpdate, "已有检查或更新在进行", true};
      process(UpdateStatus::NoNeedUpdate);
      co_return;
    }(std::move(finishedProcess)));
    return;
  }
  if (_updateFolderFault) {
    // Nothing could be installed there either; the boot has said why the folder is not used.
    UtilExtend::Run([](std::function<void(UpdateStatus)> process) -> engine::Routine {
      _lastCheck = {
          UpdateStatus::NoNeedUpdate,
          "热更新文件夹(" + _updateFolderFault->folder + ")无法读取: " + _updateFolderFault->reason,
          true};
      process(UpdateStatus::NoNeedUpdate);
      co_return;
    }(std::move(finishedProcess)));
    // With the folder out of use, the content in effect is the installed one.
    _assetVersion = _installVersion;
    return;
  }
  const std::string local = _ReadLocalVersion();
  _assetVersion = local.empty() ? Version() : Version(local);
  // Withdrawn before the first request, so UpdateAsync is refused while the check runs and cannot
  // start from an earlier check's manifest.
  _needUpdate = false;
  _checking = true;
  UtilExtend::Run(_CheckUpdateStatusRoutine(std::move(finishedProcess)));
}

engine::Routine UpdateManager::_CheckUpdateStatusRoutine(
    std::function<void(UpdateStatus)> finishedProcess) {
  const auto report = [&finishedProcess](UpdateCheckOutcome outcome) {
    // The state is settled before the callback runs, so the callback may itself call UpdateAsync
    // or start another check.
    _checking = false;
    _needUpdate = outcome.status == UpdateStatus::NeedUpdate;
    _lastCheck = std::move(outcome);
    finishedProcess(_lastCheck.status);
  };
  const auto url = [](const std::string& fileName) {
    // The returned function owns a copy of the name, since it is called again on each retry.
    return [fileName] { return _ManifestUrl(fileName); };
  };

  ManifestFetch lite(versionConfigLiteFileName, url(versionConfigLiteFileName));
  while (lite.Poll()) co_yield nullptr;
  if (auto verdict = JudgeLiteManifest(lite.request(), versionConfigLiteFileName, _installVersion,
                                       _assetVersion)) {
    report(std::move(*verdict));
    co_return;
  }

  ManifestFetch full(versionConfigFileName, url(versionConfigFileName));
  while (full.Poll()) co_yield nullptr;
  // Declared outside the block because VerifiedFullManifest reads the fetched signature after it.
  // It stays empty when the manifest failed, unsigned updates are allowed or there is no key,
  // which saves a request whose answer would not be used.
  std::optional<ManifestFetch> signature;
  if (full.request().result() == engine::WebRequestResult::Success && !allowUnsignedHotUpdate &&
      !hotUpdatePublicKey.empty()) {
    const std::string name = versionConfigFileName + std::string(SIGNATURE_FILE_SUFFIX);
    signature.emplace(name, url(name));
    while (signature->Poll()) co_yield nullptr;
  }
  std::string cause;
  std::optional<UpdateConfigData> config = VerifiedFullManifest(
      full.request(), signature ? &signature->request() : nullptr,
      {versionConfigFileName, hotUpdatePublicKey, allowUnsignedHotUpdate}, cause);
  if (!config) {
    report({UpdateStatus::NoNeedUpdate, std::move(cause), true});
    co_return;
  }
  // The signed manifest decides: an unsigned lite manifest may be older or newer than it.
  if (!(_assetVersion < Version(config->latestVersion))) {
    report(
        {UpdateStatus::NoNeedUpdate,
         "内容版本" + _assetVersion.text() + "不低于已签名清单的最新版本" + config->latestVersion,
         false});
    co_return;
  }
  // Copied first because the move on the next line takes the text away.
  const std::string latest = config->latestVersion;
  // Stored before the report, as the callback may call UpdateAsync at once and that plans from
  // this record.
  _updateConfig = std::move(*config);
  report({UpdateStatus::NeedUpdate, "有新版本" + latest, false});
}

// ---------------------------------------------------------------------------------------------
// Update
// ---------------------------------------------------------------------------------------------
void UpdateManager::UpdateAsync(std::function<void(bool)> finishedProcess,
                                std::function<void(float)> progressProcess) {
  if (!finishedProcess) {
    Common::LogError("参数错误");
    return;
  }
  if (_updating) {
    Common::LogError("热更新: 已有更新在进行");
    // Refusals call back before UpdateAsync returns, so a caller must be ready for the answer
    // inside its own call.
    finishedProcess(false);
    return;
  }
  if (!_needUpdate || updateFullPath().empty()) {
    Common::LogError("热更新: 没有需要的更新(先调用CheckUpdateStatus并得到NeedUpdate)");
    finishedProcess(false);
    return;
  }
  std::vector<std::string> plan;
  std::string error;
  _packageCount = 0;
  // A plan that cannot be built ends the call before the callbacks or the queue are stored, and
  // _needUpdate stays set.
  if (!UpdatePlan::Build(_assetVersion, _updateConfig, plan, error)) {
    Common::LogError("热更新: 无法更新到版本{0}: {1}", _updateConfig.latestVersion, error);
    finishedProcess(false);
    return;
  }
  _updateFinishedProcess = std::move(finishedProcess);
  _progressProcess = std::move(progressProcess);
  _updateQueue.assign(plan.begin(), plan.end());
  _packageCount = static_cast<int32_t>(_updateQueue.size());
  // Set before the routine starts, since _Finish clears it and a routine that fails early must not
  // be overtaken by this line.
  _updating = true;
  UtilExtend::Run(_DownloadRoutine());
}

void UpdateManager::_Finish(bool success) {
  _updating = false;
  _updateQueue.clear();
  // The callback is moved out and the members are cleared before it is called, so it may start a
  // new update without its new callbacks being wiped here.
  auto finished = std::move(_updateFinishedProcess);
  _updateFinishedProcess = nullptr;
  _progressProcess = nullptr;
  // A failed update leaves _needUpdate set, so UpdateAsync can be called again without another
  // check.
  if (success) _needUpdate = false;
  if (finished) finished(success);
}

engine::Routine UpdateManager::_DownloadRoutine() {
  // Shared with the worker jobs, which keep it alive while they run even if this routine is gone.
  const auto installer = std::make_shared<PackageInstaller>(updateFullPath());
  if (!installer->Begin()) {
    Common::LogError("热更新: {0}", installer->error());
    _Finish(false);
    co_return;
  }
  const auto progress = [](float p) {
    if (_progressProcess && _packageCount > 0) {
      // The queue no longer holds the current package, hence the + 1. With 4 packages, the first
      // half loaded (3 still queued, p = 0.5) gives 1 - 3.5 / 4 = 0.125, and the last one fully
      // loaded gives 1.
      _progressProcess(1.0f - (static_cast<float>(_updateQueue.size()) + 1.0f - p) /
                                  static_cast<float>(_packageCount));
    }
  };
  while (!_updateQueue.empty()) {
    const std::string fileName = _updateQueue.front();
    _updateQueue.pop_front();
    // Points into _updateConfig across many frames. That holds because CheckUpdateStatus refuses
    // to run while _updating is set, so the record is not replaced meanwhile.
    const PackageFileData* listed = nullptr;
    if (const auto it = _updateConfig.packageFileDictionary.find(fileName);
        it != _updateConfig.packageFileDictionary.end()) {
      listed = &it->second;
    }
    bool done = false;
    // One attempt spans download, verification and staging, and a failure in any of them fetches
    // the package again. Unlike a manifest fetch, this also repeats after an error status from the
    // server.
    for (int attempt = 1; attempt <= kDownloadAttempts && !done; ++attempt) {
      const std::string path = installer->DownloadPath(fileName);
      std::error_code ec;
      fs::remove(path, ec);
      const auto request = engine::WebRequest::Get(GetServerFileUrl(fileName));
      Configure(*request);
      // A listed size doubles as the download limit, so an oversized answer need not be taken in
      // full. Without one, the cap on unpacked bytes serves as the limit.
      request->DownloadToFile(path, listed && listed->size >= 0
                                        ? static_cast<uint64_t>(listed->size)
                                        : unpackLimits.maxTotalBytes);
      request->SendWebRequest();
      while (!request->isDone()) {
        progress(request->downloadProgress());
        co_yield nullptr;
      }
      progress(1.0f);
      std::string failure;
      if (request->result() != engine::WebRequestResult::Success) {
        // The tests go from cheap to costly, and the first failure decides. A listed package is
        // checked against its digest even when unsigned updates are allowed; an unlisted one
        // passes just when they are.
        failure = "下载失败: " + DescribeFailure(*request);
      } else if (request->expectedBytes() >= 0 &&
                 request->downloadedBytes() != static_cast<uint64_t>(request->expectedBytes())) {
        failure = "下载不完整";
      } else if (listed) {
        if (!installer->Verify(path, static_cast<uint64_t>(listed->size), listed->sha256))
          failure = installer->error();
      } else if (!allowUnsignedHotUpdate) {
        failure = "清单中没有它的大小和SHA-256";
      }
      if (failure.empty()) {
        PackageInstaller::FaultPoint("after-download");
        // The limits are copied into the job, so a change to the setting during unpacking does not
        // reach the worker.
        const auto job = WorkerJob::Start(
            [installer, path, limits = unpackLimits] { return installer->Stage(path, limits); });
        while (!job->finished()) co_yield nullptr;
        // An exception's text comes first, because the installer's own error is set when its
        // method returns false.
        if (!job->ok) failure = job->error.empty() ? installer->error() : job->error;
      }
      if (failure.empty()) {
        done = true;
      } else {
        fs::remove(path, ec);
        Common::LogWarning("热更新: 更新包({0})第{1}/{2}次失败: {3}", fileName, attempt,
                           kDownloadAttempts, failure);
      }
    }
    if (!done) {
      Common::LogError("热更新: 更新包({0})下载失败，本次更新中止", fileName);
      // One package that fails for good drops those already staged too, since the packages build
      // on each other and a partial set is not a version.
      installer->Abandon();
      _Finish(false);
      co_return;
    }
  }
  // Content every later start would fail on is never committed, signed or not.
  const auto check = WorkerJob::Start([installer] { return installer->CheckStaged(); });
  while (!check->finished()) co_yield nullptr;
  if (!check->ok) {
    Common::LogError("热更新: 更新内容无效，本次更新中止: {0}",
                     check->error.empty() ? installer->error() : check->error);
    // Nothing has been moved into place at this point, so dropping the staged files leaves the old
    // content whole.
    installer->Abandon();
    _Finish(false);
    co_return;
  }
  // Both lists are filled on the worker, so they are shared with the job and must not be read
  // before it has finished.
  auto replaced = std::make_shared<std::vector<std::string>>();
  auto placed = std::make_shared<std::vector<std::string>>();
  const auto commit =
      WorkerJob::Start([installer, replaced, placed, version = _updateConfig.latestVersion] {
        return installer->Commit(version, *replaced, placed.get());
      });
  while (!commit->finished()) co_yield nullptr;
  if (!commit->ok) {
    // Moves that did happen are finished by the next start's recovery (the commit marker is there).
    Common::LogError("热更新: 提交失败: {0}",
                     commit->error.empty() ? installer->error() : commit->error);
    // There is no Abandon here: it would remove .update/ with the marker and the staged files that
    // recovery needs. _assetVersion also keeps the old version.
    _Finish(false);
    co_return;
  }
  _assetVersion = Version(_updateConfig.latestVersion);
  // A new file in the update folder also replaces the packaged copy for every later lookup.
  _replacedFiles.clear();
  const std::string& packaged = engine::Application::streamingAssetsPath();
  for (const std::string& file : *placed) {
    std::error_code ec;
    // A placed "AssetBundle/ui.ab" counts as replaced if the packaged content has a file at that
    // same relative path, even when the update folder had none before. A file new to both places
    // is left out.
    const bool shadowed = !packaged.empty() && fs::exists(fs::path(packaged) / file, ec);
    if (shadowed || std::find(replaced->begin(), replaced->end(), file) != replaced->end())
      _replacedFiles.push_back(file);
  }
  if (!_replacedFiles.empty()) {
    std::string list;
    for (const std::string& file : _replacedFiles) list += (list.empty() ? "" : ", ") + file;
    Common::Log("热更新: 替换了{0}个文件: {1}", static_cast<int32_t>(_replacedFiles.size()), list);
  }
  // Comes last so that the callback already finds the new _assetVersion and the list of replaced
  // files.
  _Finish(true);
}

}  // namespace QZ::Framework
