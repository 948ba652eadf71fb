/*
 * Fills a temporary file and renames it over the target, so a failure before the rename leaves the
 * target as it was. Open, Write and Commit must run in that order; an open descriptor marks an
 * unfinished temporary file. Failures go through Fail, which records the step and the reason and
 * drops that file.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine {

// _temporary is built from the member, not the moved-from parameter, so _path must stay declared
// first.
AtomicFile::AtomicFile(std::string path, std::string suffix)
    : _path(std::move(path)), _temporary(_path + std::move(suffix)) {}

AtomicFile::~AtomicFile() { Abandon(); }

// Reads errno before Abandon, whose close and remove may overwrite it.
bool AtomicFile::Fail(Step step) {
  _failedStep = step;
  _errorText = std::strerror(errno);
  Abandon();
  return false;
}

bool AtomicFile::Open() {
  Abandon();
  _fd = ::open(_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  return _fd >= 0 || Fail(Step::Create);
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (_fd < 0) {
    errno = EBADF;
    return Fail(Step::Write);
  }
  const char* at = static_cast<const char*>(data);
  // A write may take only part: if 4 of 10 bytes go out, the next pass starts at byte 4 with 6
  // left.
  while (size > 0) {
    const ssize_t n = ::write(_fd, at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Step::Write);
    }
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFile::Commit(bool durable) {
  if (_fd < 0) {
    errno = EBADF;
    return Fail(Step::Write);
  }
  if (durable && ::fsync(_fd) != 0) return Fail(Step::Write);
  const int fd = _fd;
  // Given up before close, so Abandon inside Fail cannot close it twice; the error paths below
  // therefore remove the temporary file themselves and restore errno for Fail.
  _fd = -1;
  if (::close(fd) != 0) {
    const int saved = errno;
    std::remove(_temporary.c_str());
    errno = saved;
    return Fail(Step::Write);
  }
  if (::rename(_temporary.c_str(), _path.c_str()) != 0) {
    const int saved = errno;
    std::remove(_temporary.c_str());
    errno = saved;
    return Fail(Step::Rename);
  }
  if (durable) {
    // The rename itself must reach the disk before anything that relies on the new file.
    const std::string folder = std::filesystem::path(_path).parent_path().string();
    // A bare file name has an empty parent path, which stands for the current folder.
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::syncfs(dir);
      ::close(dir);
    }
  }
  return true;
}

void AtomicFile::Abandon() {
  if (_fd < 0) return;
  ::close(_fd);
  _fd = -1;
  std::remove(_temporary.c_str());
}

bool AtomicFile::WriteAll(const std::string& path, std::string_view bytes, std::string& error) {
  AtomicFile file(path);
  if (file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit(true)) return true;
  error = (file.failedStep() == Step::Rename ? "cannot replace " + path
                                             : "cannot write " + file.temporaryPath()) +
          ": " + file.errorText();
  return false;
}

}  // namespace engine
