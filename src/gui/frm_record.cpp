/*
 * Loads a whole record file into memory, sorts it newest first and builds the table from that
 * copy, so a changed filter never reads the file again. Open fills records_ and skipped_ and ends
 * in Filter, which reads the filter widgets and writes the rows and the counts.
 * ChooseProductionRecord stands apart from the dialog: it lets the user name a file, checks it and
 * stores the path in the settings, and it does not touch an open table.
 */
#include "frm_record.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "iso_time.h"
#include "message_box_width.h"
#include "settings_keys.h"

namespace {

// The order and number must match cellsOf: the table takes its width from this array, and Filter
// places cell n under heading n. Both have 13 entries.
const char* const kHeadings[] = {"Time (UTC)", "Computer", "Port", "Instrument", "Serial Number", "New Serial Number",
                                 "Before", "After", "Result", "Message", "Seconds", "Firmware", "Backup"};

QString qt(const std::string& text) { return QString::fromStdString(text); }

std::vector<std::string> cellsOf(const RunRecord& r) {
  return {r.time,          r.computer,       r.port,    r.instrument,          r.serialNumber,
          r.newSerialNumber, r.versionBefore, r.versionAfter, std::to_string(r.result), r.message,
          std::to_string(r.seconds), r.firmwareFile, r.backupFile};
}

}  // namespace

