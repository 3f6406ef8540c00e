// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace core::testing {

class TTempDir {
 public:
  TTempDir() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("varnel_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  // The full name of `file` in the folder, as the UI holds names.
  std::u16string Name(const std::string& file) const {
    std::string full = (path_ / file).string();
    return std::u16string(full.begin(), full.end());  // test names are ASCII
  }
  std::string Path(const std::string& file) const { return (path_ / file).string(); }
  const std::filesystem::path& Root() const { return path_; }

  void Write(const std::string& file, const std::string& bytes) const {
    std::ofstream(path_ / file, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& file) const {
    std::ifstream in(path_ / file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace core::testing
