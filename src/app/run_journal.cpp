/*
 * Stores the state of a run as a short text file and finds such files again in a folder.
 * JournalText and ReadRunJournal are the two sides of one format: the writer keeps only the bare
 * name of the backup, and the reader joins it to the folder the journal lies in. JournalsIn
 * recognizes files by the prefix, mark and suffix that PortJournalFileName and
 * AsideJournalFileName put into their names, so these must change together.
 */
#include "run_journal.h"

#include <cstdlib>
#include <iterator>

#include "data_folder.h"
#include "files.h"
#include "port_backups.h"

namespace {

// No journal comes near this; a longer file is not one.
constexpr size_t kJournalLimit = 4096;
constexpr size_t kMaxFileNameLength = 255;

// Indexed by the value of JournalStep, so the order must match the enum. The names are also what
// the files hold: after renaming one, ReadRunJournal refuses journals written with the old name.
constexpr const char* kStepNames[] = {
    "captured",           "loader started",    "erase begun", "image written",
    "firmware restarted", "settings restored", "data erased", "done",
};

constexpr const char* kJournalSuffix = ".backup";
constexpr const char* kAsideMark = ".sn-";

// Refusing a leading dot rules out "." and "..", and no slash passes the loop, so the name cannot
// lead out of the folder it is joined to.
bool isPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > kMaxFileNameLength || name[0] == '.') return false;
  for (char c : name) {
    const bool part = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.';
    if (!part) return false;
  }
  return true;
}

// A value on one line of its own.
std::string oneLine(std::string value) {
  // A line break inside a value would start a line that reads as another key: "A\nstep=done"
  // becomes "A_step=done".
  for (char& c : value) {
    if (c == '\n' || c == '\r') c = '_';
  }
  return value;
}

bool stepNamed(const std::string& name, JournalStep* step) {
  for (size_t i = 0; i < std::size(kStepNames); ++i) {
    if (name == kStepNames[i]) {
      *step = static_cast<JournalStep>(i);
      return true;
    }
  }
  return false;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const char* JournalStepName(JournalStep step) { return kStepNames[static_cast<size_t>(step)]; }

std::string JournalText(const RunJournal& journal) {
  return FileNameOf(journal.backupFile) + "\n" +                       //
         "serial=" + oneLine(journal.serialNumber) + "\n" +             //
         "type=" + std::to_string(journal.type) + "\n" +                //
         "adapter=" + oneLine(journal.adapter) + "\n" +                 //
         "port=" + oneLine(journal.port) + "\n" +                       //
         "time=" + oneLine(journal.time) + "\n" +                       //
         "step=" + JournalStepName(journal.step) + "\n";
}

bool ReadRunJournal(const std::string& path, RunJournal* journal) {
  std::string text;
  // One byte more than the limit is asked for, so that a file that is too long shows as 4097 bytes
  // instead of passing as a cut one of 4096.
  if (ReadFileHead(path, kJournalLimit + 1, &text) != 0 || text.size() > kJournalLimit) return false;
  size_t end = text.find('\n');
  // Without a line break `end` is npos: the whole text is the name and the loop below does not
  // run.
  const std::string first = text.substr(0, end);
  if (!isPlainFileName(first)) return false;
  // Filled apart from the caller's journal, which stays untouched when a later line is refused.
  RunJournal read;
  read.backupFile = FileInFolder(folderOf(path), first);
  // An earlier build recorded the backup of a run of several ports only, and
  // read it back when it found the loader running.
  read.step = JournalStep::kLoaderStarted;
  while (end != std::string::npos) {
    const size_t start = end + 1;
    end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t equals = line.find('=');
    // Skips lines without '=', among them the empty one after the final line break. Unknown keys
    // are passed over too.
    if (equals == std::string::npos) continue;
    // The first '=' splits the line, so a value may hold more of them: "port=a=b" gives "a=b".
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "serial") {
      read.serialNumber = value;
    } else if (key == "type") {
      // Text that does not start with a number reads as 0, the same as a missing line.
      read.type = std::atoi(value.c_str());
    } else if (key == "adapter") {
      read.adapter = value;
    } else if (key == "port") {
      read.port = value;
    } else if (key == "time") {
      read.time = value;
    } else if (key == "step" && !stepNamed(value, &read.step)) {
      // An unknown step refuses the whole journal, as keeping the default would misstate how far
      // the run got.
      return false;
    }
  }
  *journal = read;
  return true;
}

int32_t WriteRunJournal(const std::string& path, const RunJournal& journal) {
  return ReplaceFileContent(path, JournalText(journal));
}

bool JournalBoundTo(const RunJournal& journal, const std::string& port, const std::string& adapter) {
  // When only one side has an adapter identity the two do not match, even if the port names are
  // equal.
  if (!journal.adapter.empty() || !adapter.empty()) return journal.adapter == adapter;
  return journal.port == port;
}

std::string PortJournalFileName(const std::string& folder, const std::string& name, const std::string& port) {
  return FileInFolder(folder, name + ".port-" + FileNamePart(port) + kJournalSuffix);
}

std::string PortLockFileName(const std::string& folder, const std::string& name, const std::string& port) {
  return FileInFolder(folder, name + ".port-" + FileNamePart(port) + ".lock");
}

std::string AsideJournalFileName(const std::string& journalFile, const std::string& serialNumber) {
  // `journalFile` must end in ".backup", since the cut goes by length alone. With parts that
  // FileNamePart leaves as they are, "m.port-A.backup" and serial number 12 give
  // "m.port-A.sn-12.backup".
  const std::string stem = journalFile.substr(0, journalFile.size() - std::string(kJournalSuffix).size());
  return stem + kAsideMark + FileNamePart(serialNumber) + kJournalSuffix;
}

std::vector<JournalFile> JournalsIn(const std::string& folder, const std::string& name) {
  // Its length is also where the search for ".sn-" starts, so that a mark inside `name` does not
  // count.
  const std::string prefix = name + ".port-";
  std::vector<std::string> names;
  FileNamesInFolder(folder, &names);
  std::vector<JournalFile> found;
  std::vector<JournalFile> aside;
  for (const std::string& file : names) {
    if (file.compare(0, prefix.size(), prefix) != 0 || !endsWith(file, kJournalSuffix)) continue;
    JournalFile entry;
    entry.path = FileInFolder(folder, file);
    // A port's part of the name holds no '.': only a journal set aside does.
    entry.aside = file.find(kAsideMark, prefix.size()) != std::string::npos;
    if (!ReadRunJournal(entry.path, &entry.journal)) continue;
    (entry.aside ? aside : found).push_back(entry);
  }
  found.insert(found.end(), aside.begin(), aside.end());
  return found;
}
