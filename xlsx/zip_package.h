// TZipPackage: the parts of a zip package (an .xlsx file), read as streams.
// Every part is inflated in chunks handed to a sink, never whole into memory,
// and a part that declares more bytes than the caller's limit is refused
// before any of it is inflated.
//
// Failures raise core::EVarnelError naming the package and the part.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_error;

namespace xlsx {

// What a libzip error means, in this program's words (libzip's own texts,
// such as "File already exists", never reach the user).
std::string ZipReason(const zip_error* error);

class TZipPackage {
 public:
  // Opens the zip file, or a package held in memory (which must outlive the
  // package); a file that is no zip archive, or a damaged one, raises.
  explicit TZipPackage(const std::string& fileName);
  explicit TZipPackage(std::span<const uint8_t> bytes);
  ~TZipPackage();
  TZipPackage(const TZipPackage&) = delete;
  TZipPackage& operator=(const TZipPackage&) = delete;

  // Another reader of the same package. A package reads one part at a
  // time; two readers read two parts at once, one on each thread.
  std::unique_ptr<TZipPackage> OtherReader() const;

  // Whether the package holds the part (names without a leading "/").
  bool Has(std::string_view part) const;
  // The size the part declares it inflates to; 0 for a missing part.
  uint64_t PartSize(std::string_view part) const;
  // Inflates the part into the sink chunk by chunk. A part of more than
  // `limit` bytes (declared, or found while inflating) raises, as does a
  // part that is missing or damaged.
  void Read(std::string_view part, uint64_t limit,
            const std::function<void(std::string_view chunk)>& sink) const;
  // The whole part, for the small ones and for pictures.
  std::vector<uint8_t> ReadAll(std::string_view part, uint64_t limit) const;

 private:
  struct TFile;
  static std::shared_ptr<const TFile> OpenFile(const std::string& fileName);
  TZipPackage(std::shared_ptr<const TFile> file, std::span<const uint8_t> bytes, std::string name);
  [[noreturn]] void Fail(std::string_view part, const std::string& why) const;

  // The package's bytes: a file read by position, so that readers share it
  // without sharing a file offset, or memory.
  std::shared_ptr<const TFile> file_;
  std::span<const uint8_t> bytes_;
  zip* archive_ = nullptr;
  std::string name_;  // the file's name, for messages
};

}  // namespace xlsx
