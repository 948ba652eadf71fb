#pragma once
// AtomicFile: writes a file so that a reader sees the old file or the whole new one, never a part
// of it (the version file, downloads, the update tool's outputs).
// - The bytes go to "<path><suffix>"; Commit flushes them (to the disk too when durable), closes the
//   file and renames it over path, which replaces an existing file in one step.
// - A writer destroyed or abandoned before Commit removes its temporary file; path stays as it was.
// - On false, failedStep() says which step failed and errorText() the system's reason, so callers
//   word the message for their own log.
// - One writer per thread; folders are not made here.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

class AtomicFile {
 public:
  enum class Step { None, Create, Write, Rename };

  explicit AtomicFile(std::string path, std::string suffix = ".tmp");
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates (or truncates) the temporary file. Links are not followed.
  bool Open();
  bool isOpen() const { return _fd >= 0; }
  bool Write(const void* data, std::size_t size);
  // durable: fsync the file before the rename and the folder's file system after it.
  bool Commit(bool durable);
  void Abandon();

  const std::string& path() const { return _path; }
  const std::string& temporaryPath() const { return _temporary; }
  Step failedStep() const { return _failedStep; }
  const std::string& errorText() const { return _errorText; }

  // The whole of `bytes` as one durable atomic write; false with `error` ("cannot write <temp>:
  // <reason>" or "cannot replace <path>: <reason>").
  static bool WriteAll(const std::string& path, std::string_view bytes, std::string& error);

 private:
  bool Fail(Step step);

  std::string _path;
  std::string _temporary;
  int _fd = -1;
  Step _failedStep = Step::None;
  std::string _errorText;
};

}  // namespace engine
