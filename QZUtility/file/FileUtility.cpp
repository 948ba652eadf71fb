#include "QZUtility/file/FileUtility.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "QZUtility/crypto/Sha256.h"
#include "QZUtility/file/PathExtend.h"
#include "QZUtility/log/Common.h"

namespace QZ::Framework {

namespace fs = std::filesystem;

namespace {

// One per CopyDirectory call: the hasher and the read buffer are reused for every file of it.
class FileHasher {
 public:
  // False when the file cannot be read to its end.
  bool HashFile(const fs::path& path, Sha256::Digest& digest) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    while (file) {
      file.read(_buffer.data(), static_cast<std::streamsize>(_buffer.size()));
      const auto count = file.gcount();
      if (count > 0)
        _hasher.Update(std::string_view(_buffer.data(), static_cast<std::size_t>(count)));
    }
    digest = _hasher.Final();  // resets the hasher, also after a failed read
    return !file.bad();
  }

 private:
  Sha256 _hasher;
  std::vector<char> _buffer = std::vector<char>(64 * 1024);
};

std::size_t NextCodePoint(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Absolute, normalised, links resolved as far as the path exists.
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec) resolved = fs::absolute(path, ec).lexically_normal();
  return resolved;
}

bool IsSameOrInside(const fs::path& inner, const fs::path& outer) {
  const fs::path relative = inner.lexically_relative(outer);
  return !relative.empty() && *relative.begin() != "..";
}

bool EnsureFolder(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  try {
    fs::create_directories(folder);
    return true;
  } catch (const std::exception&) {
    Common::LogException(std::current_exception());
    return false;
  }
}

void CopyFileIfChanged(const fs::path& source, const std::string& target, FileHasher& hasher) {
  std::error_code ec;
  if (fs::is_regular_file(target, ec)) {
    std::error_code sourceError, targetError;
    const auto sourceSize = fs::file_size(source, sourceError);
    const auto targetSize = fs::file_size(target, targetError);
    // Sizes that differ settle it without reading either file.
    if (!sourceError && !targetError && sourceSize == targetSize) {
      Sha256::Digest sourceDigest{}, targetDigest{};
      if (!hasher.HashFile(source, sourceDigest)) {
        Common::LogError("读取文件失败(" + source.string() + ")");
        return;
      }
      // An unreadable target is simply overwritten.
      if (hasher.HashFile(target, targetDigest) && sourceDigest == targetDigest) return;
    }
  }
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec)
    Common::LogError("复制文件失败(" + source.string() + " -> " + target + "): " + ec.message());
}

}  // namespace

bool FileUtility::MatchesPattern(std::string_view name, std::string_view searchPattern) {
  if (searchPattern == "*.*") searchPattern = "*";
  if (searchPattern.empty()) return false;
  std::size_t n = 0, p = 0;
  std::size_t starPattern = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < searchPattern.size() && searchPattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < searchPattern.size() && searchPattern[p] == '?') {
      n = NextCodePoint(name, n);
      ++p;
    } else if (p < searchPattern.size() && searchPattern[p] == name[n]) {
      ++n;
      ++p;
    } else if (starPattern != std::string_view::npos) {
      // Let the last '*' take one more character and retry from there.
      p = starPattern + 1;
      starName = NextCodePoint(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (p < searchPattern.size() && searchPattern[p] == '*') ++p;
  return p == searchPattern.size();
}

void FileUtility::CopyDirectory(const std::string& source, const std::string& target,
                                std::string_view searchPattern) {
  if (source.empty() || target.empty()) {
    Common::LogError("参数错误");
    return;
  }
  std::error_code ec;
  if (!fs::is_directory(source, ec)) {
    Common::LogError("源文件夹(" + source + ")不存在");
    return;
  }
  if (IsSameOrInside(Resolved(target), Resolved(source))) {
    Common::LogError("目标文件夹(" + target + ")位于源文件夹(" + source + ")之内，不能复制");
    return;
  }

  FileHasher hasher;
  struct Pending {
    fs::path source;
    std::string target;
  };
  // Depth first, a folder's own files before its subfolders; a work list rather than recursion, so
  // a deep tree cannot exhaust the stack.
  std::vector<Pending> pending{{source, target}};
  while (!pending.empty()) {
    Pending folder = std::move(pending.back());
    pending.pop_back();
    if (!EnsureFolder(folder.target)) continue;

    std::vector<fs::path> files, subfolders;
    for (fs::directory_iterator it(folder.source, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::directory_entry& entry = *it;
      std::error_code typeError;
      if (entry.is_symlink(typeError) && fs::is_directory(entry.path(), typeError)) {
        Common::LogWarning("跳过文件夹链接(" + entry.path().string() + ")");
      } else if (entry.is_directory(typeError)) {
        subfolders.push_back(entry.path());
      } else if (entry.is_regular_file(typeError) &&
                 MatchesPattern(entry.path().filename().string(), searchPattern)) {
        files.push_back(entry.path());  // through a link too: its content is copied
      }
    }
    if (ec) {
      Common::LogError("读取文件夹失败(" + folder.source.string() + "): " + ec.message());
      ec.clear();
    }

    for (const auto& file : files)
      CopyFileIfChanged(file, PathExtend::Combine(folder.target, file.filename().string()), hasher);
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
      pending.push_back({*it, PathExtend::Combine(folder.target, it->filename().string())});
  }
}

}  // namespace QZ::Framework
