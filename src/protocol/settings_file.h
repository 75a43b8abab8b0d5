// The settings backup file: the settings captured from an instrument, kept
// on disk as key="value" lines under a header, one body per instrument
// family (loggers, digital sensors, every other kind). The APN password and
// the auth key are kept sealed for the current user.
#pragma once

#include <cstdint>

class Orva_protocol;

// Writes the body of the session's instrument family to `path` (mode
// 0600), ending the logger and instrument bodies with the "captured" line.
// The file is written beside `path` and renamed over it: on any failure the
// file at `path` is the previous one, whole. Returns 1, -10 (no path), a
// file error (-102, -105, -106, or -1000 minus the system error number) or
// the credential box's code.
int32_t WriteInfoFile(Orva_protocol& session, const char* path);

// Reads `path` into the settings record of the session's family and sets
// `savedMask`. A file with the "captured" line gives back exactly the
// settings it records (an instrument's as far as the connected firmware
// captures them); a file without it is read by the kind's earlier keys.
// Returns 1, -10 (no path), -102 (no such file), -105 (access denied), -106
// (bad handle), -1000 minus another system error number, -60 (no memory, or
// a file larger than any settings file), -13 (a type without settings) or
// -30 (a file of another family or kind, or a "captured" line without a
// mask; no field changed). A sealed credential that does not open is left
// empty with its bit unset (the instrument keeps its own value) and
// logged; the reading goes on.
int32_t ReadInfoFile(Orva_protocol& session, const char* path);
