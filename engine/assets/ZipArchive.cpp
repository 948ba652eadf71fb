/*
 * Opens zip archives from a file or from memory, lists their entries once and then reads entries
 * whole or in chunks. Both ways of opening end in Index, which fills entries_ and decides what is
 * accepted. Read and Stream take an Entry from that list and lock mutex_, because they share one
 * libzip handle. Whole reads of plain stored or deflated entries go through ReadRaw, which
 * inflates with libdeflate; the rest is left to libzip.
 */
#include "engine/assets/ZipArchive.h"

#include <sys/stat.h>
#include <libdeflate.h>
#include <zip.h>

#include <memory>

#include "engine/assets/SafePath.h"


namespace engine {

namespace {
std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  // Copied into a string before zip_error_fini, since the text belongs to e.
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}
}  // namespace

bool ZipArchive::IsSafeEntryName(const std::string& name) {
  // Stored names use "/" already; one with "\" would name a different entry than it reads as.
  return name.find('\\') == std::string::npos && IsSafeRelativePath(name);
}

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::string& path, std::string& error) {
  auto archive = Open(path, Options{}, error);
  // The prefixes must match the messages Index writes; those already name the entry and are passed
  // on unchanged. Other errors get the archive's path in front.
  if (!archive && !error.starts_with("unsafe entry name") &&
      !error.starts_with("unreadable entry")) {
    error = "cannot open '" + path + "': " + error;
  }
  return archive;
}

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::string& path, const Options& options,
                                             std::string& error) {
  int code = 0;
  zip* z = zip_open(path.c_str(), ZIP_RDONLY | (options.strict ? ZIP_CHECKCONS : 0), &code);
  if (!z) {
    error = ZipErrorText(code);
    return nullptr;
  }
  std::unique_ptr<ZipArchive> a(new ZipArchive());
  // Handed over before Index runs, so a failed Index closes the archive through the destructor.
  a->archive_ = z;
  if (!a->Index(options, error)) return nullptr;
  return a;
}

std::unique_ptr<ZipArchive> ZipArchive::OpenMemory(std::vector<uint8_t> bytes, std::string& error) {
  std::unique_ptr<ZipArchive> a(new ZipArchive());
  // The bytes must be in memory_ before the source is made: with the 0 argument libzip neither
  // copies nor frees them, so they have to live as long as the archive.
  a->memory_ = std::move(bytes);
  zip_error_t e;
  zip_error_init(&e);
  zip_source_t* src = zip_source_buffer_create(a->memory_.data(), a->memory_.size(), 0, &e);
  if (!src) {
    error = zip_error_strerror(&e);
    zip_error_fini(&e);
    return nullptr;
  }
  zip* z = zip_open_from_source(src, ZIP_RDONLY, &e);
  if (!z) {
    error = std::string("not a valid container: ") + zip_error_strerror(&e);
    // An opened archive takes over the source; after a failed open it still belongs to this
    // function.
    zip_source_free(src);
    zip_error_fini(&e);
    return nullptr;
  }
  zip_error_fini(&e);
  a->archive_ = z;
  if (!a->Index(Options{}, error)) return nullptr;
  return a;
}

ZipArchive::~ZipArchive() {
  // Closes without writing anything back. It runs before the members are destroyed, so memory_ is
  // still there for libzip.
  if (archive_) zip_discard(archive_);
}

// With allEntries, folders are listed, names are taken unchecked and both sizes must be known.
// Otherwise folders are skipped and one refused name fails the whole archive.
bool ZipArchive::Index(const Options& options, std::string& error) {
  const zip_int64_t n = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      error = options.allEntries ? std::string(zip_strerror(archive_))
                                 : "unreadable entry " + std::to_string(i);
      return false;
    }
    if (options.allEntries && (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))) {
      error = zip_strerror(archive_);
      return false;
    }
    // libzip hands names out as C strings, so a name with an embedded NUL arrives cut short.
    std::string name = st.name;
    const bool folder = name.empty() || name.back() == '/';
    if (!options.allEntries) {
      if (folder) continue;
      if (!IsSafeEntryName(name)) {
        error = "unsafe entry name '" + std::string(st.name) + "'";
        return false;
      }
    }
    // The archive's own index i is kept because skipped folders shift positions: with "ui/" at 0
    // and "ui/a.ab" at 1, entries_[0] has index 1.
    Entry entry{std::move(name), st.size, st.crc, i, st.comp_size, folder};
    entry.encrypted =
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    // The method is recorded only along with the compressed size and CRC, as ReadRaw relies on
    // both.
    if ((st.valid & ZIP_STAT_COMP_METHOD) && (st.valid & ZIP_STAT_COMP_SIZE) &&
        (st.valid & ZIP_STAT_CRC))
      entry.method = st.comp_method;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Unix hosts keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, whose type bits
    // 0xA000 mean a symbolic link. If the attributes cannot be read, this is false.
    entry.symbolicLink =
        zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
    entries_.push_back(std::move(entry));
  }
  return true;
}

