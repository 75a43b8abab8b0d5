/*
 * Reads, writes, lists, moves and removes files by path, turning each path to wide text for the
 * system and each failure into a negated error number. Every function opens and closes its own
 * handles, so the only state kept between calls is the counter behind temporary names. Content
 * that must appear whole goes through createBeside, WriteAllTo, a flush, a close and then a rename
 * onto the final name. Plain reads share the loop in readHead.
 */
#include "files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <utility>
#include <windows.h>

#include "error_numbers.h"
#include "handle_writes.h"
#include "wide_text.h"

namespace {

// Closes a handle when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Closes now: 0, or the negated error of the close.
  int32_t Close() {
    // The member is given up first, so the destructor won't close the handle a second time, even
    // when this close fails.
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return CloseHandle(handle) ? 0 : LastNegatedErrorNumber();
  }

 private:
  HANDLE handle_;
};

// Others may read, write, rename or delete the file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Reads at most `limit` bytes from `file` into `content`.
int32_t readHead(HANDLE file, size_t limit, std::string* content) {
  char buffer[65536];
  while (content->size() < limit) {
    // With a limit of 100000 the first request is for 65536 bytes and, if all arrive, the next for
    // 34464, so the content never passes the limit.
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - content->size()));
    DWORD got = 0;
    if (!ReadFile(file, buffer, want, &got, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone counts as the end of the content, and the bytes read before
      // it are kept.
      return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : NegatedErrorNumber(error);
    }
    if (got == 0) break;
    content->append(buffer, got);
  }
  return 0;
}

// A new file beside `path` under a name of its own, open for writing:
// its name in `temporary`, or an invalid handle with the error made negated.
HANDLE createBeside(const std::string& path, std::wstring* temporary, int32_t* error) {
  // Shared by all threads, so that calls running at once in this process take different numbers;
  // the process id in the suffix keeps other processes apart.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring suffix = L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(counter++);
    *temporary = WideText(path) + suffix + L".tmp";
    // CREATE_NEW refuses a name that exists, such as a leftover from an earlier process with the
    // same id. Share mode 0 keeps everyone else out until the handle is closed.
    const HANDLE file = CreateFileW(temporary->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    // Only a taken name is worth another number; a missing folder or a refused access would fail
    // the same way again.
    if (GetLastError() != ERROR_FILE_EXISTS) {
      *error = LastNegatedErrorNumber();
      return INVALID_HANDLE_VALUE;
    }
  }
  *error = -EEXIST;
  return INVALID_HANDLE_VALUE;
}

bool attributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data, int32_t* error) {
  if (GetFileAttributesExW(WideText(path).c_str(), GetFileExInfoStandard, data)) return true;
  *error = LastNegatedErrorNumber();
  return false;
}

}  // namespace

