// The font library keeps a few blocks of its configuration for the life of
// the process; LeakSanitizer would count them against the window suites.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
