// A file of records that several runs and several programs on one computer
// append to at once: each record is added whole in one write, under an
// exclusive lock of the whole file, at the end as it is found under the lock,
// and is on the disk before the call returns. Paths are UTF-8. Every call
// returns 0 or a negated system error number.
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

// Reads at most `limit` bytes of `path` under a shared lock, so that no
// append is under way while it is read.
int32_t ReadFileLocked(const std::string& path, size_t limit, std::string* content);
