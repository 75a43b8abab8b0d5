// The journal of an update on one port: which instrument the run updates,
// which backup file holds its settings, which adapter and port it came on,
// and the last step the run finished. The run writes it to the disk before
// each step changes the instrument, so the next run on that adapter knows
// how far the last one got and which backup is the instrument's own, even
// when the updater was killed or the computer lost its power.
//
// The file is "<name>.port-<port>.backup" in the data folder. Its first line
// names the backup file (as an earlier build wrote and reads it); the other
// lines are "key=value".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The steps of a run, in their order. A journal holds the last one begun
// (the mark is written before the step's effect on the instrument).
enum class JournalStep : int {
  kCaptured,           // the settings are in the backup file; nothing changed yet
  kLoaderStarted,      // "boot" may have been sent
  kEraseBegun,         // the flash (and the settings in it) may be erased
  kImageWritten,       // the whole image is in the flash; the vectors go next
  kFirmwareRestarted,  // the new firmware may run, without its settings
  kSettingsRestored,   // the settings went back
  kDataErased,         // the old data is erased
  kDone,               // the run succeeded
};

// The step's name as the journal keeps it ("erase begun").
const char* JournalStepName(JournalStep step);

struct RunJournal {
  std::string backupFile;  // the backup's whole path (in the journal's folder)
  std::string serialNumber;
  int type = 0;
  // The adapter's identity ("" when the system gives none) and the port's name.
  std::string adapter;
  std::string port;
  // When the backup was made, in universal time (ISO 8601).
  std::string time;
  JournalStep step = JournalStep::kCaptured;
};

// The journal's text.
std::string JournalText(const RunJournal& journal);

// Reads the journal at `path`: false when there is none, or when its first
// line names anything but a plain file (a damaged or foreign file is never
// followed out of the folder). A journal an earlier build wrote (its first
// line alone) reads as a run that started its loader.
bool ReadRunJournal(const std::string& path, RunJournal* journal);

// Writes the journal whole, durably (a new file synced, moved over the old
// one, the folder synced): 0 or a negated system error.
int32_t WriteRunJournal(const std::string& path, const RunJournal& journal);

// Whether `journal` is the journal of the adapter on `port`: by the
// adapter's identity where both have one, by the port's name where neither
// has (a port renumbered after a replug keeps its adapter).
bool JournalBoundTo(const RunJournal& journal, const std::string& port, const std::string& adapter);

// "<folder>/<name>.port-<port>.backup".
std::string PortJournalFileName(const std::string& folder, const std::string& name, const std::string& port);

// "<folder>/<name>.port-<port>.lock": held by the run on the port.
std::string PortLockFileName(const std::string& folder, const std::string& name, const std::string& port);

// Where a journal of another instrument goes when a run on its port starts:
// "<journal without .backup>.sn-<serial number>.backup".
std::string AsideJournalFileName(const std::string& journalFile, const std::string& serialNumber);

// One journal in the data folder.
struct JournalFile {
  std::string path;
  bool aside = false;  // set aside by a later run on its port
  RunJournal journal;
};

// The journals of instrument `name` in `folder`, the port journals first.
std::vector<JournalFile> JournalsIn(const std::string& folder, const std::string& name);
