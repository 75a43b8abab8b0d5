// The production record shown as a table, newest first, with a filter by
// serial number and by date and the count of successes and failures. It
// reads any record file (CSV or JSON Lines), also one written by another
// computer or the command line; torn lines are skipped and counted.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "run_record_file.h"
#include "settings_store.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

class TfrmRecord : public QDialog {
 public:
  TfrmRecord(std::string recordFile, QWidget* parent = nullptr);

  // Reads `path` and shows its records.
  void Open(const std::string& path);
  // Shows the records the filters pick.
  void Filter();

 private:
  std::string recordFile_;
  std::vector<RunRecord> records_;
  size_t skipped_ = 0;
  QLabel* lblFile_ = nullptr;
  QLineEdit* edtSerialNumber_ = nullptr;
  QCheckBox* chkSince_ = nullptr;
  QDateEdit* edtSince_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* lblCounts_ = nullptr;
};

// Settings > Production Record...: asks for the record file (an existing
// one is appended to), checks that it can be written (a box names it when
// not) and remembers it in `settings`. The file chosen, or "" when nothing
// changed. `runModal` runs each dialog.
std::string ChooseProductionRecord(QWidget* parent, SettingsStore& settings,
                                   const std::function<int(QDialog&)>& runModal);
