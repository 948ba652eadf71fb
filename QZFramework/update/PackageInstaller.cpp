/*
 * Unpacks update packages into a staging tree and moves that tree into the update folder so that
 * an interrupted move can be finished later. Begin empties the work folder; a downloaded package
 * is then checked by Verify, unpacked and merged by Stage, the merged tree is examined by
 * CheckStaged, and Commit puts it in place. Commit writes a marker with the version text before it
 * moves anything. Recover decides by that marker: if it is there the move is resumed, if not the
 * work folder is deleted. Fail keeps the reason for a false result in _error.
 */
#include "QZFramework/update/PackageInstaller.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "QZFramework/update/VersionConfigData.h"
#include "QZUtility/crypto/Sha256.h"
#include "QZUtility/log/Common.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/SafePath.h"
#include "engine/assets/ZipArchive.h"
#include "engine/core/AtomicFile.h"

namespace fs = std::filesystem;

namespace QZ::Framework {
namespace {

// 256 << 10 is 262144 bytes. Each unpack thread allocates its own buffer of this size, so eight
// threads hold 2 MiB.
constexpr std::size_t kCopyBufferBytes = 256 << 10;
// Applies only when the caller gives no positive thread count; an explicit count is limited by the
// number of files alone.
constexpr int kMaxUnpackThreads = 8;
constexpr std::string_view kCommitMarker = "commit";
constexpr std::string_view kDownloadFolder = "download";
constexpr std::string_view kStagingFolder = "staging";
// Holds the merged result of the staged packages and is the only part of the staging folder that
// MoveStagedTree moves. Each package is first unpacked into a folder beside it.
constexpr std::string_view kTreeFolder = "tree";

// Owns one descriptor and closes it at the end of the scope. Copying is deleted because two owners
// would close the same number twice, and by then it could belong to a file opened by another
// thread. A negative value stands for a failed open and is not closed.
class Fd {
 public:
  explicit Fd(int fd) : _fd(fd) {}
  ~Fd() {
    if (_fd >= 0) ::close(_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return _fd; }
  // Closes now; false when close reports a failed write-back.
  bool Close() {
    // _fd is reset before the close, so the destructor cannot close the number a second time even
    // when this close fails.
    const int fd = _fd;
    _fd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int _fd;
};

// write may take fewer bytes than it was given, so data and size advance by what it accepted. An
// interrupted call is repeated; after another error errno is still set for the caller's message.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes the file system that holds `folder`: staged data must be durable before a commit marker
// says it is complete, and the version file before the marker goes.
void SyncFileSystem(const std::string& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::syncfs(fd.get());
}

// Zip numbers are little-endian. Building them from single bytes works at unaligned offsets and on
// a host of either byte order: the bytes 34 12 give 0x1234.
uint32_t ReadLe16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t ReadLe32(const unsigned char* p) {
  // Each byte is widened to unsigned before the shift, because as a plain int a top byte of 0x80
  // or more would run into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t ReadLe64(const unsigned char* p) {
  return ReadLe32(p) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32);
}

// libzip shows a NUL inside an entry name as a space, so the raw names are checked here, straight
// from the central directory. False with `error` for a NUL, true otherwise (a directory libzip
// cannot read either is left to libzip to refuse).
bool RawNamesHaveNoNul(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  in.seekg(0, std::ios::end);
  const auto fileSize = static_cast<uint64_t>(in.tellg());
  // The end record is 22 bytes followed by a comment of at most 65535, so it must begin within the
  // last 65557 bytes. A smaller file is read whole.
  const uint64_t tailSize = std::min<uint64_t>(fileSize, 22 + 0xFFFF);
  std::vector<unsigned char> tail(tailSize);
  in.seekg(static_cast<std::streamoff>(fileSize - tailSize));
  in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tailSize));
  if (!in || tailSize < 22) return true;
  std::size_t eocd = tailSize - 22;
  // Searches backwards, so the match nearest the end of the file is used. Zero is tested before
  // the decrement because the index is unsigned and would wrap.
  for (;; --eocd) {
    if (ReadLe32(&tail[eocd]) == 0x06054b50) break;
    if (eocd == 0) return true;
  }
  uint64_t count = ReadLe16(&tail[eocd + 10]);
  uint64_t size = ReadLe32(&tail[eocd + 12]);
  uint64_t offset = ReadLe32(&tail[eocd + 16]);
  // A field of all ones says that the real value is in the zip64 record. The 20-byte locator
  // directly before the end record holds that record's offset at byte 8; eocd >= 20 keeps the
  // locator inside the buffer.
  if ((count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) && eocd >= 20 &&
      ReadLe32(&tail[eocd - 20]) == 0x07064b50) {
    unsigned char record[56];
    in.seekg(static_cast<std::streamoff>(ReadLe64(&tail[eocd - 20 + 8])));
    in.read(reinterpret_cast<char*>(record), sizeof record);
    if (!in || ReadLe32(record) != 0x06064b50) return true;
    count = ReadLe64(record + 32);
    size = ReadLe64(record + 40);
    offset = ReadLe64(record + 48);
  }
  // Written with a subtraction because offset + size could wrap. It also keeps the allocation
  // below no larger than the file.
  if (offset > fileSize || size > fileSize - offset) return true;
  std::vector<unsigned char> directory(size);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(directory.data()), static_cast<std::streamsize>(size));
  if (!in) return true;
  std::size_t at = 0;
  // A header has 46 fixed bytes, with the lengths of name, extra field and comment at 28, 30 and
  // 32. The next header follows all three, so a 10-byte name with a 4-byte extra field and no
  // comment advances `at` by 60.
  for (uint64_t i = 0; i < count && at + 46 <= directory.size(); ++i) {
    if (ReadLe32(&directory[at]) != 0x02014b50) return true;
    const uint32_t nameLength = ReadLe16(&directory[at + 28]);
    const uint32_t rest = ReadLe16(&directory[at + 30]) + ReadLe16(&directory[at + 32]);
    if (at + 46 + nameLength > directory.size()) return true;
    const auto* name = &directory[at + 46];
    if (std::find(name, name + nameLength, '\0') != name + nameLength) {
      error = "包内文件名含有NUL字符";
      return false;
    }
    at += 46 + nameLength + rest;
  }
  return true;
}

