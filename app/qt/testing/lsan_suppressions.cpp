// Fontconfig keeps the font lists that Qt asks it for until the process ends
// and never frees them; the leak checker must not count them against us.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
