// Start-up and close of the updater: the command line, the remembered
// settings, the data folder and the log, the shared objects, the port list
// and the loaded image's figures.
#include <cstdio>

#include "data_folder.h"
#include "network_port_name.h"
#include "updater_notices.h"
#include "updater_app.h"

namespace {

// FormShow reads the port and the find-all choice under these names and FormClose writes them
// back, so a renamed key loses the user's saved value.
constexpr const char* kKeyFindAllComms = "FindAllComms";
constexpr const char* kKeyVerboseLog = "VerboseLog";
constexpr const char* kKeyCommPort = "CommPort";
// A placeholder row that is never counted in portCount, so choosing it cannot be taken for
// choosing a port.
constexpr const char* kNoPortsText = "No Comm Ports Found";

}  // namespace

// Only stores what it is given. The log, protocol, loader and serial objects are made in FormShow,
// which is why code that may run without them tests for null.
UpdaterApp::UpdaterApp(WindowOperations& window, SettingsStore& settings, AppEnvironment environment)
    : window_(window), settings_(settings), environment_(std::move(environment)) {}

UpdaterApp::~UpdaterApp() = default;

// The order matters: arguments decide the menu items, the data folder decides where the log goes,
// the log is handed to the shared objects, and the serial object is needed to list ports.
void UpdaterApp::FormShow() {
  // A second show would replace the log and the shared objects while they may be in use.
  if (shown_) return;
  shown_ = true;

  state_.versionFinderPath = InstrumentTypeRow(kBuildType).versionFinderPath;
  state_.instrumentName = InstrumentTypeName(kBuildType);
  window_.SetCaption(state_.instrumentName + " Firmware Updater");
  window_.SetApplicationTitle(state_.instrumentName + " Updater");
  window_.SetAboutCaption("About " + state_.instrumentName + " Firmware Updater");

  for (const std::string& argument : environment_.arguments) {
    // -factory implies file mode, so it brings the file menu item as well as the two factory ones;
    // -rep brings the file item alone. Other arguments are ignored.
    if (argument == "-factory") {
      state_.factoryMode = true;
      state_.fileMode = true;
    } else if (argument == "-rep") {
      state_.fileMode = true;
    }
  }
  if (state_.fileMode) window_.EnableMenuItem(WindowMenuItem::OpenFirmwareFile1, true);
  if (state_.factoryMode) {
    window_.ShowMenuItem(WindowMenuItem::PromptforSerialNumber1, true);
    window_.ShowMenuItem(WindowMenuItem::DontEraseData1, true);
  }

  state_.findAllCommPorts = settings_.ReadBool(kKeyFindAllComms).value_or(false);
  window_.CheckMenuItem(WindowMenuItem::ForceFindAllCommPorts1, state_.findAllCommPorts);
  state_.verboseLog = true;
  window_.CheckMenuItem(WindowMenuItem::VerboseErrorFile1, true);
  // Whether a port was saved is kept apart from its name, since both a missing setting and an
  // empty one give an empty name.
  std::optional<std::string> savedPort = settings_.ReadString(kKeyCommPort);
  state_.savedPortFound = savedPort.has_value();
  state_.portName = savedPort.value_or("");
  // The system never lists a network port: the remembered one joins the list
  // again, so that it stays selected and is remembered at the close.
  if (state_.savedPortFound && IsNetworkPortName(state_.portName)) {
    extraPorts_.push_back({state_.portName, state_.portName});
  }

  // A folder given by the environment is kept whatever CreateDataFolder returns; only the default
  // folder gives way to the program's own when it cannot be made.
  if (!environment_.dataFolder.empty()) {
    state_.dataFolder = environment_.dataFolder;
    CreateDataFolder(state_.dataFolder);
  } else {
    state_.dataFolder = DefaultDataFolder();
    if (CreateDataFolder(state_.dataFolder) < 0) state_.dataFolder = ProgramFolder();
  }
  state_.errorFileName =
      environment_.errorFile.empty() ? ErrorFileIn(state_.dataFolder) : environment_.errorFile;
  state_.log = std::make_unique<OrvaLog>(state_.errorFileName, kLogDetail);

  ShowInstrumentLabels();

  // The shared objects, the port list and the image's figures.
  LineClock* clock = environment_.clock;
  // These three get the log as a plain pointer, so it must exist before them and outlive them.
  state_.protocol = std::make_unique<Orva_protocol>(state_.log.get(), environment_.accessCode, clock);
  state_.loader = std::make_unique<OrvaBSLHost>(
      state_.log.get(), environment_.image ? *environment_.image : EmbeddedFirmwareImage(), clock);
  state_.loader->SetBootGuardWord(environment_.bootGuardWord);
  state_.serial = std::make_unique<OrvaSerial>(state_.log.get(), clock);

  window_.PortListClear();
  int32_t count = EnumeratePorts();
  // Row 0 stands unless the saved port is found. With COM7 saved and only COM3 and COM4 listed,
  // COM3 is selected and becomes portName, which FormClose then saves.
  state_.selectedPort = 0;
  if (state_.savedPortFound) {
    for (int32_t i = 0; i < count; ++i) {
      if (state_.ports[i].portName == state_.portName) {
        state_.selectedPort = i;
        break;
      }
    }
  }
  if (count > 0) {
    window_.PortListSelect(state_.selectedPort);
    state_.portName = state_.ports[state_.selectedPort].portName;
  } else {
    // Start stays disabled until cbCommPortChange or AddExtraPort settles on a real port.
    window_.PortListAdd(kNoPortsText);
    state_.portName.clear();
    window_.EnableButton(WindowButton::btnStart, false);
  }

  window_.SetLabel(WindowLabel::userText2, state_.loader->description());
  state_.imageVersion = kBuildImageVersion;
  // A failed loader does not stop the start-up here; the timer leads to ReportConstructorError,
  // which closes the window.
  if (state_.loader->constructorResult() < 0) window_.EnableTimer(WindowTimer::timerConstructorErrors, true);

  if (WarnsOfDataErase(state_.fileMode)) {
    window_.EnableTimer(WindowTimer::timerEraseWarn, true);
  } else {
    window_.EnableTimer(WindowTimer::tWebCheck, true);
  }
}

