/*
 * Simulates one instrument as a state machine driven by single bytes. Receive routes each byte by
 * mode_ to the firmware, radio module, SDI-12 sensor or loader handling; their answers go through
 * Emit into output_, where they wait for TakeOutput, and Record keeps a transcript. The caller
 * also reports port opens, closes and rate changes, and polls TakeHangUp. Time enters as nowMs:
 * BeginRestart sets a deadline that Tick checks. The handlers share line_ and lineOverflow_, and
 * the configured faults can refuse, alter or suppress traffic along the way.
 */
#include "sim_instrument.h"

#include "instrument_types.h"

namespace {

constexpr size_t kMaxFirmwareLine = 256;
// A frame is at most the letter, 512 payload characters, '.' and 4 digits.
constexpr size_t kMaxFrameLine = 1 + BslLoader::kMaxPayload + 1 + 4;
constexpr size_t kTranscriptText = 80;
constexpr char kNoise = '\xFF';
// What a garbled answer holds instead of its text: no prompt, no loader
// answer character, some of it not even ASCII.
constexpr const char* kGarbledText = "\xFE%~\x13&\xFFq\x7F";

bool Printable(char c) { return c >= 0x20 && c < 0x7F; }

// Bounds the text kept per transcript entry; the full length of the input is stored beside it.
std::string Cut(const std::string& text) { return text.size() > kTranscriptText ? text.substr(0, kTranscriptText) : text; }

// Flash as the instrument leaves the factory: the kind's firmware image of
// `version` (empty: the kind's own), ready before the firmware first runs.
FlashModel FactoryFlash(const InstrumentProfile& profile, const std::string& version) {
  const InstrumentTypeInfo& row = InstrumentTypeRow(profile.type);
  FlashModel flash(row);
  const std::string text = std::string(row.code) + " " + (version.empty() ? profile.defaultVersion : version);
  flash.Program(MakeSyntheticImage(row.mainFlashStart, text));
  return flash;
}

}  // namespace

const char* SimModeName(SimMode mode) {
  switch (mode) {
    case SimMode::Firmware: return "firmware";
    case SimMode::LoaderWaiting: return "loader-waiting";
    case SimMode::LoaderAttached: return "loader-attached";
    case SimMode::Restarting: return "restarting";
    case SimMode::Unplugged: return "unplugged";
  }
  return "unknown";
}

// Members are built in declaration order, so flash_ is ready before loader_ and shell_ receive it.
// The sensor keeps a reference to its options, so it must get the member options_.sensor and not
// the caller's argument. A loaderBaud of 0 selects the rate of the instrument type, and a
// timeScale of 0 gives a restart without delay.
SimInstrument::SimInstrument(const SimOptions& options, const InstrumentProfile& profile)
    : options_(options),
      profile_(profile),
      loaderBaud_(options.loaderBaud ? options.loaderBaud : InstrumentTypeRow(profile.type).loaderBaudRate),
      restartDelayMs_(static_cast<uint32_t>(InstrumentTypeRow(profile.type).restartDelayMs * options.timeScale)),
      flash_(FactoryFlash(profile, options.version)),
      loader_(flash_),
      shell_(profile_, options_, flash_),
      sensor_(options_.sensor) {
  if (options_.faults.startInLoader) {
    mode_ = SimMode::LoaderAttached;
    baud_ = loaderBaud_;
  }
  if (options_.radio.module) radio_ = std::make_unique<SimRadioModule>(options_.radio);
  // The first entry gives the starting rates; later ones are added when either side changes.
  baudHistory_.push_back({0, hostBaud_, baud_});
}

// The command is compared as a prefix, so an empty one matches each line. With occurrence 2 the
// first match passes, the second switches the fault on and already suffers it, and later matches
// do too. Restarting does not reset the count, so a fault that has been cleared stays off when
// further matches come.
SimTriggeredFault SimInstrument::TriggeredFaultOn(const std::string& line) {
  const SimFaultTrigger& trigger = options_.faults.trigger;
  if (trigger.fault == SimTriggeredFault::None) return SimTriggeredFault::None;
  const bool matches = line.rfind(trigger.command, 0) == 0;
  if (matches && ++triggerMatches_ == trigger.occurrence) {
    triggerOn_ = true;
    triggerFired_ = true;
  }
  if (!triggerOn_) return SimTriggeredFault::None;
  // A hang-up or cut cable concerns the whole line, whatever is sent next; the other faults act on
  // matching lines and let the rest through.
  const bool lineWide = trigger.fault == SimTriggeredFault::HangUp || trigger.fault == SimTriggeredFault::CutCable;
  return lineWide || matches ? trigger.fault : SimTriggeredFault::None;
}