struct PlannedEntry {
  engine::ZipArchive::Entry entry;
  std::string target;
};

// What a package will write, checked from its directory alone.
struct UnpackPlan {
  std::vector<PlannedEntry> files;
  // A set, so a parent shared by many files is listed once and "a" comes before "a/b".
  std::set<std::string> folders;
  uint64_t total = 0;
};

// Unpack opens the package with strict set to plan it; the worker threads open it again without,
// since the file has passed the strict open by then. Returns null on failure, with the path and
// the reason in `error`.
std::unique_ptr<engine::ZipArchive> OpenPackage(const std::string& path, bool strict,
                                                std::string& error) {
  std::string reason;
  auto archive = engine::ZipArchive::Open(path, {.strict = strict, .allEntries = true}, reason);
  if (!archive) error = "不是有效的zip文件(" + path + "): " + reason;
  return archive;
}

// Maps every entry (TargetOf) and applies the size caps; false with `error` at the first refusal.
bool PlanUnpack(const engine::ZipArchive& archive, const UnpackLimits& limits, UnpackPlan& plan,
                std::string& error) {
  std::set<std::string> files;
  for (const engine::ZipArchive::Entry& entry : archive.entries()) {
    const auto refuse = [&](const char* reason) {
      error = "拒绝包内文件(" + entry.name + "): " + reason;
      return false;
    };
    if (entry.encrypted) return refuse("已加密");
    if (entry.symbolicLink) return refuse("符号链接");
    bool isFolder = false;
    const auto target = PackageInstaller::TargetOf(entry.name, isFolder, error);
    if (!target) return false;
    // Records every parent of the target, as packages need not contain folder entries: "a/b/c"
    // adds "a" and "a/b".
    for (std::size_t slash = target->find('/'); slash != std::string::npos;
         slash = target->find('/', slash + 1)) {
      plan.folders.insert(target->substr(0, slash));
    }
    if (isFolder) {
      plan.folders.insert(*target);
      continue;
    }
    // Targets are compared, not entry names, so two differently written names that map to one path
    // are refused as well. Otherwise the second exclusive open in InflateEntry would fail in the
    // middle of the unpack.
    if (!files.insert(*target).second) {
      error = "包内文件重复: " + *target;
      return false;
    }
    // Small files may compress as well as they like; the ratio counts only above the allowance.
    // With a ratio limit of 100, an entry of 1000 compressed bytes may declare up to 100000. An
    // entry above the allowance that declares 0 compressed bytes has a cap of 0 and is refused.
    const double ratioCap = static_cast<double>(entry.compressedSize) * limits.maxCompressionRatio;
    if (entry.size > limits.ratioAllowanceBytes && static_cast<double>(entry.size) > ratioCap) {
      return refuse("压缩比过高");
    }
    plan.total += entry.size;
    if (plan.total > limits.maxTotalBytes) {
      error = "解压后的大小超过上限";
      return false;
    }
    plan.files.push_back({entry, *target});
  }
  // Has to wait until all entries are mapped, because a clash can come from a later entry: a file
  // "a" followed by "a/b" passes the loop and is found only here.
  for (const std::string& folder : plan.folders) {
    if (files.contains(folder)) {
      error = "包内文件与文件夹同名: " + folder;
      return false;
    }
  }
  return true;
}