void UpdaterApp::ShowInstrumentLabels() {
  const std::string& name = state_.instrumentName;
  window_.SetLabel(WindowLabel::userText1, "This utility updates " + name + " firmware to");
  window_.SetLabel(WindowLabel::commLabel, "Connect to " + name + " with Comm Port");
  window_.SetLabel(WindowLabel::lblConnect, ConnectText());
}

std::string UpdaterApp::ConnectText() const { return "Connect " + state_.instrumentName + " to computer comm port."; }

// All three writes run before any result is looked at, so one failure does not keep the others
// from being saved. Only the first failure is logged: results 1, -5, -7 log error 5. The user is
// told once, however often this runs.
void UpdaterApp::FormClose() {
  const int32_t written[] = {settings_.WriteBool(kKeyFindAllComms, state_.findAllCommPorts),
                             settings_.WriteBool(kKeyVerboseLog, state_.verboseLog),
                             settings_.WriteString(kKeyCommPort, state_.portName)};
  for (const int32_t rc : written) {
    if (rc >= 0) continue;
    if (state_.log) state_.log->LogPrint(kLogFailure, kUpdaterLogTag, "FormClose could not save the settings (error %d)", -rc);
    if (!state_.settingsNotSavedTold) {
      state_.settingsNotSavedTold = true;
      ErrorOK(kSettingsNotSavedText, Caption(), MessageKind::kWarning);
    }
    break;
  }
}

void UpdaterApp::OnTimer(WindowTimer timer) {
  switch (timer) {
    case WindowTimer::timerStart:
      timerStartTimer();
      break;
    case WindowTimer::timerEraseWarn:
      timerEraseWarnTimer();
      break;
    case WindowTimer::tWebCheck:
      tWebCheckTimer();
      break;
    case WindowTimer::timerConstructorErrors:
      ReportConstructorError();
      break;
  }
}

