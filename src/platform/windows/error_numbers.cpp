/*
 * Folds Windows error codes into negated C error numbers through one switch. Several codes share a
 * number, so the original can't be recovered from the result.
 */
#include "error_numbers.h"

#include <cerrno>
#include <windows.h>

int32_t NegatedErrorNumber(unsigned long windowsError) {
  switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return -ENOENT;
    case ERROR_ACCESS_DENIED:
    // A file that another process holds open or locked looks the same to the caller as a refused
    // permission.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD: return -EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return -EEXIST;
    case ERROR_DIRECTORY: return -ENOTDIR;
    case ERROR_WRITE_PROTECT: return -EROFS;
    case ERROR_INVALID_HANDLE: return -EBADF;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return -ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return -ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return -EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return -ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY: return -ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE: return -EXDEV;
    case ERROR_BUSY:
    case ERROR_SEM_TIMEOUT: return -EBUSY;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED: return -ENOSYS;
    // Even ERROR_SUCCESS ends here, so the result is negative for every input.
    default: return -EIO;
  }
}

// Call it right after the failing call, as a later one may overwrite the thread's last error.
int32_t LastNegatedErrorNumber() { return NegatedErrorNumber(GetLastError()); }