TfrmRecord::TfrmRecord(std::string recordFile, QWidget* parent) : QDialog(parent) {
  setObjectName("frmRecord");
  setWindowTitle("Production Record");
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout();
  lblFile_ = new QLabel(this);
  lblFile_->setObjectName("lblFile");
  top->addWidget(lblFile_, 1);
  auto* open = new QPushButton("Open...", this);
  open->setObjectName("btnOpen");
  // In a QDialog a button is auto-default unless told otherwise, so Enter in the serial number
  // field would press it.
  open->setAutoDefault(false);
  top->addWidget(open);
  layout->addLayout(top);

  auto* filters = new QHBoxLayout();
  filters->addWidget(new QLabel("Serial number:", this));
  edtSerialNumber_ = new QLineEdit(this);
  edtSerialNumber_->setObjectName("edtSerialNumber");
  filters->addWidget(edtSerialNumber_);
  chkSince_ = new QCheckBox("Since", this);
  chkSince_->setObjectName("chkSince");
  filters->addWidget(chkSince_);
  // The date starts at today and has no effect until chkSince_ is checked.
  edtSince_ = new QDateEdit(QDate::currentDate(), this);
  edtSince_->setObjectName("edtSince");
  edtSince_->setCalendarPopup(true);
  edtSince_->setDisplayFormat("yyyy-MM-dd");
  filters->addWidget(edtSince_);
  filters->addStretch(1);
  layout->addLayout(filters);

  table_ = new QTableWidget(0, static_cast<int>(std::size(kHeadings)), this);
  table_->setObjectName("tblRecords");
  QStringList headings;
  for (const char* heading : kHeadings) headings << heading;
  table_->setHorizontalHeaderLabels(headings);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  layout->addWidget(table_, 1);

  auto* bottom = new QHBoxLayout();
  lblCounts_ = new QLabel(this);
  lblCounts_->setObjectName("lblCounts");
  bottom->addWidget(lblCounts_, 1);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setAutoDefault(false);
  bottom->addWidget(close);
  layout->addLayout(bottom);

  connect(open, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(this, "Production Record", qt(recordFile_), "Production Record (*.jsonl *.csv);;Any File (*)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      Open(dialog.selectedFiles().front().toStdString());
    }
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // These connections come after the fields are set up, so building the form runs no filter.
  connect(edtSerialNumber_, &QLineEdit::textChanged, this, [this] { Filter(); });
  connect(chkSince_, &QCheckBox::toggled, this, [this] { Filter(); });
  connect(edtSince_, &QDateEdit::dateChanged, this, [this] { Filter(); });
  resize(900, 420);
  // Must stay last: Open writes lblFile_ and, through Filter, uses every other widget made above.
  Open(recordFile);
}

// Replaces all that the dialog shows. The outcome goes into lblFile_, not into a box, and each
// outcome continues to the sort and Filter, so the rows of the file before never stay on screen.
// The sort compares the times as text, which follows the clock only for a layout that runs from
// year down to second.
void TfrmRecord::Open(const std::string& path) {
  recordFile_ = path;
  records_.clear();
  skipped_ = 0;
  if (path.empty()) {
    lblFile_->setText("No production record chosen (Settings > Production Record...)");
  } else if (const int32_t read = ReadRunRecords(path, &records_, &skipped_); read < 0) {
    // A negative return is a negated errno value: -2 becomes strerror(2).
    lblFile_->setText(qt("Cannot read " + path + ": " + std::strerror(-read)));
  } else {
    lblFile_->setText(qt(path));
  }
  // Newest first: by the time each run ended, the file's order among equals.
  std::stable_sort(records_.begin(), records_.end(),
                   [](const RunRecord& a, const RunRecord& b) { return a.time > b.time; });
  Filter();
}

// Empties the table and fills it again from records_, keeping their order. The updated and failed
// counts cover only the records picked, while the damaged lines are those of the whole file.
void TfrmRecord::Filter() {
  RecordPick pick;
  pick.serialNumber = edtSerialNumber_->text().trimmed().toStdString();
  pick.sinceGiven = chkSince_->isChecked();
  if (pick.sinceGiven) {
    // pick.since is filled only when the box is checked; sinceGiven tells RecordPicked whether to
    // look at it.
    ParseIsoTime(edtSince_->date().toString("yyyy-MM-dd").toStdString(), &pick.since);
  }
  // Dropping the rows also deletes their items, which the table owns.
  table_->setRowCount(0);
  size_t succeeded = 0;
  size_t failed = 0;
  for (const RunRecord& record : records_) {
    if (!RecordPicked(record, pick)) continue;
    const int row = table_->rowCount();
    table_->insertRow(row);
    const std::vector<std::string> cells = cellsOf(record);
    for (size_t column = 0; column < cells.size(); ++column) {
      table_->setItem(row, static_cast<int>(column), new QTableWidgetItem(qt(cells[column])));
    }
    // A result of 0 counts as failed. Picked results of 1, 0 and -5 give "1 updated, 2 failed".
    ++(record.result > 0 ? succeeded : failed);
  }
  std::string counts = std::to_string(succeeded) + " updated, " + std::to_string(failed) + " failed";
  if (skipped_ > 0) counts += "; " + std::to_string(skipped_) + " damaged lines skipped";
  lblCounts_->setText(qt(counts));
}

std::string ChooseProductionRecord(QWidget* parent, SettingsStore& settings,
                                   const std::function<int(QDialog&)>& runModal) {
  const std::string current = settings.ReadString(kKeyProductionRecord).value_or("");
  QFileDialog dialog(parent, "Production Record", qt(current), "Production Record (*.jsonl *.csv);;Any File (*)");
  dialog.setObjectName("ChooseRecordFile");
  // Save mode lets the user name a file that does not exist yet.
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A chosen file is appended to, so a question about overwriting it would mislead.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
  const std::string path = dialog.selectedFiles().front().toStdString();
  // Checked before the setting is written, so a refused file leaves the earlier choice in force.
  if (const int32_t checked = CheckRecordFile(path); checked < 0) {
    QMessageBox box(QMessageBox::Critical, "Production Record",
                    qt("Cannot write the record file " + path + ": " + std::strerror(-checked)), QMessageBox::Ok,
                    parent);
    FitMessageBoxToText(box);
    // The error box goes through runModal as well, so the caller's handling of dialogs covers
    // both.
    runModal(box);
    return std::string();
  }
  settings.WriteString(kKeyProductionRecord, path);
  return path;
}