// Checks the free space and makes the staging folder with every folder of the plan.
bool PrepareStaging(const UnpackPlan& plan, const fs::path& staging, const UnpackLimits& limits,
                    std::string& error) {
  std::error_code ec;
  fs::create_directories(staging.parent_path(), ec);
  const fs::space_info space = fs::space(staging.parent_path(), ec);
  // If the free space cannot be queried the check is skipped, and a full disk then shows up as a
  // write error in InflateEntry.
  if (!ec && space.available < plan.total + limits.freeSpaceReserve) {
    error = "磁盘空间不足";
    return false;
  }
  // create_directory returns false without an error code when the folder already exists, so an
  // existing staging folder is refused and the unpack starts from an empty one.
  if (!fs::create_directory(staging, ec) || ec) {
    error = "无法创建暂存文件夹(" + staging.string() + ")";
    return false;
  }
  // All folders are made here on one thread, so InflateEntry has only files to create.
  for (const std::string& folder : plan.folders) {
    fs::create_directories(staging / folder, ec);
    if (ec) {
      fs::remove_all(staging, ec);
      error = "无法创建文件夹(" + folder + ")";
      return false;
    }
  }
  return true;
}

// Inflates one planned file; false with the reason.
bool InflateEntry(const engine::ZipArchive& archive, const PlannedEntry& planned,
                  const fs::path& staging, std::vector<char>& buffer, std::string& error) {
  const std::string path = (staging / planned.target).string();
  // O_EXCL refuses a path that already exists and O_NOFOLLOW a symbolic link in its last part, so
  // the data goes to a newly created file.
  Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.get() < 0) {
    error = "无法写入文件(" + planned.target + "): " + std::strerror(errno);
    return false;
  }
  std::string reason;
  const auto write = [&](const char* data, std::size_t size) {
    if (WriteAll(out.get(), data, size)) return true;
    reason = std::string("写入失败: ") + std::strerror(errno);
    return false;
  };
  // The planned sizes already passed the ratio check, so the declared size is the cap.
  using End = engine::ZipArchive::StreamEnd;
  const End end = archive.Stream(planned.entry, buffer, write, reason);
  bool ok = end == End::Done;
  if (end == End::OverDeclaredSize) reason = "解压的数据超过声明的大小";
  if (end == End::ShortOfDeclaredSize) reason = "数据不完整";
  // Close stands first so that it runs whether or not the stream succeeded. Its error is reported
  // only after a complete stream; otherwise the earlier reason is kept.
  if (!out.Close() && ok) {
    ok = false;
    reason = std::string("写入失败: ") + std::strerror(errno);
  }
  if (!ok) error = "解压失败(" + planned.target + "): " + reason;
  return ok;
}

