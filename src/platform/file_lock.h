// A lock that one run holds on a file for as long as it runs, so that a
// second run on the same resource (another window, another command line)
// learns at once that it is taken. The system keeps the lock with the open
// file: it ends with the object, or with the process however the process
// ends (a crash, a kill), so no lock outlives its holder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A lock this process holds on a file until the object ends (or the process ends: the system then releases it, also after a kill).
class HeldFileLock {
 public:
  virtual ~HeldFileLock() = default;
};

// Takes the exclusive lock of `path` (made, readable by its owner only, when missing) without waiting: 1 with *lock set, 0 when another holder has it (another process, or another HeldFileLock of this process on the same file), or a negated system error.
//
// The lock belongs to the file the name leads to when it is taken: a file
// later renamed over `path` is another file, whose lock is free. So lock a
// file of its own that is only ever opened, never replaced, and keep nothing
// to read in it (on Windows no other handle may read or write a byte of a
// locked file). Its content is left as it is. On Windows the file gets the
// access its folder gives (the user's own folders: the user's alone).
int32_t TakeFileLock(const std::string& path, std::unique_ptr<HeldFileLock>* lock);
