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

// Whether Debian's python3 imports the modules ("xlrd" or "xlrd, olefile"):
// tests that ask an independent reader skip without it.
inline bool HavePythonModules(const std::string& modules) {
  return RunCommand("/usr/bin/python3 -c 'import " + modules + "; print(1)' 2>/dev/null") == "1\n";
}

}  // namespace core::testing