// Inflates the planned files on `threads` threads, each with its own archive handle; the first
// failure stops them all.
bool InflateAll(const std::string& zipPath, const std::vector<PlannedEntry>& planned,
                const fs::path& staging, int threads, uint64_t& written, std::string& error) {
  // hardware_concurrency may return 0, hence the lower bound. With 16 hardware threads and 3 files
  // the default is min(16, 8) = 8, then min(8, 3) = 3; an empty plan still gets one worker.
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  int workers =
      threads > 0 ? threads : static_cast<int>(std::min<unsigned>(hardware, kMaxUnpackThreads));
  workers = std::max(1, std::min<int>(workers, static_cast<int>(planned.size())));

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};
  std::atomic<bool> failed{false};
  std::atomic<uint64_t> total{0};
  std::mutex errorLock;
  // Keeps the first message only, as several threads may fail together. Setting `failed` stops the
  // others from starting another file; a file already being inflated is completed first.
  const auto report = [&](std::string message) {
    std::lock_guard lock(errorLock);
    if (error.empty()) error = std::move(message);
    failed = true;
  };
  const auto work = [&] {
    std::string message;
    const auto archive = OpenPackage(zipPath, false, message);
    if (!archive) return report(message);
    std::vector<char> buffer(kCopyBufferBytes);
    // The atomic increment gives each index to exactly one thread, so the list needs no lock. A
    // thread ends when its index reaches planned.size().
    for (std::size_t i = next++; i < planned.size() && !failed; i = next++) {
      if (!InflateEntry(*archive, planned[i], staging, buffer, message)) return report(message);
      total += planned[i].entry.size;
      // Reached once at least half of the files are done: with 5 files that is after the third, as
      // 3 * 2 >= 5 but 2 * 2 is not.
      if (++finished * 2 >= planned.size()) PackageInstaller::FaultPoint("mid-unpack");
    }
  };
  if (workers == 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) pool.emplace_back(work);
    // The workers use this function's locals by reference, so all of them must have ended before
    // `total` is read and the function returns.
    for (auto& t : pool) t.join();
  }
  written = total;
  return !failed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry names
// ---------------------------------------------------------------------------------------------
std::optional<std::string> PackageInstaller::TargetOf(std::string_view entryName, bool& isFolder,
                                                      std::string& why) {
  const auto refuse = [&](const char* reason) -> std::optional<std::string> {
    why = "拒绝包内文件(" + std::string(entryName) + "): " + reason;
    return std::nullopt;
  };
  // A folder entry ends in "/" (or "\\"); the rest of the name follows the one safe-path rule.
  isFolder = !entryName.empty() && (entryName.back() == '/' || entryName.back() == '\\');
  const std::string_view path = isFolder ? entryName.substr(0, entryName.size() - 1) : entryName;
  engine::PathFault fault = engine::PathFault::None;
  std::optional<std::string> name = engine::NormaliseRelativePath(path, &fault);
  if (!name) {
    switch (fault) {
      case engine::PathFault::Empty: return refuse("名称为空");
      case engine::PathFault::Nul: return refuse("含有NUL字符");
      case engine::PathFault::Absolute: return refuse("绝对路径");
      case engine::PathFault::Colon: return refuse("含有盘符或':'");
      case engine::PathFault::BadSegment:
      case engine::PathFault::None: break;
    }
    return refuse("含有空的、\".\"或\"..\"路径部分");
  }
  // Only a file with exactly the manifest's name stays at the top level. Everything else, a folder
  // of that name included, is placed under ASSET_BUNDLE_FOLDER.
  if (!isFolder && *name == MANIFEST_FILE_NAME) return name;
  return std::string(ASSET_BUNDLE_FOLDER) + "/" + *name;
}

// ---------------------------------------------------------------------------------------------
// Unpacking
// ---------------------------------------------------------------------------------------------
UnpackResult PackageInstaller::Unpack(const std::string& zipPath, const std::string& stagingFolder,
                                      const UnpackLimits& limits, int threads) {
  UnpackResult result;
  const auto fail = [&](std::string error) {
    result.ok = false;
    result.error = std::move(error);
    result.files.clear();
    return result;
  };
  std::string error;
  if (!RawNamesHaveNoNul(zipPath, error)) return fail(error);
  UnpackPlan plan;
  {
    // The inner block closes the planning handle before the workers open their own. Nothing has
    // been written yet, so a refusal here needs no cleanup.
    const auto archive = OpenPackage(zipPath, true, error);
    if (!archive || !PlanUnpack(*archive, limits, plan, error)) return fail(error);
  }
  const fs::path staging(stagingFolder);
  if (!PrepareStaging(plan, staging, limits, error)) return fail(error);
  // Largest first, so the long inflates start early and the threads finish together.
  std::sort(plan.files.begin(), plan.files.end(),
            [](const auto& a, const auto& b) { return a.entry.size > b.entry.size; });
  if (!InflateAll(zipPath, plan.files, staging, threads, result.bytes, error)) {
    // PrepareStaging created this folder anew, so removing it whole deletes only what this call
    // wrote.
    std::error_code ec;
    fs::remove_all(staging, ec);
    return fail(error);
  }
  result.ok = true;
  result.files.reserve(plan.files.size());
  for (const auto& entry : plan.files) result.files.push_back(entry.target);
  return result;
}

