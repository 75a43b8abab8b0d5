// The update of one instrument as one call: connect, identify and check it,
// save its settings, have its loader erase and reprogram the flash,
// reconnect, check the new firmware, restore the settings, set the clock and
// erase old data. What it is asked and the objects it works with go in; a
// small observer takes its status, progress, boxes and questions and tells it
// whether to stop; the result, the instrument found and the backup kept come
// out. The window, the console, several ports at once and the station all
// run an update through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instrument_types.h"
#include "line_clock.h"
#include "maker_contact.h"
#include "orva_bsl_host.h"
#include "orva_log.h"
#include "orva_protocol.h"
#include "user_boxes.h"

// The tag of the updater's own lines in the log: the run's and those of the
// window's and the console's notices.
inline constexpr const char* kUpdaterLogTag = "OrvaBSL frmMain";

// Result codes of the update run (below them, the codes of the layers pass
// through).
enum : int32_t {
  kUpdateOk = 1,
  kUpdateNoConnection = -20,
  kUpdateCancelled = -40,
  kUpdateLoaderUnreachable = -110,
  kUpdateNotAccepted = -120,
  kUpdateWrongDevice = -121,
  kUpdateBatteryLow = -130,
  // The loader runs, no backup is bound to the port, and none was chosen:
  // nothing was changed.
  kUpdateBackupNotChosen = -140,
  // The settings backup cannot be written: nothing was changed.
  kUpdateBackupNotWritten = -141,
};

// Which front end a run's boxes name the ways of.
enum class FrontEnd { kWindow, kConsole };

// How many of the instrument's settings a successful run wrote back.
enum class SettingsRestored { kAll, kSome, kNone };

// "all", "some", "none".
const char* SettingsRestoredName(SettingsRestored restored);

// What one run is asked to do.
struct UpdateRequest {
  std::string portName;
  // The port as the port list shows it: the messages name it so.
  std::string portText;
  // The instrument the loaded image is for, and the program's caption; the
  // messages name both.
  std::string instrumentName;
  std::string caption;
  // Where the backup file goes.
  std::string dataFolder;
  bool fileMode = false;
  bool factoryMode = false;
  // The version of the loaded image.
  uint32_t imageVersion = kBuildImageVersion;
  bool dontEraseData = false;
  // The identity of the adapter behind the port ("" when the system gives
  // none): the port's journal is bound to it.
  std::string portAdapter;
  // A backup the user chose to restore instead of a capture (the console's
  // --restore-from): no capture is made, and the file's kind is checked
  // before anything is erased.
  std::string restoreFrom;
  // One of several updates at once: every log line is marked with the port.
  bool severalPorts = false;
  FrontEnd frontEnd = FrontEnd::kWindow;
  // The maker's web site (scheme and host) the notices' addresses start with.
  std::string makerWebSite = MakerWebSite();
};

// What the run tells whoever shows it, and what it asks.
class UpdateObserver {
 public:
  virtual ~UpdateObserver() = default;
  // The status line changed; the user may act (the window's events run).
  virtual void Status(const std::string& text) = 0;
  // The progress bar's position, 0 to 100.
  virtual void Progress(int32_t position) = 0;
  // Between blocks of long work: the user may act.
  virtual void Idle() = 0;
  // A message box; returns when the user closed it.
  virtual void Tell(const std::string& text, const std::string& title, MessageKind kind) = 0;
  // A question with OK and Cancel.
  virtual AskAnswer Ask(const std::string& text, const std::string& title) = 0;
  // Whether to restore a backup that is not bound to the port: a question
  // only the user answers, never a standing "answer with OK". Without a user
  // to ask, Cancel.
  virtual AskAnswer AskUnboundBackup(const std::string& /*text*/, const std::string& /*title*/) {
    return AskAnswer::kCancel;
  }
  // Whether the user asked the run to stop.
  virtual bool StopAsked() const = 0;
  // The serial number the instrument gets (factory mode), read when its
  // settings go back: the window's field may be filled in during the run.
  // Empty: the instrument keeps its own.
  virtual std::string NewSerialNumber() const = 0;
  // The instrument the run found, and its serial number once the settings
  // were read ("" until then).
  virtual void Found(const InstrumentIdentity&, const std::string& /*serialNumber*/) {}
};

// The objects a run works with; they outlive it.
struct UpdateTools {
  OrvaLog& log;
  Orva_protocol& session;
  OrvaBSLHost& loader;
  LineClock& clock;
};

// How a run ended.
struct UpdateOutcome {
  int32_t result = 0;
  // Seconds the run took, on its clock (0 when it failed).
  uint32_t seconds = 0;
  // The instrument as found before anything changed, and at the end.
  InstrumentIdentity found{};
  InstrumentIdentity identity{};
  // The run's backup file.
  std::string settingsFile;
  // The backup file kept for the user: an earlier run's, or the run's own
  // when the restore failed (empty when none).
  std::string keptBackupFile;
  // The serial number the settings held ("" when none was read).
  std::string serialNumber;
  // Of a run that succeeded: how many settings went back.
  SettingsRestored settingsRestored = SettingsRestored::kAll;
  // The run continued an update the last run on its port left unfinished.
  bool resumed = false;
  // Of a run that found the loader running without a backup bound to its
  // port: the backups it could have restored (none was chosen).
  std::vector<std::string> unboundBackups;
};

// Updates the instrument on `request.portName`. The session and the loader
// are released whatever the end.
UpdateOutcome RunUpdate(const UpdateRequest& request, const UpdateTools& tools, UpdateObserver& observer);

// The status line of a successful run that took `seconds`.
std::string SuccessText(uint32_t seconds);

// The progress one line of the image text adds to the upload.
float UploadIncrementFor(uint32_t imageLength);

// Writes a text the user was shown to the log.
void LogToldUser(OrvaLog& log, const std::string& text);
