// Files the updater keeps (the log, settings backups, port records, the key
// file) and the files the user names (firmware files, dumps), by path in
// UTF-8 on every system (on Windows through the wide-character calls, so
// that names outside the system's code page open too). Every call returns 0 or a negated system error number;
// a file that must not be lost is replaced whole or not at all.
//
// Every call that gives a file a name (ReplaceFileContent, PlaceNewFile,
// MoveFileOver, MoveFileUnlessTaken) makes that name durable before it
// returns: on POSIX systems the folders whose entries changed are synced,
// on Windows the move is written through. When that last sync fails, the
// call returns its negated error number although the file is in place
// under its new name: the name may not survive a power cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// Appends `bytes` in one write, making the file (readable by its owner only)
// when it is missing. Lines written so by several runs never interleave.
int32_t AppendToFile(const std::string& path, std::string_view bytes);

// The file's size in bytes in `size`.
int32_t FileSize(const std::string& path, uint64_t* size);

// When the file (not what a link names) was last written, in `when`.
int32_t FileModifiedTime(const std::string& path, std::time_t* when);

// Reads the file, at most `limit` bytes of it, into `content`; `opened`
// (when given) tells a file that did not open from one that failed to read.
int32_t ReadFileHead(const std::string& path, size_t limit, std::string* content, bool* opened = nullptr);

// Reads the file from byte `offset` on, at most `limit` bytes of it, into
// `content` (empty when the file is shorter than `offset`).
int32_t ReadFileFrom(const std::string& path, uint64_t offset, size_t limit, std::string* content);

// Reads a regular file the user chose, never through a symbolic link and
// without waiting on a named pipe: at most `limit` bytes of it. A folder
// gives -EISDIR, anything else that is no regular file -EINVAL.
int32_t ReadRegularFileHead(const std::string& path, size_t limit, std::string* content);

// The file's name without its folder: what follows the last folder
// separator ('/', and on Windows '\\' as well).
std::string FileNameOf(const std::string& path);

// Whether `path` names a folder.
bool IsFolder(const std::string& path);

// Where a replacement failed: making the new file, writing and placing it,
// or syncing its folder once it was placed.
enum class ReplaceStep { Create, Write, SyncFolder };

// Replaces the file's content: written to a new file in the same folder
// (readable by its owner only), flushed to the disk and moved over the old
// one, then the folder synced, so the file is the old one whole or the new
// one whole, never missing or cut short. On a failure before the move the
// new file is removed and the old one left; `failed` (when given) says at
// which step. After SyncFolder the new content is in place.
int32_t ReplaceFileContent(const std::string& path, std::string_view content, ReplaceStep* failed = nullptr);

// Makes the file with `content` (readable by its owner only) unless a file of
// that name is there (-EEXIST): written whole under a name of its own first
// and flushed to the disk before it takes its name, so no one ever reads it
// half written and a power cut never leaves it empty; then its folder is
// synced (a failure there: the file is in place, see above).
int32_t PlaceNewFile(const std::string& path, std::string_view content);

// Writes `content` as the whole file, in place: the file is made when
// missing (with the permissions the user's files get) and cut to `content`
// when there. For files the user names, which keep their place and access.
// `opened` (when given) tells a file that could not be made or opened from
// one that failed to write.
int32_t WriteWholeFile(const std::string& path, std::string_view content, bool* opened = nullptr);

// The names (without the folder) of the entries in `folder`, "." and ".."
// left out, into `names`.
int32_t FileNamesInFolder(const std::string& folder, std::vector<std::string>* names);

// Gives the file `from` the name `to`, replacing a file of that name; the
// folders synced (a failure there: the file is moved, see above).
int32_t MoveFileOver(const std::string& from, const std::string& to);

// Gives the file `from` the name `to` unless a file of that name is there:
// 1 when moved, 0 when the name is taken, or a negated system error (after
// a failed folder sync the file is moved all the same, see above).
int32_t MoveFileUnlessTaken(const std::string& from, const std::string& to);

// Removes the file; a file that is not there is no failure.
int32_t RemoveFile(const std::string& path);
