// Runs a shell command and returns what it printed on standard output; tests
// use it to ask independent programs (python3-xlrd, olefile, LibreOffice).
#pragma once

#include <cstdio>
#include <string>

namespace core::testing {

inline std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  pclose(pipe);
  return output;
}

}  // namespace core::testing
