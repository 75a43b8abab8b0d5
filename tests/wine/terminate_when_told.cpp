// A program run as Task Manager's End task ends it: TerminateProcess, which
// gives the program no chance to finish anything.
//
//   terminate_when_told.exe STOP_FILE PROGRAM [ARGS...]
//
// Starts PROGRAM with ARGS and waits. Once STOP_FILE exists the program is
// terminated: the exit status is then 99. A program that ends by itself
// first passes on its own exit status.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kTerminated = 99;

// One argument of a command line, quoted as the C runtime splits it.
std::wstring Quoted(const wchar_t* argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t* c = argument; *c; ++c) {
    if (*c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(*c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += *c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("Usage: terminate_when_told STOP_FILE PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  std::wstring commandLine;
  for (int i = 2; i < argc; ++i) commandLine += (i > 2 ? L" " : L"") + Quoted(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "terminate_when_told: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);
  DWORD status = 0;
  for (;;) {
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &status);
      break;
    }
    if (GetFileAttributesW(argv[1]) != INVALID_FILE_ATTRIBUTES) {
      TerminateProcess(process.hProcess, kTerminated);
      WaitForSingleObject(process.hProcess, INFINITE);
      status = kTerminated;
      break;
    }
  }
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
