// Runs a shell command for a test and returns what it printed on standard output.
#pragma once

#include <cstdio>
#include <string>

namespace xls::testing {

inline std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  pclose(pipe);
  return output;
}

}  // namespace xls::testing