bool SimInstrument::LineDead() const {
  const SimTriggeredFault fault = options_.faults.trigger.fault;
  return triggerOn_ && (fault == SimTriggeredFault::CutCable || fault == SimTriggeredFault::HangUp);
}

// Queues bytes at the current rate. Neighbouring output at one rate is merged, while a rate change
// starts a new Emission, so bytes queued earlier keep the rate they were sent at. Noise goes
// before answers, not before the echo or the loader's "$$", and an empty answer returns early and
// so produces no noise either.
void SimInstrument::Emit(const std::string& bytes, bool answer) {
  if (options_.faults.silent || cableCut_ || LineDead() || bytes.empty()) return;
  std::string sent = answer ? std::string(options_.faults.garbageBytes, kNoise) + bytes : bytes;
  if (!output_.empty() && output_.back().baud == baud_) {
    output_.back().bytes += sent;
  } else {
    output_.push_back({sent, baud_});
  }
}

// The swap leaves output_ empty, so each emission is handed out once.
std::vector<Emission> SimInstrument::TakeOutput() {
  std::vector<Emission> out;
  out.swap(output_);
  return out;
}

bool SimInstrument::TakeHangUp() {
  const bool hangUp = hangUp_;
  hangUp_ = false;
  return hangUp;
}

void SimInstrument::Record(uint64_t nowMs, const std::string& line, size_t length, const std::string& answer) {
  Record(nowMs, SimModeName(mode_), line, length, answer);
}

void SimInstrument::Record(uint64_t nowMs, const char* mode, const std::string& line, size_t length,
                           const std::string& answer) {
  transcript_.push_back({nowMs, mode, Cut(line), length, Cut(answer)});
  // The oldest entry makes room: the 5001st push removes the first and raises transcriptDropped_
  // to 1.
  if (transcript_.size() > kMaxTranscript) {
    transcript_.pop_front();
    ++transcriptDropped_;
  }
}

// An unchanged rate returns early, so baudHistory_ holds real changes, each with both sides' rates
// at that moment.
void SimInstrument::SetBaud(uint32_t baud, uint64_t nowMs) {
  if (baud == baud_) return;
  baud_ = baud;
  baudHistory_.push_back({nowMs, hostBaud_, baud_});
}

void SimInstrument::NoteHostBaud(uint32_t baud, uint64_t nowMs) {
  if (baud == hostBaud_) return;
  hostBaud_ = baud;
  baudHistory_.push_back({nowMs, hostBaud_, baud_});
}

void SimInstrument::Receive(const std::string& bytes, uint64_t nowMs) {
  for (char c : bytes) {
    // Tested for each byte, because an earlier byte of the same batch may have completed the line
    // that cut the cable. The mode is read afresh for the same reason: bytes after a command that
    // starts the loader already go to WaitingByte.
    if (options_.faults.silent || cableCut_ || LineDead()) {
      ++ignoredBytes_;
      continue;
    }
    switch (mode_) {
      case SimMode::Firmware: FirmwareByte(c, nowMs); break;
      case SimMode::LoaderWaiting: WaitingByte(c, nowMs); break;
      case SimMode::LoaderAttached: AttachedByte(c, nowMs); break;
      case SimMode::Restarting:
      case SimMode::Unplugged: ++ignoredBytes_; break;
    }
  }
}

void SimInstrument::FirmwareByte(char c, uint64_t nowMs) {
  // The radio module sees the byte first; in its command mode it consumes everything, including
  // '|' and '!'.
  if (radio_ && RadioModuleByte(c, nowMs)) return;
  if (profile_.sdi12Bus && c == '|') {
    BusWake(nowMs);
  } else if (profile_.sdi12Bus && c == '!') {
    // The '!' is stored without a length check because the sensor requires it as the last
    // character. The line can thus reach 257 characters, but BusCommand empties it at once.
    line_.push_back(c);
    BusCommand(nowMs);
  } else if (c == '\r') {
    FirmwareLine(nowMs);
  } else if (c == '\n') {
    // Line feeds end nothing: "login" arrives as "...\n\r".
  } else if (!Printable(c)) {
    ++ignoredBytes_;
  } else if (line_.size() < kMaxFirmwareLine) {
    line_.push_back(c);
  } else {
    // The excess is dropped and the line marked, so that its end is answered with an error or with
    // silence instead of running a shortened command.
    lineOverflow_ = true;
  }
}