// ---------------------------------------------------------------------------------------------
// The transaction
// ---------------------------------------------------------------------------------------------
PackageInstaller::PackageInstaller(std::string updateFolder)
    : _updateFolder(std::move(updateFolder)) {}

bool PackageInstaller::Fail(std::string error) {
  _error = std::move(error);
  return false;
}

bool PackageInstaller::Begin() {
  _stagedPackages = 0;
  _error.clear();
  std::error_code ec;
  const fs::path work = fs::path(_updateFolder) / WORK_FOLDER;
  // Removes everything an earlier run left, its commit marker included. Recover therefore has to
  // run before Begin, or an interrupted commit can no longer be finished.
  fs::remove_all(work, ec);
  if (ec) return Fail("无法清理(" + work.string() + "): " + ec.message());
  fs::create_directories(work / kDownloadFolder, ec);
  if (!ec) fs::create_directories(work / kStagingFolder / kTreeFolder, ec);
  if (ec) return Fail("无法创建(" + work.string() + "): " + ec.message());
  return true;
}

std::string PackageInstaller::DownloadPath(std::string_view fileName) const {
  return (fs::path(_updateFolder) / WORK_FOLDER / kDownloadFolder / fileName).string();
}

bool PackageInstaller::Verify(const std::string& path, uint64_t expectedSize,
                              std::string_view expectedSha256) {
  std::string error;
  const auto digest = Sha256::HashFile(path, error);
  if (!digest) return Fail(error);
  // The size is compared before the digest, so a truncated download is reported with both sizes
  // and not merely as a hash mismatch.
  if (digest->size != expectedSize) {
    return Fail("更新包(" + fs::path(path).filename().string() + ")大小不符: " +
                std::to_string(digest->size) + " != " + std::to_string(expectedSize));
  }
  // The expected digest is lowered before the text comparison, so upper-case hex in a manifest
  // matches too. The unsigned char parameter matters because tolower is undefined for negative
  // values other than EOF.
  std::string expected(expectedSha256);
  std::transform(expected.begin(), expected.end(), expected.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (digest->hex != expected)
    return Fail("更新包(" + fs::path(path).filename().string() + ")SHA-256不符");
  return true;
}

bool PackageInstaller::Stage(const std::string& packagePath, const UnpackLimits& limits) {
  const fs::path stagingRoot = fs::path(_updateFolder) / WORK_FOLDER / kStagingFolder;
  // The number rises only after a successful unpack, so a failed package's folder name is used
  // again; hence the removal before Unpack, which refuses an existing folder.
  const fs::path own = stagingRoot / ("package" + std::to_string(_stagedPackages));
  std::error_code ec;
  fs::remove_all(own, ec);
  UnpackResult unpacked = Unpack(packagePath, own.string(), limits);
  // The download is deleted whether or not it unpacked, so another attempt has to fetch it again.
  fs::remove(packagePath, ec);
  if (!unpacked.ok) return Fail(unpacked.error);
  ++_stagedPackages;
  // Later packages win: their files replace what an earlier package staged.
  const fs::path tree = stagingRoot / kTreeFolder;
  // Listed first: the files are moved out of the folder being walked.
  std::vector<fs::directory_entry> staged;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(own, ec))
    staged.push_back(entry);
  // The recursive walk lists a folder ahead of its contents, so folders, empty ones included,
  // exist in the tree before their files arrive.
  for (const fs::directory_entry& entry : staged) {
    const fs::path relative = fs::relative(entry.path(), own, ec);
    if (entry.is_directory(ec)) {
      fs::create_directories(tree / relative, ec);
    } else {
      fs::create_directories((tree / relative).parent_path(), ec);
      // Both paths lie in the work folder, so the rename moves the file without copying its data
      // and replaces a file of the same name.
      if (!ec) fs::rename(entry.path(), tree / relative, ec);
    }
    if (ec) {
      fs::remove_all(own, ec);
      return Fail("无法暂存(" + relative.string() + "): " + ec.message());
    }
  }
  fs::remove_all(own, ec);
  return true;
}

