/*
 * Opens a zip package through libzip, either from a file or from bytes in memory, and streams its
 * parts out in checked chunks. For a file, libzip reads through a function source that uses pread
 * at an offset kept in the source's own state, so packages made by OtherReader each keep their own
 * read position over the one descriptor. The file is held by shared_ptr both in the package and in
 * each source. Read checks a part's declared size against a limit before inflating, and checks the
 * inflated total during and after reading.
 */
#include "xlsx/zip_package.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/error.h"

namespace xlsx {

// An open file, its size as it was opened.
struct TZipPackage::TFile {
  // -1 means not open; the destructor closes only an open descriptor.
  int Descriptor = -1;
  // Taken from fstat when the file is opened; the source reports this size to libzip from then on.
  uint64_t Size = 0;
  ~TFile() {
    if (Descriptor >= 0) close(Descriptor);
  }
};

namespace {

struct TZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string ErrorText(zip_error_t& error) {
  std::string text = ZipReason(&error);
  zip_error_fini(&error);
  return text;
}

// A libzip source reading a file with pread at its own offset.
struct TFileSource {
  // Holds the file, so the descriptor stays open as long as libzip keeps this source.
  std::shared_ptr<const void> Keep;  // the file
  int Descriptor;
  uint64_t Size, Offset = 0;
  zip_error_t Error;
};

zip_int64_t ReadFileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  TFileSource& source = *static_cast<TFileSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      source.Offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Clamps to the bytes left: at Offset == Size, want is 0, and pread returns 0, the end of
      // the data.
      const uint64_t want = std::min<uint64_t>(length, source.Size - source.Offset);
      ssize_t got;
      do {
        got = pread(source.Descriptor, data, want, static_cast<off_t>(source.Offset));
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        // The errno is stored so that ZIP_SOURCE_ERROR can hand it to libzip, and ZipReason can
        // later show its text.
        zip_error_set(&source.Error, ZIP_ER_READ, errno);
        return -1;
      }
      source.Offset += static_cast<uint64_t>(got);
      return got;
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      // Gives null, with the error set, when libzip's buffer is not the size of a zip_stat_t.
      zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.Error);
      if (!stat) return -1;
      zip_stat_init(stat);
      stat->size = source.Size;
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source.Error, data, length);
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t offset =
          zip_source_seek_compute_offset(source.Offset, source.Size, data, length, &source.Error);
      if (offset < 0) return -1;
      source.Offset = static_cast<uint64_t>(offset);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(source.Offset);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source.Error);
      // The state was made with new in the constructor; FREE is the last command libzip sends, so
      // the state deletes itself here and drops its hold on the file.
      delete &source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The list ends with -1. SEEK and TELL let libzip read the zip directory from the archive's
      // end.
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
      // Any other command, such as writing, is refused.
      zip_error_set(&source.Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

std::string ZipReason(const zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: return "it is not a zip archive";
    case ZIP_ER_INCONS: return "its zip directory does not match its parts";
    case ZIP_ER_CRC: return "a part's check sum does not match its content";
    case ZIP_ER_COMPRESSED_DATA: return "a part's compressed data is damaged";
    case ZIP_ER_EXISTS: return "two parts have one name";
    case ZIP_ER_NOENT: return "a part is missing";
    case ZIP_ER_MEMORY: return "not enough memory";
    case ZIP_ER_COMPNOTSUPP: return "a part is compressed in a way this program does not read";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "a part is encrypted";
    case ZIP_ER_READ:
    case ZIP_ER_WRITE:
    case ZIP_ER_SEEK:
    case ZIP_ER_OPEN:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
      // When the system error is set, as for a failed pread, its own text is given.
      if (const int system = zip_error_code_system(error); system != 0) return std::strerror(system);
      return "the file could not be read or written";
    default: return "the zip archive is damaged";
  }
}

std::shared_ptr<const TZipPackage::TFile> TZipPackage::OpenFile(const std::string& fileName) {
  auto file = std::make_shared<TFile>();
  file->Descriptor = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  // errno is from whichever call failed; on throw, TFile's destructor closes a descriptor that
  // opened but could not be stat'ed.
  if (file->Descriptor < 0 || fstat(file->Descriptor, &status) != 0)
    throw core::EVarnelError("The file " + fileName + " cannot be read: " + std::strerror(errno));
  file->Size = static_cast<uint64_t>(status.st_size);
  return file;
}

