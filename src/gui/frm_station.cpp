/*
 * Runs firmware updates on several ports at once and shows each port in a table row of its own.
 * The timer calls Watch, which collects ended runs and lets the station start ports that appeared;
 * for each start the station calls Launch, whose returned work fills the port's entry in ends_,
 * and Ended turns that entry into the row's result. During a run its BayObserver reports through
 * the BayView methods, which find the row by port name. Entries of bays_ and ends_ are never
 * erased here, and a std::map does not move its entries, so references into them last as long as
 * the window.
 */
#include "frm_station.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

#include "data_folder.h"
#include "frm_record.h"
#include "instrument_ports.h"
#include "message_box_width.h"
#include "minutes_seconds.h"
#include "port_identity.h"
#include "run_record_of.h"
#include "updater_notices.h"

namespace {

// How often the port list is read for new ports and the elapsed times move.
constexpr int kWatchEveryMs = 250;

// The values are table columns and must follow the order of kHeadings; kColumns comes last and is
// thus their number, 9. The start button's column has an empty heading.
enum Column { kPort, kInstrument, kSerialNumber, kFirmware, kState, kProgress, kElapsed, kResult, kStart, kColumns };
const char* const kHeadings[] = {"Port", "Instrument", "Serial Number", "Firmware", "State",
                                 "Progress", "Elapsed", "Result", ""};

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The cast to 32 bits holds about 49 days of milliseconds.
std::string elapsedText(qint64 ms) { return MinutesSeconds(static_cast<uint32_t>(ms)); }

// The result's colour: updated with every setting, updated without all of
// them, failed.
QColor colourOf(const StationRunEnd& end) {
  // A result of 0 is shown as failed, as Ended does when it words the result.
  if (end.outcome.result <= 0) return QColor(0xF4, 0xC2, 0xC2);
  if (end.outcome.settingsRestored != SettingsRestored::kAll) return QColor(0xFF, 0xE8, 0xA0);
  return QColor(0xC8, 0xEE, 0xC8);
}

}  // namespace

// The order matters: setup_ is filled first because BuildComponents shows its record file, the
// table exists before the station because Launch adds rows to it, and the timer starts last
// because Watch uses the station.
TfrmStation::TfrmStation(SettingsStore& settings, AppEnvironment environment, PortSource& ports, PortsInUse& inUse,
                         QWidget* parent)
    : QMainWindow(parent), settings_(settings), environment_(std::move(environment)) {
  setObjectName("frmStation");
  // Closing only hides the window; the object and its bays live on until the owner deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  const std::string instrument = InstrumentTypeName(kBuildType);
  setup_.caption = instrument + " Firmware Updater";
  setup_.instrumentName = instrument;
  setWindowTitle(qt(instrument + " Station"));
  for (const std::string& argument : environment_.arguments) {
    // "-factory" turns on both modes, "-rep" only the file mode.
    if (argument == "-factory") setup_.factoryMode = true;
    if (argument == "-factory" || argument == "-rep") setup_.fileMode = true;
  }
  // A folder or error file given by the environment wins over the default. The error file's
  // default lies in the data folder, so the folder is settled first.
  setup_.dataFolder = environment_.dataFolder.empty() ? DefaultDataFolder() : environment_.dataFolder;
  CreateDataFolder(setup_.dataFolder);
  setup_.errorFile = environment_.errorFile.empty() ? ErrorFileIn(setup_.dataFolder) : environment_.errorFile;
  setup_.recordFile = settings_.ReadString(kKeyProductionRecord).value_or("");
  RecordedFirmwareOf("", &setup_.recordedFirmware);

  BuildComponents();
  BuildMenus();
  station_ = std::make_unique<Station>(ports, [this](const std::string& port) { return Launch(port); }, &inUse);
  watchTimer_ = new QTimer(this);
  watchTimer_->setObjectName("timerWatch");
  watchTimer_->setInterval(kWatchEveryMs);
  connect(watchTimer_, &QTimer::timeout, this, [this] { Watch(); });
  watchTimer_->start();
  resize(860, 420);
}

// The timer stops first so that no tick starts a run during the teardown. Then the observers are
// closed, and the station goes while bays_ and ends_ still exist, because each run's work holds a
// pointer into the one and a reference into the other.
TfrmStation::~TfrmStation() {
  watchTimer_->stop();
  // A run that waits for an answer is answered Cancel, so that it ends.
  for (auto& [port, bay] : bays_) {
    if (bay.observer) bay.observer->Close();
  }
  station_.reset();
}