// Creates a missing file, but not a missing folder. WriteAllTo splits content above 1 GiB, and
// another appender's bytes may then land between the pieces.
int32_t AppendToFile(const std::string& path, std::string_view bytes) {
  // Append-only access: each write lands whole at the end, whoever else
  // appends at the same time.
  FileHandle file(CreateFileW(WideText(path).c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastNegatedErrorNumber();
  return WriteAllTo(file.get(), bytes);
}

// Works from the attributes, without opening the file. The size comes in two 32-bit halves: a high
// half of 1 and a low half of 5 make 4294967301. On failure the caller's value is left alone.
int32_t FileSize(const std::string& path, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  int32_t error = 0;
  if (!attributesOf(path, &data, &error)) return error;
  *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return 0;
}

int32_t FileModifiedTime(const std::string& path, std::time_t* when) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  int32_t error = 0;
  if (!attributesOf(path, &data, &error)) return error;
  // 100 ns steps since 1601-01-01, to seconds since 1970-01-01.
  constexpr uint64_t kStepsPerSecond = 10000000u;
  constexpr uint64_t kSecondsFrom1601To1970 = 11644473600u;
  // A file written one second into 1970 has 116444736010000000 steps; the division gives
  // 11644473601 and the subtraction leaves 1. Fractions of a second are dropped.
  const uint64_t steps =
      (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  *when = static_cast<std::time_t>(steps / kStepsPerSecond - kSecondsFrom1601To1970);
  return 0;
}

int32_t ReadFileHead(const std::string& path, size_t limit, std::string* content, bool* opened) {
  content->clear();
  FileHandle file(CreateFileW(WideText(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  // Lets the caller tell a failed open from a failed read, since both return a negative number.
  if (opened) *opened = file.valid();
  if (!file.valid()) return LastNegatedErrorNumber();
  return readHead(file.get(), limit, content);
}

int32_t ReadFileFrom(const std::string& path, uint64_t offset, size_t limit, std::string* content) {
  content->clear();
  FileHandle file(CreateFileW(WideText(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastNegatedErrorNumber();
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  // An offset past the end is no error: the move succeeds, the first read gets nothing, and the
  // result is 0 with empty content.
  if (!SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN)) return LastNegatedErrorNumber();
  return readHead(file.get(), limit, content);
}

int32_t ReadRegularFileHead(const std::string& path, size_t limit, std::string* content) {
  content->clear();
  // The link itself, not what it names; a folder opens too, to be told apart.
  FileHandle file(CreateFileW(WideText(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return LastNegatedErrorNumber();
  BY_HANDLE_FILE_INFORMATION info{};
  // A path can also name a device or a pipe, which is turned away before anything is read from it.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return -EINVAL;
  if (!GetFileInformationByHandle(file.get(), &info)) return LastNegatedErrorNumber();
  // A link to a folder carries both attributes, so with this test first it gives -EISDIR rather
  // than -EINVAL.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -EISDIR;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return -EINVAL;
  return readHead(file.get(), limit, content);
}

// Without a separator the search gives npos, and adding 1 wraps it to 0, so "a.txt" comes back
// whole. "logs\a.txt" gives "a.txt", and "logs\" gives empty text.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  // The failure value has every bit set, the folder bit too, so it must be ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The target keeps its old content until the rename, so a failure while writing doesn't harm it.
// The temporary file lies in the same folder, which lets the last step be a rename.
int32_t ReplaceFileContent(const std::string& path, std::string_view content, ReplaceStep* failed) {
  std::wstring temporary;
  int32_t result = 0;
  FileHandle file(createBeside(path, &temporary, &result));
  if (!file.valid()) {
    if (failed) *failed = ReplaceStep::Create;
    return result;
  }
  result = WriteAllTo(file.get(), content);
  // Flushed before the rename, so that the final name doesn't come to stand for data still held in
  // memory.
  if (result == 0 && !FlushFileBuffers(file.get())) result = LastNegatedErrorNumber();
  // Closed on failure too, and before the move and the delete: the handle shares nothing, so both
  // would be refused while it is open.
  const int32_t closed = file.Close();
  if (result == 0) result = closed;
  if (result == 0 &&
      !MoveFileExW(temporary.c_str(), WideText(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    result = LastNegatedErrorNumber();
  }
  if (result != 0) {
    // This step covers the flush, the close and the rename as well as the writing.
    if (failed) *failed = ReplaceStep::Write;
    DeleteFileW(temporary.c_str());
  }
  return result;
}

// Takes the same path as ReplaceFileContent, but a name already in use gives -EEXIST and keeps its
// file.
int32_t PlaceNewFile(const std::string& path, std::string_view content) {
  std::wstring temporary;
  int32_t result = 0;
  FileHandle file(createBeside(path, &temporary, &result));
  if (!file.valid()) return result;
  result = WriteAllTo(file.get(), content);
  if (result == 0 && !FlushFileBuffers(file.get())) result = LastNegatedErrorNumber();
  const int32_t closed = file.Close();
  if (result == 0) result = closed;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (result == 0 && !MoveFileExW(temporary.c_str(), WideText(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
    result = LastNegatedErrorNumber();
  }
  if (result != 0) DeleteFileW(temporary.c_str());
  return result;
}

// Writes in place: the open empties an existing file, so a later failure leaves it partly written.
// Others may read it meanwhile.
int32_t WriteWholeFile(const std::string& path, std::string_view content, bool* opened) {
  FileHandle file(CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (opened) *opened = file.valid();
  if (!file.valid()) return LastNegatedErrorNumber();
  const int32_t result = WriteAllTo(file.get(), content);
  const int32_t closed = file.Close();
  // The write's error comes first, as the earlier cause.
  return result != 0 ? result : closed;
}

int32_t FileNamesInFolder(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  WIN32_FIND_DATAW found{};
  const HANDLE listing = FindFirstFileW((WideText(folder) + L"\\*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // An empty drive root has no "." entry and so matches nothing, which is an empty list. A
    // missing folder gives ERROR_PATH_NOT_FOUND and stays an error.
    return error == ERROR_FILE_NOT_FOUND ? 0 : NegatedErrorNumber(error);
  }
  int32_t result = 0;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names->push_back(Utf8Text(name));
  } while (FindNextFileW(listing, &found));
  // FindNextFileW returns false both at the end and on a failure, and only the last error tells
  // them apart. It is read before FindClose can change it.
  if (GetLastError() != ERROR_NO_MORE_FILES) result = LastNegatedErrorNumber();
  FindClose(listing);
  return result;
}

// Copying isn't allowed in the flags, so a file can't be moved to another volume this way.
int32_t MoveFileOver(const std::string& from, const std::string& to) {
  return MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : LastNegatedErrorNumber();
}

// Returns 1 when moved, 0 when the target name is taken, and a negative number for other failures.
int32_t MoveFileUnlessTaken(const std::string& from, const std::string& to) {
  if (MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_WRITE_THROUGH)) return 1;
  const DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? 0 : NegatedErrorNumber(error);
}

int32_t RemoveFile(const std::string& path) {
  if (DeleteFileW(WideText(path).c_str())) return 0;
  const DWORD error = GetLastError();
  // A file that is already gone counts as removed, so the call can be repeated.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : NegatedErrorNumber(error);
}