TZipPackage::TZipPackage(const std::string& fileName)
    : TZipPackage(OpenFile(fileName), {}, fileName) {}

TZipPackage::TZipPackage(std::span<const uint8_t> bytes)
    : TZipPackage(nullptr, bytes, "in memory") {}

TZipPackage::TZipPackage(std::shared_ptr<const TFile> file, std::span<const uint8_t> bytes,
                         std::string name)
    : file_(std::move(file)), bytes_(bytes), name_(std::move(name)) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source;
  if (file_) {
    // Until zip_source_function_create succeeds, libzip does not own the state, so a failed create
    // must free it here.
    auto* state = new TFileSource{file_, file_->Descriptor, file_->Size, 0, {}};
    zip_error_init(&state->Error);
    source = zip_source_function_create(ReadFileSource, state, &error);
    if (!source) {
      zip_error_fini(&state->Error);
      delete state;
    }
  } else {
    source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  }
  if (source) {
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open. A source not taken by an
    // archive is freed here.
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive_) zip_source_free(source);
  }
  // Reached when making either the source or the archive failed; error holds the reason, and
  // ErrorText finalizes it.
  if (!archive_)
    throw core::EVarnelError((file_ ? "The file " + name_ : std::string("The data")) +
                             " is not a valid zip package: " + ErrorText(error));
  zip_error_fini(&error);
}

std::unique_ptr<TZipPackage> TZipPackage::OtherReader() const {
  // A second package over the same file or bytes, with its own libzip archive and source, so parts
  // can be read through both apart from each other.
  return std::unique_ptr<TZipPackage>(new TZipPackage(file_, bytes_, name_));
}

TZipPackage::~TZipPackage() {
  // Closes without writing anything back to the archive.
  if (archive_) zip_discard(archive_);
}

void TZipPackage::Fail(std::string_view part, const std::string& why) const {
  throw core::EVarnelError("The part " + std::string(part) + " of " + name_ + " " + why);
}

bool TZipPackage::Has(std::string_view part) const {
  return zip_name_locate(archive_, std::string(part).c_str(), 0) >= 0;
}

uint64_t TZipPackage::PartSize(std::string_view part) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // Gives 0 for a missing part and for one of unknown size alike, so 0 does not show that a part
  // is empty.
  if (zip_stat(archive_, std::string(part).c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    return 0;
  return stat.size;
}

void TZipPackage::Read(std::string_view part, uint64_t limit,
                       const std::function<void(std::string_view chunk)>& sink) const {
  const std::string name(part);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_, name.c_str(), 0, &stat) != 0) Fail(part, "is missing");
  // A part whose size is unknown is refused like an oversized one; the declared inflated size is
  // checked before any data is inflated.
  if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > limit)
    Fail(part, "is larger than " + std::to_string(limit) + " bytes, the most this program reads");
  std::unique_ptr<zip_file_t, TZipFileCloser> file(zip_fopen(archive_, name.c_str(), 0));
  if (!file) Fail(part, "cannot be read: " + ZipReason(zip_get_error(archive_)));
  // One 65536-byte buffer is reused, so each chunk the sink gets is valid only until the next
  // read.
  std::vector<char> buffer(size_t{1} << 16);
  uint64_t total = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
    if (got < 0) Fail(part, "is damaged: " + ZipReason(zip_file_get_error(file.get())));
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    // The declared size was checked; a part inflating beyond it is damaged.
    if (total > stat.size) Fail(part, "is damaged: it inflates beyond its declared size");
    sink(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  // A part that ends short of its declared size is refused as well.
  if (total != stat.size) Fail(part, "is damaged: it ends before its declared size");
}

// Gathers every chunk into one vector; limit bounds its size through Read's check.
std::vector<uint8_t> TZipPackage::ReadAll(std::string_view part, uint64_t limit) const {
  std::vector<uint8_t> bytes;
  Read(part, limit,
       [&](std::string_view chunk) { bytes.insert(bytes.end(), chunk.begin(), chunk.end()); });
  return bytes;
}

}  // namespace xlsx