// The radio module takes "+++" and, in its command mode, every line.
bool SimInstrument::RadioModuleByte(char c, uint64_t nowMs) {
  if (!radio_->commandMode()) {
    // The first two '+' went into line_ like ordinary characters, so the third counts when line_
    // is exactly "++". "a+++" therefore stays firmware input.
    if (c != '+' || line_ != "++") return false;
    line_.clear();
    const std::string answer = radio_->EnterCommandMode();
    Record(nowMs, "radio-module", "+++", 3, answer);
    Emit(answer, true);
    return true;
  }
  if (c == '\r') {
    const std::string line = line_;
    line_.clear();
    lineOverflow_ = false;
    const std::string answer = radio_->AtCommand(line);
    Record(nowMs, "radio-module", line, line.size(), answer);
    Emit(answer, true);
  } else if (Printable(c) && line_.size() < kMaxFirmwareLine) {
    line_.push_back(c);
  } else if (c != '\n') {
    // Printable characters beyond the length limit end up here too and are counted as ignored.
    ++ignoredBytes_;
  }
  return true;
}

void SimInstrument::FirmwareLine(uint64_t nowMs) {
  const std::string line = line_;
  const bool overflow = lineOverflow_;
  line_.clear();
  lineOverflow_ = false;
  // The echo goes out before the fault is evaluated, so even the line that triggers a hang-up or
  // cut is still echoed.
  if (options_.faults.echo) Emit(line + "\r", false);
  std::string airAnswer;
  // A line taken by the radio's air side returns before TriggeredFaultOn, so it does not count as
  // an occurrence.
  if (radio_ && !overflow && radio_->AirLine(line, &airAnswer)) {
    Record(nowMs, "radio-air", FirmwareShell::TranscriptText(line), line.size(), airAnswer);
    Emit(airAnswer, true);
    return;
  }
  const SimTriggeredFault fault = TriggeredFaultOn(line);
  // This sets a flag for the caller to collect with TakeHangUp; LineDead already blocks the line
  // in the meantime.
  if (fault == SimTriggeredFault::HangUp) hangUp_ = true;
  if (fault == SimTriggeredFault::HangUp || fault == SimTriggeredFault::CutCable) {
    Record(nowMs, FirmwareShell::TranscriptText(line), line.size(), "");
    return;
  }
  FirmwareReply reply{"\rERROR\r>"};
  // An overlong or refused line keeps the error reply and does not reach the shell, so it changes
  // no settings.
  if (!overflow && fault != SimTriggeredFault::Refusal) reply = shell_.Execute(line, nowMs);
  if (fault == SimTriggeredFault::Garbage) reply.answer = std::string("\r") + kGarbledText + "\r>";
  // Garbage and silence replace the answer after the shell has run the command. Its effects remain
  // and its action below is still carried out, so a rate change happens even if the host hears
  // nothing.
  if (fault == SimTriggeredFault::Silence) reply.answer.clear();
  Record(nowMs, FirmwareShell::TranscriptText(line), line.size(), shell_.TranscriptAnswer(line, reply.answer));
  Emit(reply.answer, true);
  switch (reply.action) {
    case FirmwareReply::Action::None:
      break;
    case FirmwareReply::Action::ChangeBaud:
      // The answer was queued above at the old rate; switching earlier would send it at a rate the
      // host does not expect yet.
      SetBaud(reply.baud, nowMs);
      break;
    case FirmwareReply::Action::StartLoader:
      // The loader takes over at its own rate and announces itself.
      mode_ = SimMode::LoaderWaiting;
      // The rate must change before "$$" is emitted, since Emit stamps bytes with the current one.
      SetBaud(loaderBaud_, nowMs);
      Emit("$$", false);
      break;
  }
}

void SimInstrument::BusWake(uint64_t nowMs) {
  // The comm device readies its bus; whatever was typed before is dropped.
  line_.clear();
  lineOverflow_ = false;
  sensor_.Wake();
  Record(nowMs, "|", 1, "");
}

void SimInstrument::BusCommand(uint64_t nowMs) {
  const std::string command = line_;
  const bool overflow = lineOverflow_;
  line_.clear();
  lineOverflow_ = false;
  // An overlong command is not passed to the sensor and stays unanswered, though it is still
  // recorded.
  const std::string answer = overflow ? "" : sensor_.Answer(command);
  Record(nowMs, command, command.size(), answer);
  Emit(answer, true);
}