// Fills state_.ports and appends one row for each entry, so row i of the window's list is
// ports[i]. It does not clear the list: callers do that first, or the rows and the table no longer
// match.
int32_t UpdaterApp::EnumeratePorts() {
  int32_t count = 0;
  // One of several runs lists only its own port: the listing opens every
  // port for a moment, which could take a port from the run updating it.
  if (!environment_.severalPorts) {
    // Goes in as the table's capacity and comes back as the number found; a result of zero or less
    // discards it.
    count = kPortTableSize;
    const int32_t result =
        CommPortEnum(state_.serial.get(), state_.ports, &count, state_.findAllCommPorts, environment_.portOptions);
    if (result <= 0) count = 0;
  }
  // Ports the system does not list, after the listed ones while room is left.
  for (const ExtraPort& extra : extraPorts_) {
    if (count >= kPortTableSize) break;
    state_.ports[count].portName = extra.portName;
    state_.ports[count].displayName = extra.displayName;
    state_.ports[count].portNumber = 0;
    ++count;
  }
  state_.portCount = count;
  for (int32_t i = 0; i < count; ++i) window_.PortListAdd(state_.ports[i].displayName);
  return count;
}

// A port already in the table is not added a second time, only selected. If the table is full, the
// new port gets no row, the loop finds nothing, and the selection and portName stay as they were.
void UpdaterApp::AddExtraPort(const std::string& portName, const std::string& displayName) {
  bool listed = false;
  for (int32_t i = 0; i < state_.portCount; ++i) listed = listed || state_.ports[i].portName == portName;
  if (!listed) extraPorts_.push_back({portName, displayName});
  window_.PortListClear();
  const int32_t count = EnumeratePorts();
  for (int32_t i = 0; i < count; ++i) {
    if (state_.ports[i].portName != portName) continue;
    state_.selectedPort = i;
    state_.portName = portName;
    window_.PortListSelect(i);
    window_.EnableButton(WindowButton::btnStart, true);
    return;
  }
}

// Text that is no network port name changes no state: the list goes back to the selected row, or
// to row 0 if that row is no longer within the table.
bool UpdaterApp::cbCommPortTyped(const std::string& text) {
  if (!ParseNetworkPortName(text)) {
    window_.PortListSelect(state_.selectedPort < state_.portCount ? state_.selectedPort : 0);
    return false;
  }
  AddExtraPort(text, text);
  return true;
}

void UpdaterApp::cbCommPortDropDown() {
  window_.PortListClear();
  const int32_t count = EnumeratePorts();
  // The old row is selected again only if the new list reaches it: with row 3 selected and three
  // ports left, 3 > 3 fails and row 0 is taken.
  if (count > state_.selectedPort) {
    window_.PortListSelect(state_.selectedPort);
  } else if (count > 0) {
    window_.PortListSelect(0);
  } else {
    window_.PortListAdd(kNoPortsText);
  }
}

void UpdaterApp::cbCommPortChange() {
  const int index = window_.PortListSelected();
  // Turns away both a negative index and the placeholder row, which is index 0 while portCount is
  // 0.
  if (index < 0 || index >= state_.portCount) return;
  state_.selectedPort = index;
  state_.portName = state_.ports[index].portName;
  if (!state_.portName.empty()) window_.EnableButton(WindowButton::btnStart, true);
}

// The list is not rebuilt here; the choice takes effect at the next EnumeratePorts, such as when
// the list is dropped down.
void UpdaterApp::ForceFindAllCommPorts1Click() {
  const bool checked = !window_.MenuItemChecked(WindowMenuItem::ForceFindAllCommPorts1);
  window_.CheckMenuItem(WindowMenuItem::ForceFindAllCommPorts1, checked);
  state_.findAllCommPorts = checked;
}

void UpdaterApp::ReportConstructorError() {
  // Stopped first, so that the timer cannot bring up a second message while this one is open.
  window_.EnableTimer(WindowTimer::timerConstructorErrors, false);
  const int32_t code = state_.loader ? state_.loader->constructorResult() : 0;
  ErrorOK(LaunchErrorText(code, window_.Caption()), kLaunchErrorTitle, MessageKind::kError);
  if (state_.log) LogLaunchError(*state_.log, code);
  window_.CloseWindow();
}