bool PackageInstaller::CheckStaged() {
  const fs::path tree = fs::path(_updateFolder) / WORK_FOLDER / kStagingFolder / kTreeFolder;
  const fs::path manifestPath = tree / MANIFEST_FILE_NAME;
  std::error_code ec;
  if (!fs::exists(manifestPath, ec)) return true;  // the device's manifest stays
  std::ifstream in(manifestPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) return Fail("无法读取包内的" + std::string(MANIFEST_FILE_NAME));
  VersionConfigData manifest;
  if (!VersionConfigData::TryFromJson(text.str(), manifest))
    return Fail("包内的" + std::string(MANIFEST_FILE_NAME) + "不是有效的资源清单");
  std::vector<char> buffer(kCopyBufferBytes);
  for (const auto& [key, bundle] : manifest.assetBundleDictionary) {
    // The name is lowered and normalised before the lookup, so "UI/Common" is sought as
    // "ui/common.ab" under ASSET_BUNDLE_FOLDER. An unusable name fails the check even if its
    // container is not staged.
    const auto name = engine::NormaliseRelativePath(engine::AssetBundle::ToLowerAscii(bundle.name));
    if (!name) return Fail("资源清单中的容器名无效(" + key + "): \"" + bundle.name + "\"");
    const std::string relative = std::string(ASSET_BUNDLE_FOLDER) + "/" + *name + ".ab";
    const fs::path container = tree / relative;
    // A container that the manifest names but the tree lacks is skipped and not refused, so
    // packages may carry just some of the containers.
    if (!fs::exists(container, ec)) continue;
    std::string error;
    const auto archive = engine::ZipArchive::Open(container.string(), error);
    if (!archive) return Fail("资源清单中的容器(" + relative + ")无法打开: " + error);
    // Streams every entry into a sink that discards the data: the content is fully decompressed
    // and measured against its declared size without writing a file.
    for (const engine::ZipArchive::Entry& entry : archive->entries()) {
      const auto end =
          archive->Stream(entry, buffer, [](const char*, std::size_t) { return true; }, error);
      if (end != engine::ZipArchive::StreamEnd::Done) {
        if (error.empty()) error = "数据大小与声明的不符";
        return Fail("资源清单中的容器(" + relative + ")损坏(" + entry.name + "): " + error);
      }
    }
  }
  return true;
}

bool PackageInstaller::MoveStagedTree(const std::string& updateFolder,
                                      std::vector<std::string>* replaced,
                                      std::vector<std::string>* placed, std::string& error) {
  const fs::path root(updateFolder);
  const fs::path tree = root / WORK_FOLDER / kStagingFolder / kTreeFolder;
  std::error_code ec;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree, ec)) {
    const fs::path relative = fs::relative(entry.path(), tree, ec);
    if (entry.is_directory(ec)) {
      // Folders are recreated in the target and stay in the tree; only files are moved out. A
      // repeated call after an interruption thus still finds the tree and handles just the files
      // left in it.
      fs::create_directories(root / relative, ec);
      if (ec) break;
    } else {
      files.push_back(relative);
    }
  }
  if (ec) {
    error = "无法读取暂存文件: " + ec.message();
    return false;
  }
  // The manifest names the containers, so it goes last: a reader never sees it ahead of them.
  std::stable_partition(files.begin(), files.end(),
                        [](const fs::path& p) { return p != MANIFEST_FILE_NAME; });
  // Sorts everything except the manifest, which the partition has put at the back: of three files
  // including it, the first two are sorted. The move order then does not depend on how the
  // directory was listed.
  std::sort(files.begin(),
            files.end() - (!files.empty() && files.back() == MANIFEST_FILE_NAME ? 1 : 0));
  bool first = true;
  for (const fs::path& relative : files) {
    const fs::path target = root / relative;
    fs::create_directories(target.parent_path(), ec);
    // symlink_status looks at the link itself, so a symbolic link at the target is replaced by the
    // rename even if it points to a folder.
    const fs::file_status before = fs::symlink_status(target, ec);
    if (fs::is_directory(before)) {
      error = "无法替换文件夹(" + relative.string() + ")";
      return false;
    }
    fs::rename(tree / relative, target, ec);
    if (ec) {
      error = "无法移动文件(" + relative.string() + "): " + ec.message();
      return false;
    }
    // `before` was read ahead of the rename; asked now, the target would exist in every case and
    // each file would count as replaced.
    if (replaced && fs::exists(before)) replaced->push_back(relative.generic_string());
    if (placed) placed->push_back(relative.generic_string());
    if (first) FaultPoint("mid-commit");
    first = false;
  }
  return true;
}

