#include "xlsx/zip_package.h"

#include <zip.h>

#include <memory>

#include "core/error.h"

namespace xlsx {

namespace {

struct TZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string ErrorText(zip_error_t& error) {
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

TZipPackage::TZipPackage(const std::string& fileName) : name_(fileName) {
  int code = 0;
  archive_ = zip_open(fileName.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive_) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    throw core::EVarnelError("The file " + fileName + " is not a valid zip package: " +
                             ErrorText(error));
  }
}

TZipPackage::TZipPackage(std::span<const uint8_t> bytes) : name_("in memory") {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive_) zip_source_free(source);
  }
  if (!archive_) throw core::EVarnelError("The data is not a valid zip package: " + ErrorText(error));
  zip_error_fini(&error);
}

TZipPackage::~TZipPackage() {
  if (archive_) zip_discard(archive_);
}

void TZipPackage::Fail(std::string_view part, const std::string& why) const {
  throw core::EVarnelError("The part " + std::string(part) + " of " + name_ + " " + why);
}

bool TZipPackage::Has(std::string_view part) const {
  return zip_name_locate(archive_, std::string(part).c_str(), 0) >= 0;
}

void TZipPackage::Read(std::string_view part, uint64_t limit,
                       const std::function<void(std::string_view chunk)>& sink) const {
  const std::string name(part);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_, name.c_str(), 0, &stat) != 0) Fail(part, "is missing");
  if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > limit)
    Fail(part, "is larger than " + std::to_string(limit) + " bytes, the most this program reads");
  std::unique_ptr<zip_file_t, TZipFileCloser> file(zip_fopen(archive_, name.c_str(), 0));
  if (!file) Fail(part, std::string("cannot be read: ") + zip_strerror(archive_));
  std::vector<char> buffer(size_t{1} << 16);
  uint64_t total = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
    if (got < 0) Fail(part, std::string("is damaged: ") + zip_file_strerror(file.get()));
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    // The declared size was checked; a part inflating beyond it is damaged.
    if (total > stat.size) Fail(part, "is damaged: it inflates beyond its declared size");
    sink(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  if (total != stat.size) Fail(part, "is damaged: it ends before its declared size");
}

std::vector<uint8_t> TZipPackage::ReadAll(std::string_view part, uint64_t limit) const {
  std::vector<uint8_t> bytes;
  Read(part, limit, [&](std::string_view chunk) { bytes.insert(bytes.end(), chunk.begin(), chunk.end()); });
  return bytes;
}

}  // namespace xlsx