// Works on single bytes without line_. A carriage return gets "$", and 'P' attaches the loader;
// other printable characters are swallowed without being counted as ignored.
void SimInstrument::WaitingByte(char c, uint64_t nowMs) {
  if (c == '\r') {
    Record(nowMs, "", 0, "$");
    Emit("$", true);
  } else if (c == 'P') {
    // Recorded before the mode changes, so the transcript lists this exchange under
    // "loader-waiting".
    Record(nowMs, "P", 1, "#");
    Emit("#", true);
    mode_ = SimMode::LoaderAttached;
  } else if (!Printable(c) && c != '\n') {
    ++ignoredBytes_;
  }
}

void SimInstrument::AttachedByte(char c, uint64_t nowMs) {
  if (c == '\r') {
    if (line_.empty() && !lineOverflow_) {
      // A bare carriage return is no frame: the attached loader says it is busy.
      Record(nowMs, "", 0, "?\r");
      Emit("?\r", true);
    } else {
      LoaderFrame(nowMs);
    }
  } else if (c == '\n') {
  } else if (!Printable(c)) {
    ++ignoredBytes_;
  } else if (line_.size() < kMaxFrameLine) {
    line_.push_back(c);
  } else {
    lineOverflow_ = true;
  }
}

void SimInstrument::LoaderFrame(uint64_t nowMs) {
  const std::string line = line_;
  const bool overflow = lineOverflow_;
  line_.clear();
  lineOverflow_ = false;
  // Counts from 1, so a fault setting of 0 names no frame. Refused, overlong and repeated frames
  // count as well.
  const uint32_t number = ++framesReceived_;
  const SimFaults& faults = options_.faults;

  const SimTriggeredFault fault = TriggeredFaultOn(line);
  if (fault == SimTriggeredFault::HangUp) hangUp_ = true;
  if (fault == SimTriggeredFault::HangUp || fault == SimTriggeredFault::CutCable) {
    Record(nowMs, FirmwareShell::TranscriptText(line), line.size(), "");
    return;
  }

  FrameOutcome outcome;
  // Refusal is tied to the text of the frame, not its number, so that resending it is refused too.
  // With refuseCount 2, the frame and its first repeat get "-", and the next repeat reaches the
  // loader. Different frames in between pass and use up no refusal.
  if (faults.refuseFrame != 0 && number == faults.refuseFrame) {
    refusedFrame_ = line;
    refusalsLeft_ = faults.refuseCount;
  }
  if (fault == SimTriggeredFault::Refusal) {
    outcome.answer = "-\r";
  } else if (refusalsLeft_ > 0 && line == refusedFrame_) {
    --refusalsLeft_;
    outcome.answer = "-\r";
  } else if (overflow) {
    outcome.answer = "?\r";
  } else {
    outcome = loader_.HandleFrame(line);
    // The shell holds its own settings, so they must be reset along with the erased flash.
    if (outcome.infoErased) shell_.ResetSettings();
    // The restart waits for HostClosed; until then the loader goes on answering frames.
    if (outcome.vectorsSet) restartPending_ = true;
    if (outcome.reservedViolation) violations_.push_back({nowMs, line[0] == 'X' ? "erase" : "write", outcome.address});
    if (fault == SimTriggeredFault::Garbage) outcome.answer = std::string(kGarbledText) + "\r";
    // As with firmware lines, the loader has already processed the frame, so flash may have
    // changed although the host gets no usable answer.
    if (fault == SimTriggeredFault::Silence) outcome.answer.clear();
  }

  const bool dropped = number == faults.dropAnswerFrame;
  // A host may send "boot" or "login" to a loader it takes for the firmware.
  Record(nowMs, FirmwareShell::TranscriptText(line), line.size(), dropped ? "" : outcome.answer);
  if (!dropped) Emit(outcome.answer, true);
  // Set after Emit, which would otherwise discard the answer: the host still gets the reply to
  // this frame and then loses the line.
  if (number == faults.cutAfterFrames) cableCut_ = true;
  if (number == faults.hangUpAfterFrames) hangUp_ = true;
}

void SimInstrument::HostOpened(uint64_t) {
  hostHolding_ = true;
  ++hostOpens_;
}

void SimInstrument::HostClosed(uint64_t nowMs) {
  hostHolding_ = false;
  ++hostCloses_;
  // Closing the port restarts the instrument once the vectors have been set. Without them, the
  // attached loader stays as it is for the next open.
  if (mode_ == SimMode::LoaderAttached && restartPending_) BeginRestart(nowMs);
}

