// The station window: a bench of instruments updated at once. One row (a
// bay) per port with the port, the instrument and its serial number, the
// firmware before and after, the state, a progress bar, the elapsed time and
// the result; the details of the chosen bay below, where a question it asks
// is answered. A port that appears gets a bay and its update starts; Start
// All updates every listed port an instrument answers on; a bay's own Start
// updates it alone; Stop starts no new run. Every run is the same RunUpdate
// as the main window's, on a thread of its own.
#pragma once

#include <QMainWindow>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "port_source.h"
#include "ports_in_use.h"
#include "settings_keys.h"
#include "settings_store.h"
#include "station.h"
#include "station_bay.h"
#include "station_run.h"
#include "updater_app.h"

class QAction;
class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

class TfrmStation : public QMainWindow, private BayView {
 public:
  using DialogHook = std::function<void(QDialog& dialog)>;

  // `ports`: the list watched for instruments plugged in; `inUse`: the ports
  // of the runs under way, which the main window's list leaves alone.
  TfrmStation(SettingsStore& settings, AppEnvironment environment, PortSource& ports, PortsInUse& inUse,
              QWidget* parent = nullptr);
  ~TfrmStation() override;

  void SetDialogHook(DialogHook hook) { dialogHook_ = std::move(hook); }

  // The bays and what the tests read of them.
  int bayCount() const { return static_cast<int>(bays_.size()); }
  bool running() const { return station_->runsUnderWay() > 0; }
  // The result of the last run on `port` (0: none ended yet).
  int32_t resultOf(const std::string& port) const;

  // The buttons' and menu items' handlers.
  void StartAll();
  void StartBay(const std::string& port);
  void Stop();
  void ChooseRecordFile();
  void ViewRecord();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Bay {
    int row = 0;
    std::unique_ptr<BayObserver> observer;
    qint64 startedMs = 0;
    bool running = false;
    int32_t result = 0;
    std::string before;
    std::string details;
  };

  void BuildComponents();
  void BuildMenus();
  // Reads the port list, starts the bays of ports that appeared and ends
  // the bays whose runs ended.
  void Watch();
  // The bay of `port`, made when it has none.
  Bay& BayOf(const std::string& port);
  // Prepares `port`'s bay for a run and gives the run's work.
  std::function<void()> Launch(const std::string& port);
  void Ended(const std::string& port, const StationRunEnd& end);
  // The record file, checked: false after telling the user when it cannot
  // be written (nothing starts).
  bool RecordWritable();
  void ShowDetails();
  void SetCell(int row, int column, const std::string& text);
  int RunModal(QDialog& dialog);
  void Say(const std::string& text, const std::string& title, int icon);
  std::string SelectedPort() const;

  // BayView
  void BayStatus(const std::string& port, const std::string& text) override;
  void BayProgress(const std::string& port, int position) override;
  void BayFound(const std::string& port, const InstrumentIdentity& identity, const std::string& serialNumber) override;
  void BayTold(const std::string& port, const std::string& text, const std::string& title) override;
  void BayAsks(const std::string& port, const std::string& text, const std::string& title) override;

  SettingsStore& settings_;
  AppEnvironment environment_;
  StationSetup setup_;
  std::atomic<bool> answerWithOk_{false};
  DialogHook dialogHook_;
  std::map<std::string, Bay> bays_;
  // The ends of runs, written by each run's thread before it ends and read
  // once the station took that end.
  std::map<std::string, StationRunEnd> ends_;
  std::unique_ptr<Station> station_;
  // The record file failed once during this station's runs: said once.
  bool recordErrorSaid_ = false;

  QTableWidget* bays_table_ = nullptr;
  QPlainTextEdit* details_ = nullptr;
  QPushButton* btnAnswerOk_ = nullptr;
  QPushButton* btnAnswerCancel_ = nullptr;
  QPushButton* btnStartAll_ = nullptr;
  QPushButton* btnStop_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QLabel* lblRecord_ = nullptr;
  QAction* answerWithOkItem_ = nullptr;
  QTimer* watchTimer_ = nullptr;
};