std::optional<std::vector<uint8_t>> ZipArchive::Read(const Entry& entry, std::string& error) const {
  // Checked before the declared size is used to allocate the buffer.
  if (entry.size > kMaxEntrySize) {
    error = "entry '" + entry.name + "' is larger than " + std::to_string(kMaxEntrySize) + " bytes";
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  // ReadRaw takes no lock itself and counts on the one held here.
  if (!entry.encrypted && (entry.method == ZIP_CM_STORE || entry.method == ZIP_CM_DEFLATE))
    return ReadRaw(entry, error);
  zip_file_t* f = zip_fopen_index(archive_, static_cast<zip_uint64_t>(entry.index), 0);
  if (!f) {
    error = "cannot read '" + entry.name + "': " + zip_strerror(archive_);
    return std::nullopt;
  }
  std::vector<uint8_t> out(entry.size);
  zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
  // One more read sees the end of the stream, which is where libzip checks the CRC.
  uint8_t extra = 0;
  const zip_int64_t tail = zip_fread(f, &extra, 1);
  // A tail of 1 means more data than declared, and a negative one a read or CRC error.
  const bool ok = got == static_cast<zip_int64_t>(out.size()) && tail == 0;
  if (!ok) error = "entry '" + entry.name + "' is damaged: " + zip_file_strerror(f);
  zip_fclose(f);
  if (!ok) return std::nullopt;
  return out;
}

// Stored and deflated entries are read as they lie in the archive and inflated here in one call
// into a buffer of the declared size (libzip's stream inflates in small steps), CRC checked as
// libzip would.
std::optional<std::vector<uint8_t>> ZipArchive::ReadRaw(const Entry& entry,
                                                        std::string& error) const {
  const bool stored = entry.method == ZIP_CM_STORE;
  // Stored bytes are not compressed, so both sizes must be equal: 10 packed against 12 declared is
  // refused.
  if (entry.compressedSize > kMaxEntrySize || (stored && entry.compressedSize != entry.size)) {
    error = "entry '" + entry.name + "' is damaged: its sizes do not agree";
    return std::nullopt;
  }
  zip_file_t* f =
      zip_fopen_index(archive_, static_cast<zip_uint64_t>(entry.index), ZIP_FL_COMPRESSED);
  if (!f) {
    error = "cannot read '" + entry.name + "': " + zip_strerror(archive_);
    return std::nullopt;
  }
  std::vector<uint8_t> out(entry.size);
  // Small entries' deflated bytes go to a buffer kept per thread: no allocation (nor zero fill)
  // per entry; a large one gets its own, so the kept buffer stays small.
  constexpr uint64_t kKeptBuffer = 1 << 20;
  thread_local std::vector<uint8_t> kept;
  std::vector<uint8_t> own;
  std::vector<uint8_t>& packed = entry.compressedSize <= kKeptBuffer ? kept : own;
  // The kept buffer only grows and may be longer than this entry, so the code below uses want,
  // never packed.size().
  if (!stored && packed.size() < entry.compressedSize) packed.resize(entry.compressedSize);
  uint8_t* into = stored ? out.data() : packed.data();
  const std::size_t want = stored ? out.size() : entry.compressedSize;
  const zip_int64_t got = want == 0 ? 0 : zip_fread(f, into, want);
  uint8_t extra = 0;
  const zip_int64_t tail = zip_fread(f, &extra, 1);
  const bool read = got == static_cast<zip_int64_t>(want) && tail == 0;
  if (!read) error = "entry '" + entry.name + "' is damaged: " + zip_file_strerror(f);
  zip_fclose(f);
  if (!read) return std::nullopt;
  if (!stored) {
    // One decompressor per thread, reused between entries and freed when the thread ends.
    thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)>
        inflater(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    std::size_t actual = 0;
    if (!inflater ||
        libdeflate_deflate_decompress(inflater.get(), packed.data(), want, out.data(), out.size(),
                                      &actual) != LIBDEFLATE_SUCCESS ||
        actual != out.size()) {
      error = "entry '" + entry.name + "' is damaged: its deflated data does not inflate";
      return std::nullopt;
    }
  }
  // Needed because libzip does not check the CRC of an entry opened with ZIP_FL_COMPRESSED.
  if (libdeflate_crc32(0, out.data(), out.size()) != entry.crc) {
    error = "entry '" + entry.name + "' is damaged: CRC error";
    return std::nullopt;
  }
  return out;
}

// Passes the entry on in pieces of at most buffer.size() bytes, so the caller must size the buffer
// first. The sink runs with the lock held, and other reads of this archive wait for it. The error
// text is set only for ReadFailed.
ZipArchive::StreamEnd ZipArchive::Stream(const Entry& entry, std::vector<char>& buffer,
                                         const std::function<bool(const char*, std::size_t)>& sink,
                                         std::string& error) const {
  std::lock_guard lock(mutex_);
  zip_file_t* f = zip_fopen_index(archive_, static_cast<zip_uint64_t>(entry.index), 0);
  if (!f) {
    error = zip_strerror(archive_);
    return StreamEnd::ReadFailed;
  }
  uint64_t got = 0;
  StreamEnd end = StreamEnd::Done;
  for (;;) {
    // libzip checks the CRC when a read reaches the end of the entry.
    const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
    if (n < 0) {
      error = zip_file_strerror(f);
      end = StreamEnd::ReadFailed;
      break;
    }
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
    // Tested before the sink sees the piece: with 10 bytes declared and pieces of 8, a second full
    // piece makes 16 and is not delivered.
    if (got > entry.size) {
      end = StreamEnd::OverDeclaredSize;
      break;
    }
    if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
      end = StreamEnd::SinkFailed;
      break;
    }
  }
  zip_fclose(f);
  // Only a normal end can turn into a short one; an earlier stop keeps its own reason.
  if (end == StreamEnd::Done && got != entry.size) end = StreamEnd::ShortOfDeclaredSize;
  return end;
}

}  // namespace engine