bool PackageInstaller::Commit(std::string_view versionText, std::vector<std::string>& replaced,
                              std::vector<std::string>* placed) {
  replaced.clear();
  if (placed) placed->clear();
  const fs::path work = fs::path(_updateFolder) / WORK_FOLDER;
  SyncFileSystem(_updateFolder);
  std::string error;
  // Once the marker is written the update is to be completed, not undone. A failure below leaves
  // the marker and the unmoved files where they are, for Recover to pick up.
  if (!WriteFileAtomically((work / kCommitMarker).string(), versionText, error)) return Fail(error);
  if (!MoveStagedTree(_updateFolder, &replaced, placed, error)) return Fail(error);
  FaultPoint("before-version");
  // Written only after the whole tree has moved, so until then the version file keeps its former
  // text.
  if (!WriteFileAtomically((fs::path(_updateFolder) / VERSION_FILE_NAME).string(), versionText,
                           error)) {
    return Fail(error);
  }
  std::error_code ec;
  // The marker goes before the rest. If the process ends in between, Recover finds no marker and
  // merely cleans up, instead of resuming from a half-deleted tree.
  fs::remove(work / kCommitMarker, ec);
  fs::remove_all(work, ec);
  return true;
}

void PackageInstaller::Abandon() {
  std::error_code ec;
  // This takes the marker along with the staged files, so after a Commit that failed part-way
  // Recover would have nothing left to resume.
  fs::remove_all(fs::path(_updateFolder) / WORK_FOLDER, ec);
}

// Returns the version only when this call finished an interrupted commit. nullopt covers the other
// outcomes: nothing to recover, leftovers removed, or a failed recovery.
std::optional<std::string> PackageInstaller::Recover(const std::string& updateFolder) {
  const fs::path work = fs::path(updateFolder) / WORK_FOLDER;
  std::error_code ec;
  if (!fs::exists(work, ec)) return std::nullopt;
  const fs::path marker = work / kCommitMarker;
  if (!fs::is_regular_file(marker, ec)) {
    fs::remove_all(work, ec);
    Common::LogWarning("上次热更新未完成，已清理");
    return std::nullopt;
  }
  std::ifstream in(marker, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string version = text.str();
  std::string error;
  // Files moved before the interruption are no longer in the tree, so the move simply continues
  // with the rest. An empty marker counts as a failure. On failure the work folder is kept, so a
  // later call can try again.
  if (version.empty() || !MoveStagedTree(updateFolder, nullptr, nullptr, error) ||
      !WriteFileAtomically((fs::path(updateFolder) / VERSION_FILE_NAME).string(), version, error)) {
    Common::LogError("热更新恢复失败: {0}", error.empty() ? std::string("版本标记为空") : error);
    return std::nullopt;
  }
  fs::remove(marker, ec);
  fs::remove_all(work, ec);
  Common::Log("热更新已完成到版本{0}", version);
  return version;
}

void PackageInstaller::FaultPoint(std::string_view point) {
  const char* fault = std::getenv("QZ_UPDATE_FAULT");
  // _exit ends the process at once, without destructors or exit handlers, much like a crash at
  // this point. Nothing happens unless the environment variable equals the point's name exactly.
  if (fault && point == fault) ::_exit(kFaultExitCode);
}

bool PackageInstaller::WriteFileAtomically(const std::string& path, std::string_view text,
                                           std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  engine::AtomicFile file(path);
  // The chain stops at the first step that fails, and failedStep tells which one it was: a failed
  // rename is reported with the target path, other failures with the temporary file's path.
  if (file.Open() && file.Write(text.data(), text.size()) && file.Commit(true)) return true;
  error = file.failedStep() == engine::AtomicFile::Step::Rename
              ? "无法替换(" + path + "): " + file.errorText()
              : "无法写入(" + file.temporaryPath() + "): " + file.errorText();
  return false;
}

}  // namespace QZ::Framework