void TfrmStation::BuildComponents() {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* layout = new QVBoxLayout(client);

  bays_table_ = new QTableWidget(0, kColumns, client);
  bays_table_->setObjectName("tblBays");
  QStringList headings;
  for (const char* heading : kHeadings) headings << heading;
  bays_table_->setHorizontalHeaderLabels(headings);
  bays_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  bays_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One row at a time, because the details and the two answer buttons serve a single bay.
  bays_table_->setSelectionMode(QAbstractItemView::SingleSelection);
  bays_table_->verticalHeader()->hide();
  bays_table_->horizontalHeader()->setStretchLastSection(false);
  // The state column takes the spare width, since its texts are the longest, such as a question's
  // title.
  bays_table_->horizontalHeader()->setSectionResizeMode(kState, QHeaderView::Stretch);
  connect(bays_table_, &QTableWidget::itemSelectionChanged, this, [this] { ShowDetails(); });
  layout->addWidget(bays_table_, 3);

  details_ = new QPlainTextEdit(client);
  details_->setObjectName("txtDetails");
  details_->setReadOnly(true);
  layout->addWidget(details_, 1);

  auto* buttons = new QHBoxLayout();
  lblRecord_ = new QLabel(client);
  lblRecord_->setObjectName("lblRecord");
  lblRecord_->setText(setup_.recordFile.empty() ? "No production record" : qt("Record: " + setup_.recordFile));
  buttons->addWidget(lblRecord_, 1);
  // Adds the button at the right end of the row, so the order of the calls below is the order on
  // screen.
  const auto button = [&](const char* name, const char* text) {
    auto* b = new QPushButton(text, client);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btnAnswerOk_ = button("btnAnswerOk", "OK");
  btnAnswerCancel_ = button("btnAnswerCancel", "Cancel");
  // Both stay disabled until ShowDetails finds that the selected bay asks something.
  btnAnswerOk_->setEnabled(false);
  btnAnswerCancel_->setEnabled(false);
  btnStartAll_ = button("btnStartAll", "Start All");
  btnStop_ = button("btnStop", "Stop");
  btnClose_ = button("btnClose", "Close");
  layout->addLayout(buttons);

  // Answers the question of the selected bay. Both buttons are disabled at once so that a second
  // click cannot answer again before the run moves on.
  const auto answer = [this](AskAnswer answer) {
    const auto found = bays_.find(SelectedPort());
    // With no row selected SelectedPort gives "", which finds no bay.
    if (found == bays_.end() || !found->second.observer) return;
    found->second.observer->Answer(answer);
    btnAnswerOk_->setEnabled(false);
    btnAnswerCancel_->setEnabled(false);
  };
  connect(btnAnswerOk_, &QPushButton::clicked, this, [answer] { answer(AskAnswer::kOk); });
  connect(btnAnswerCancel_, &QPushButton::clicked, this, [answer] { answer(AskAnswer::kCancel); });
  connect(btnStartAll_, &QPushButton::clicked, this, [this] { StartAll(); });
  connect(btnStop_, &QPushButton::clicked, this, [this] { Stop(); });
  connect(btnClose_, &QPushButton::clicked, this, [this] { close(); });
  // Esc closes the window as Close does (refused while runs go on); Enter
  // presses only the button that has the focus.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { close(); });
}

void TfrmStation::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  QAction* closeItem = file->addAction("&Close");
  closeItem->setObjectName("CloseStation");
  connect(closeItem, &QAction::triggered, this, [this] { close(); });

  QMenu* settings = menuBar()->addMenu("&Settings");
  answerWithOkItem_ = settings->addAction("Answer Questions With &OK");
  answerWithOkItem_->setObjectName("AnswerQuestionsWithOK");
  answerWithOkItem_->setCheckable(true);
  // Launch hands this flag to the observer of each run it prepares.
  connect(answerWithOkItem_, &QAction::toggled, this, [this](bool checked) { answerWithOk_ = checked; });
  QAction* record = settings->addAction("&Production Record...");
  record->setObjectName("ProductionRecord");
  connect(record, &QAction::triggered, this, [this] { ChooseRecordFile(); });

  QMenu* view = menuBar()->addMenu("&View");
  QAction* viewRecord = view->addAction("&Production Record");
  viewRecord->setObjectName("ViewProductionRecord");
  connect(viewRecord, &QAction::triggered, this, [this] { ViewRecord(); });
}

