/*
 * Carries one update from request to record: it fills the request from the environment and the
 * setup, builds a log, session and loader for this run alone, and hands them to RunUpdate. The
 * observer is wrapped on the way in, so that the last failure or question shown can serve as the
 * ending message. That message and the outcome then go into the record, if the setup names a
 * record file.
 */
#include "station_run.h"

#include <cstring>

#include "port_backups.h"
#include "port_identity.h"
#include "run_record_of.h"

namespace {

// Passes everything on to the bay's observer and keeps the last box that
// told of a failure or asked, for the run's ending message.
class EndingWatch : public UpdateObserver {
 public:
  explicit EndingWatch(UpdateObserver& bay) : bay_(bay) {}
  const std::string& lastBox() const { return lastBox_; }

  void Status(const std::string& text) override { bay_.Status(text); }
  void Progress(int32_t position) override { bay_.Progress(position); }
  void Idle() override { bay_.Idle(); }
  void Tell(const std::string& text, const std::string& title, MessageKind kind) override {
    // Warnings and information pass through without being kept, so a later notice does not replace
    // the error that explains the ending.
    if (kind == MessageKind::kError) lastBox_ = text;
    bay_.Tell(text, title, kind);
  }
  AskAnswer Ask(const std::string& text, const std::string& title) override {
    // Kept before the answer is known: a question counts as the last box whatever the user
    // replies.
    lastBox_ = text;
    return bay_.Ask(text, title);
  }
  AskAnswer AskUnboundBackup(const std::string& text, const std::string& title) override {
    lastBox_ = text;
    return bay_.AskUnboundBackup(text, title);
  }
  bool StopAsked() const override { return bay_.StopAsked(); }
  std::string NewSerialNumber() const override { return bay_.NewSerialNumber(); }
  void Found(const InstrumentIdentity& identity, const std::string& serialNumber) override {
    bay_.Found(identity, serialNumber);
  }

 private:
  UpdateObserver& bay_;
  std::string lastBox_;
};

}  // namespace

StationRunEnd RunStationUpdate(const AppEnvironment& environment, const StationSetup& setup, const std::string& port,
                               UpdateObserver& observer) {
  UpdateRequest request;
  request.portName = port;
  // The run looks at its own port alone: listing every port would open each.
  request.portText = PortDisplayNameOf(port, environment.portOptions);
  request.portAdapter = PortAdapterIdentity(port, environment.portOptions);
  request.instrumentName = setup.instrumentName;
  request.caption = setup.caption;
  request.dataFolder = setup.dataFolder;
  request.fileMode = setup.fileMode;
  request.factoryMode = setup.factoryMode;
  request.severalPorts = true;
  request.frontEnd = FrontEnd::kWindow;
  request.makerWebSite = environment.makerWebSite;

  LineClock* clock = environment.clock;
  // The session and the loader are given the log's address, so the log is declared before them and
  // destroyed after them.
  OrvaLog log(setup.errorFile, kLogDetail);
  Orva_protocol session(&log, environment.accessCode, clock);
  OrvaBSLHost loader(&log, environment.image ? *environment.image : EmbeddedFirmwareImage(), clock);
  loader.SetBootGuardWord(environment.bootGuardWord);

  EndingWatch watch(observer);
  StationRunEnd end;
  end.outcome = RunUpdate(request, UpdateTools{log, session, loader, clock ? *clock : SystemClock()}, watch);
  const int32_t result = end.outcome.result;
  // This run has no error text of its own, hence the empty string: a failure is told by the last
  // box or by the user's stop.
  end.message = RunEndingMessage(result, end.outcome, std::string(), watch.lastBox(), observer.StopAsked());
  if (setup.recordFile.empty()) return end;

  // A serial number the run noted comes first; only without one is it taken from what the session
  // captured.
  const std::string serialNumber =
      end.outcome.serialNumber.empty() ? CapturedSerialNumber(session) : end.outcome.serialNumber;
  const RunRecord record = RecordOfRun({port, observer.NewSerialNumber(), setup.recordedFirmware}, result,
                                       end.outcome, serialNumber, end.message);
  // `written` is a negated error number, so -written is what strerror expects. A failed append is
  // reported beside the outcome and leaves the result of the update as it was.
  if (const int32_t written = AppendRunRecord(setup.recordFile, record); written < 0) {
    end.recordError = "Could not write the record file " + setup.recordFile + ": " + std::strerror(-written);
    log.LogPrint(kLogFailure, kUpdaterLogTag, "Could not write the record file %s (error %d)",
                 setup.recordFile.c_str(), static_cast<int>(written));
  }
  return end;
}
