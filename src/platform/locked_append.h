// A file of records that several runs and several programs on one computer
// append to at once: each record is added whole in one write, under an
// exclusive lock of the whole file, at the end as it is found under the lock,
// and (for the records of AppendLineLocked) is on the disk before the call
// returns. The file may be cut to its tail under the same lock. Paths are
// UTF-8. Every call returns 0 or a negated system error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Opens `path` for appending, making it empty when it is missing, and closes
// it: whether records can be added there. A missing folder gives -ENOENT, a
// folder of that name -EISDIR (-EACCES on Windows), a file where a folder of
// the path should be -ENOTDIR (-ENOENT on Windows).
int32_t CheckAppendable(const std::string& path);

// Appends the whole line `line` (ending in a line break) to `path`, making
// the file when it is missing. Under the lock: an empty file gets `head`
// first; a file whose last byte is no line break (a line torn by a crash)
// gets one first, so the new line starts clean. Then one write and a sync
// to the disk.
int32_t AppendLineLocked(const std::string& path, std::string_view head, std::string_view line);

// Appends `bytes` to `path` in one write under the exclusive lock, making the
// file (readable by its owner only) when it is missing. Not synced: for a
// file written line by line as things happen (the error file). An append
// that waited for a cut goes into the file the cut left under the name.
int32_t AppendLocked(const std::string& path, std::string_view bytes);

// Under the exclusive lock, keeps only what follows the first `boundary` byte
// among the last `count` bytes of `path` (nothing when there is none there);
// a file shorter than `count` stays as it is. On POSIX systems the kept part
// goes to a new file moved over the old one, so a failure leaves the file
// whole; on Windows, where a file others hold open cannot be replaced, it is
// written over the start of the file, which is then cut after it.
int32_t KeepTailLocked(const std::string& path, uint64_t count, char boundary);

// Reads at most `limit` bytes of `path` under a shared lock, so that no
// append is under way while it is read.
int32_t ReadFileLocked(const std::string& path, size_t limit, std::string* content);