// 0 also means a port without a bay, and a run still under way, because Launch resets the result.
int32_t TfrmStation::resultOf(const std::string& port) const {
  const auto found = bays_.find(port);
  return found == bays_.end() ? 0 : found->second.result;
}

// Ended runs are collected before the check for stopping, so runs that were under way at Stop
// still show their results. Ended may open a box, and the box's event loop lets the timer fire, so
// this method can be entered again before it returns.
void TfrmStation::Watch() {
  for (const std::string& port : station_->TakeEnded()) Ended(port, ends_[port]);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (auto& [port, bay] : bays_) {
    // Only running bays move; Ended writes the final time of the others.
    if (bay.running) SetCell(bay.row, kElapsed, elapsedText(now - bay.startedMs));
  }
  if (station_->stopping()) return;
  // A record that cannot be written starts nothing; the ports that appear
  // meanwhile are taken when it can.
  const std::string recordFile = settings_.ReadString(kKeyProductionRecord).value_or("");
  // Silent, unlike RecordWritable, because a box here would come back four times a second. An
  // empty setting means that no record is kept, and starts go ahead.
  if (!recordFile.empty() && CheckRecordFile(recordFile) < 0) return;
  station_->StartAppeared();
}

// Makes the row on first use, so a caller never has to check for one. Rows are only appended,
// never removed or sorted, which is why the stored row number stays right: the first port gets row
// 0, the next row 1.
TfrmStation::Bay& TfrmStation::BayOf(const std::string& port) {
  const auto found = bays_.find(port);
  if (found != bays_.end()) return found->second;
  Bay& bay = bays_[port];
  bay.row = bays_table_->rowCount();
  bays_table_->insertRow(bay.row);
  // Every column gets an item now, because SetCell and the colouring of the result use item()
  // without a null check.
  for (int column = 0; column < kColumns; ++column) bays_table_->setItem(bay.row, column, new QTableWidgetItem());
  SetCell(bay.row, kPort, PortDisplayNameOf(port, environment_.portOptions));
  // The cell shows a display name; the port's own name is kept with it as data.
  bays_table_->item(bay.row, kPort)->setData(Qt::UserRole, qt(port));
  auto* bar = new QProgressBar(bays_table_);
  bar->setRange(0, 100);
  bar->setValue(0);
  bays_table_->setCellWidget(bay.row, kProgress, bar);
  auto* start = new QPushButton("Start", bays_table_);
  start->setObjectName(qt("btnStart:" + port));
  start->setAutoDefault(true);
  // The port is captured by copy, since the button outlives the reference passed in.
  connect(start, &QPushButton::clicked, this, [this, port] { StartBay(port); });
  bays_table_->setCellWidget(bay.row, kStart, start);
  return bay;
}

// The body runs at once and resets the bay; only the returned function is the run itself. It must
// not be called while the port's earlier run goes on, because it replaces the observer and clears
// the entry in ends_ which that run uses.
std::function<void()> TfrmStation::Launch(const std::string& port) {
  Bay& bay = BayOf(port);
  bay.observer = std::make_unique<BayObserver>(port, this, static_cast<BayView&>(*this), answerWithOk_);
  bay.running = true;
  bay.result = 0;
  bay.before.clear();
  bay.details.clear();
  bay.startedMs = QDateTime::currentMSecsSinceEpoch();
  // The port name stays. State, progress and the start button are set separately below.
  for (const Column column : {kInstrument, kSerialNumber, kFirmware, kResult, kElapsed}) SetCell(bay.row, column, "");
  bays_table_->item(bay.row, kResult)->setBackground(QBrush());
  SetCell(bay.row, kState, "Starting");
  static_cast<QProgressBar*>(bays_table_->cellWidget(bay.row, kProgress))->setValue(0);
  // Enabled again in Ended, so a bay cannot be started twice from its own button.
  bays_table_->cellWidget(bay.row, kStart)->setEnabled(false);
  StationRunEnd& end = ends_[port];
  // Cleared so that nothing of the port's earlier run can be taken for this one's end.
  end = StationRunEnd();
  BayObserver* observer = bay.observer.get();
  // The run keeps the record file chosen when it started.
  setup_.recordFile = settings_.ReadString(kKeyProductionRecord).value_or("");
  // The setup is copied into the work, so a record file chosen later changes setup_ but not this
  // run. The reference to the entry in ends_ stays valid while other ports add theirs.
  return [this, port, observer, &end, setup = setup_] { end = RunStationUpdate(environment_, setup, port, *observer); };
}