void SimInstrument::PowerCycle(uint64_t nowMs) {
  if (mode_ == SimMode::Unplugged) return;
  cableCut_ = false;
  // Ends an active triggered fault, but triggerFired_ stays set, so a snapshot still tells that it
  // happened.
  triggerOn_ = false;
  BeginRestart(nowMs);
}

void SimInstrument::PlugIn(uint64_t nowMs) {
  if (mode_ != SimMode::Unplugged) return;
  hostHolding_ = false;
  cableCut_ = false;
  triggerOn_ = false;
  BeginRestart(nowMs);
}

void SimInstrument::BeginRestart(uint64_t nowMs) {
  mode_ = SimMode::Restarting;
  restartPending_ = false;
  // An absolute time on the caller's clock, also returned by NextDeadlineMs. With a start at 1000
  // and a delay of 500, the first Tick at 1500 or later finishes the restart.
  restartAtMs_ = nowMs + restartDelayMs_;
  line_.clear();
  lineOverflow_ = false;
  // Completes a restart with zero delay at once, without waiting for the caller's next Tick.
  Tick(nowMs);
}

void SimInstrument::Tick(uint64_t nowMs) {
  if (mode_ == SimMode::Restarting && nowMs >= restartAtMs_) FinishRestart(nowMs);
}

void SimInstrument::FinishRestart(uint64_t nowMs) {
  ++restarts_;
  cableCut_ = false;
  shell_.Restart();
  // The loader hands over to the firmware only when flash holds a complete
  // image; otherwise it keeps control and waits for a host.
  if (flash_.ImageComplete()) {
    mode_ = SimMode::Firmware;
    // The firmware comes back at 9600 even if a command had changed the rate before the restart.
    SetBaud(kFirmwareBaud, nowMs);
  } else {
    mode_ = SimMode::LoaderWaiting;
    SetBaud(loaderBaud_, nowMs);
  }
}

SimSnapshot SimInstrument::Snapshot(uint64_t nowMs) const {
  SimSnapshot s;
  s.type = InstrumentTypeRow(profile_.type).code;
  s.mode = SimModeName(mode_);
  s.versionText = flash_.MarkerVersion();
  s.imageComplete = flash_.ImageComplete();
  // A cut can come from the frame count or from the trigger, which are kept in separate flags.
  s.cableCut = cableCut_ || (triggerOn_ && options_.faults.trigger.fault == SimTriggeredFault::CutCable);
  s.faultTriggered = triggerFired_;
  s.hostHolding = hostHolding_;
  s.hostOpens = hostOpens_;
  s.hostCloses = hostCloses_;
  s.instrumentBaud = baud_;
  s.hostBaud = hostBaud_;
  s.baudHistory = baudHistory_;
  s.memory = flash_.Memory();
  s.vectors = flash_.Vectors();
  for (const FirmwareShell::Setting& setting : shell_.settings()) {
    std::vector<std::string> values = setting.values;
    // Each secret value is masked while the number of values is kept, so list sizes stay visible.
    if (FirmwareShell::SecretOption(setting.definition->option)) values.assign(values.size(), "****");
    const SettingKind kind = setting.definition->kind;
    s.settings.push_back({setting.definition->key, kind == SettingKind::TextList || kind == SettingKind::RecordList, values});
  }
  s.loggedIn = shell_.loggedIn();
  s.clock = shell_.Clock(nowMs);
  s.infoErases = flash_.infoErases();
  s.mainErases = flash_.mainErases();
  s.writeFrames = loader_.writeFrames();
  s.bytesWritten = flash_.bytesWritten();
  s.unerasedWrites = flash_.unerasedWrites();
  s.violations = violations_;
  s.framesReceived = framesReceived_;
  s.restarts = restarts_;
  s.dataErases = shell_.dataErases();
  s.ignoredBytes = ignoredBytes_;
  s.transcript.assign(transcript_.begin(), transcript_.end());
  s.transcriptDropped = transcriptDropped_;
  if (radio_) s.radio = radio_->State();
  if (profile_.sdi12Bus) s.sensor = sensor_.state();
  s.hasSensor = profile_.sdi12Bus;
  return s;
}

void SimInstrument::EraseInformationFlash() {
  flash_.EraseInformation();
  // Mode, rate and any pending restart are left alone, so the instrument carries on with reset
  // settings.
  shell_.ResetSettings();
}