// Called from Watch once the station has reported the end, so the run's thread no longer writes to
// the entry. A failed run leaves the firmware cell at the version found before it; a successful
// one adds an arrow and the new version.
void TfrmStation::Ended(const std::string& port, const StationRunEnd& end) {
  Bay& bay = BayOf(port);
  bay.running = false;
  bay.result = end.outcome.result;
  const bool updated = end.outcome.result > 0;
  std::string firmware = bay.before;
  if (updated) firmware += " \u2192 " + VersionNumberText(end.outcome.identity.version);
  SetCell(bay.row, kFirmware, firmware);
  SetCell(bay.row, kResult, updated ? (end.outcome.settingsRestored == SettingsRestored::kAll
                                           ? "Updated"
                                           : "Updated, settings restored: " +
                                                 std::string(SettingsRestoredName(end.outcome.settingsRestored)))
                                    : "Failed (" + std::to_string(end.outcome.result) + ")");
  bays_table_->item(bay.row, kResult)->setBackground(colourOf(end));
  // Measured when Watch collects the end, so it can exceed the run's real time by up to about one
  // timer interval.
  SetCell(bay.row, kElapsed, elapsedText(QDateTime::currentMSecsSinceEpoch() - bay.startedMs));
  if (!end.message.empty()) bay.details += end.message + "\n";
  auto* start = static_cast<QPushButton*>(bays_table_->cellWidget(bay.row, kStart));
  start->setText(updated ? "Start" : "Retry");
  start->setEnabled(true);
  if (!end.recordError.empty()) {
    bay.details += end.recordError + "\n";
    if (!recordErrorSaid_) {
      // Set before the box opens, because other runs can end while it is open. If five bays fail
      // to write the record, one box appears and each bay's details keep their own line.
      recordErrorSaid_ = true;
      Say(end.recordError, "Production Record", QMessageBox::Warning);
    }
  }
  // The details pane shows a copy of the text, so it is refreshed when this bay is the selected
  // one.
  if (SelectedPort() == port) ShowDetails();
}

// Probes the idle ports and starts those on which an instrument answers. The record is checked
// first, so a file that cannot be written costs no probing.
void TfrmStation::StartAll() {
  if (!RecordWritable()) return;
  std::vector<std::string> idle;
  for (const std::string& port : station_->ListedPorts()) {
    // A running port is left out, because the probe would talk on a port its update is using.
    if (!station_->Running(port)) idle.push_back(port);
  }
  OrvaLog log(setup_.errorFile, kLogDetail);
  for (const std::string& port : PortsAnsweringAsInstrument(log, idle, 0)) station_->Start(port);
}

// Starts without the probe of StartAll: the user named the port, and a port with no instrument
// ends as a failed run.
void TfrmStation::StartBay(const std::string& port) {
  if (!RecordWritable()) return;
  station_->Start(port);
}

// Runs under way go on, and Watch still collects them. The button stays disabled, as nothing here
// enables it again.
void TfrmStation::Stop() {
  station_->Stop();
  btnStop_->setEnabled(false);
}

// Reads the setting afresh each time, so it judges the file a run started now would use. No file
// chosen counts as writable.
bool TfrmStation::RecordWritable() {
  const std::string recordFile = settings_.ReadString(kKeyProductionRecord).value_or("");
  if (recordFile.empty()) return true;
  const int32_t checked = CheckRecordFile(recordFile);
  if (checked >= 0) return true;
  Say("Cannot write the record file " + recordFile + ": " + std::strerror(-checked) +
          "\nChoose another file with Settings > Production Record...",
      "Production Record", QMessageBox::Critical);
  return false;
}

void TfrmStation::ChooseRecordFile() {
  const std::string path = ChooseProductionRecord(this, settings_, [this](QDialog& dialog) { return RunModal(dialog); });
  if (path.empty()) return;
  setup_.recordFile = path;
  // A new file may fail for a new reason, so its first error is told again.
  recordErrorSaid_ = false;
  lblRecord_->setText(qt("Record: " + path));
}

void TfrmStation::ViewRecord() {
  // Reads the file as it is at this moment; runs that end while the table is open do not appear in
  // it.
  TfrmRecord view(settings_.ReadString(kKeyProductionRecord).value_or(""), this);
  RunModal(view);
}

// The Close button, the menu item and Esc all call close() and so end up here, as does the title
// bar. While a run goes on the close is refused and a box says why.
void TfrmStation::closeEvent(QCloseEvent* event) {
  if (!running()) {
    event->accept();
    return;
  }
  event->ignore();
  QMessageBox box(QMessageBox::Warning, kCloseGuardTitle,
                  qt(CloseGuardText(setup_.caption, setup_.instrumentName)), QMessageBox::Ok, this);
  box.setEscapeButton(QMessageBox::Ok);
  FitMessageBoxToText(box);
  RunModal(box);
}

// Every dialog of this window goes through here. The hook is queued, not called directly, because
// exec() blocks: the zero timer fires inside the dialog's own event loop. With the dialog as its
// context, the call is dropped if the dialog is gone by then.
int TfrmStation::RunModal(QDialog& dialog) {
  if (dialogHook_) {
    DialogHook hook = dialogHook_;
    QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
  }
  return dialog.exec();
}

// The icon is a QMessageBox::Icon passed as int, which keeps QMessageBox out of the header.
void TfrmStation::Say(const std::string& text, const std::string& title, int icon) {
  QMessageBox box(static_cast<QMessageBox::Icon>(icon), qt(title), qt(text), QMessageBox::Ok, this);
  FitMessageBoxToText(box);
  RunModal(box);
}

// With no current row Qt gives -1, which matches no bay because rows start at 0; the result is
// then "".
std::string TfrmStation::SelectedPort() const {
  const int row = bays_table_->currentRow();
  for (const auto& [port, bay] : bays_) {
    if (bay.row == row) return port;
  }
  return std::string();
}

// Asks the observer itself whether a question is open, so going back to a row that still waits
// enables the buttons again.
void TfrmStation::ShowDetails() {
  const auto found = bays_.find(SelectedPort());
  const bool asking = found != bays_.end() && found->second.observer && found->second.observer->asking();
  details_->setPlainText(found == bays_.end() ? QString() : qt(found->second.details));
  btnAnswerOk_->setEnabled(asking);
  btnAnswerCancel_->setEnabled(asking);
}

void TfrmStation::SetCell(int row, int column, const std::string& text) {
  bays_table_->item(row, column)->setText(qt(text));
}

void TfrmStation::BayStatus(const std::string& port, const std::string& text) {
  SetCell(BayOf(port).row, kState, text);
}

void TfrmStation::BayProgress(const std::string& port, int position) {
  static_cast<QProgressBar*>(bays_table_->cellWidget(BayOf(port).row, kProgress))->setValue(position);
}

// Can be called more than once in a run. The first version other than 0 is kept as the one before
// the update, so a later report of the new firmware does not overwrite it, and an empty serial
// number leaves the cell as it is.
void TfrmStation::BayFound(const std::string& port, const InstrumentIdentity& identity,
                           const std::string& serialNumber) {
  Bay& bay = BayOf(port);
  SetCell(bay.row, kInstrument, identity.name);
  if (!serialNumber.empty()) SetCell(bay.row, kSerialNumber, serialNumber);
  if (identity.version != 0 && bay.before.empty()) {
    bay.before = VersionNumberText(identity.version);
    SetCell(bay.row, kFirmware, bay.before);
  }
}

void TfrmStation::BayTold(const std::string& port, const std::string& text, const std::string& title) {
  Bay& bay = BayOf(port);
  bay.details += title + ": " + text + "\n";
  if (SelectedPort() == port) ShowDetails();
}

// Selects the asking bay, because the answer buttons act on the selected row. If two bays ask, the
// later one takes the selection and the earlier one is answered by selecting its row.
void TfrmStation::BayAsks(const std::string& port, const std::string& text, const std::string& title) {
  Bay& bay = BayOf(port);
  bay.details += title + ": " + text + "\n";
  SetCell(bay.row, kState, "Waiting for your answer: " + title);
  bays_table_->selectRow(bay.row);
  // Needed although selecting a row also leads here: a row that is already selected sends no
  // selection change.
  ShowDetails();
}
