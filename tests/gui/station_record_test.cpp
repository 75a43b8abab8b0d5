// The production record in the window: a bay's record is the command
// line's for the same run, a record file that cannot be written starts
// nothing, and the record's view picks by serial number and by date, newest
// first, with its counts.
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <regex>

#include "cli_runner.h"
#include "fake_machine.h"
#include "frm_record.h"
#include "port_source.h"
#include "run_record_file.h"
#include "settings_keys.h"
#include "station_window_fixture.h"

namespace {

// What two records of one kind of run share: all but when, how long and on
// which computer (the success text names the seconds too).
RunRecord Comparable(RunRecord record) {
  record.time.clear();
  record.seconds = 0;
  record.computer.clear();
  record.message = std::regex_replace(record.message, std::regex("in \\d+ seconds"), "in N seconds");
  return record;
}

TEST_F(StationWindowTest, ABaysRecordIsTheCommandLinesForTheSameRun) {
  FakeMachine machine;
  const std::string windowRecord = dir.file("window.jsonl");
  const std::string cliRecord = dir.file("cli.jsonl");
  settings.WriteString(kKeyProductionRecord, windowRecord);
  SystemPortSource ports(machine.options());
  Open(ports);

  // The same instrument on the same port: updated by a bay, then by the
  // command line.
  OrvaSim& first = Instrument("HR-601");
  machine.plugTerminal("ttyUSB0", first.PortName());
  const std::string port = machine.devPath("ttyUSB0");
  ASSERT_EQ(Ended(port), 1);
  station.reset();
  machine.unplug("ttyUSB0");
  OrvaSim& second = Instrument("HR-601");
  machine.plugTerminal("ttyUSB0", second.PortName());
  const CliOutcome cli = RunCliInProcess({"--log", dir.file("cli-errors.txt"), "--data-dir", dir.file("data"), "update",
                                          "--port", port, "--record", cliRecord},
                                         machine.options(), &clock);
  ASSERT_EQ(cli.status, 0) << cli.err;

  std::vector<RunRecord> window;
  std::vector<RunRecord> command;
  ASSERT_EQ(ReadRunRecords(windowRecord, &window), 0);
  ASSERT_EQ(ReadRunRecords(cliRecord, &command), 0);
  ASSERT_EQ(window.size(), 1u);
  ASSERT_EQ(command.size(), 1u);
  EXPECT_EQ(window[0].serialNumber, "HR-601");
  EXPECT_EQ(window[0].versionAfter, "1.38");
  EXPECT_EQ(Comparable(window[0]), Comparable(command[0]));
}

TEST_F(StationWindowTest, ARecordFileThatCannotBeWrittenStartsNothing) {
  const std::string blocked = dir.file("no-such-folder/record.csv");
  settings.WriteString(kKeyProductionRecord, blocked);
  Open();
  OrvaSim& sim = Instrument("HR-701");
  plugged.Plug(sim.PortName());
  QTest::qWait(1000);
  EXPECT_EQ(station->bayCount(), 0);

  station->StartAll();
  ASSERT_EQ(titles, std::vector<std::string>{"Production Record"});
  EXPECT_EQ(station->bayCount(), 0);
  EXPECT_EQ(sim.Snapshot().hostOpens, 0u);
}

RunRecord Record(const std::string& time, const std::string& serialNumber, int32_t result) {
  RunRecord record;
  record.time = time;
  record.computer = "bench-2";
  record.port = "COM7";
  record.instrument = "HandRead";
  record.serialNumber = serialNumber;
  record.result = result;
  record.message = result > 0 ? "Successfully updated firmware in 41 seconds." : "failed";
  return record;
}

TEST_F(StationWindowTest, TheRecordViewPicksBySerialNumberAndDateNewestFirst) {
  // A CSV another computer wrote, with a line torn by a crash in between.
  const std::string file = dir.file("record.csv");
  {
    std::ofstream out(file, std::ios::binary);
    out << RecordFileHead(RecordFormat::kCsv);
    out << RecordLine(Record("2026-12-01T08:00:00Z", "HR-1", 1), RecordFormat::kCsv);
    out << "\"2026-12-02T09:00:00Z\",\"bench-2\",\"CO\r\n";
    out << RecordLine(Record("2026-12-10T10:00:00Z", "HR-2", -20), RecordFormat::kCsv);
    out << RecordLine(Record("2026-12-15T11:00:00Z", "HR-1", 1), RecordFormat::kCsv);
  }
  TfrmRecord view(file);
  auto* table = view.findChild<QTableWidget*>("tblRecords");
  auto* counts = view.findChild<QLabel*>("lblCounts");
  const auto times = [table] {
    std::vector<std::string> shown;
    for (int row = 0; row < table->rowCount(); ++row) shown.push_back(table->item(row, 0)->text().toStdString());
    return shown;
  };

  const struct Case {
    std::string serialNumber;
    bool since;
    QDate sinceDate;
    std::vector<std::string> times;
    std::string counts;
  } cases[] = {
      {"", false, {}, {"2026-12-15T11:00:00Z", "2026-12-10T10:00:00Z", "2026-12-01T08:00:00Z"},
       "2 updated, 1 failed; 1 damaged lines skipped"},
      {"HR-1", false, {}, {"2026-12-15T11:00:00Z", "2026-12-01T08:00:00Z"}, "2 updated, 0 failed; 1 damaged lines skipped"},
      {"", true, QDate(2026, 12, 10), {"2026-12-15T11:00:00Z", "2026-12-10T10:00:00Z"},
       "1 updated, 1 failed; 1 damaged lines skipped"},
      {"HR-2", true, QDate(2026, 12, 11), {}, "0 updated, 0 failed; 1 damaged lines skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serialNumber + (c.since ? " since " + c.sinceDate.toString(Qt::ISODate).toStdString() : ""));
    view.findChild<QLineEdit*>("edtSerialNumber")->setText(QString::fromStdString(c.serialNumber));
    if (c.since) view.findChild<QDateEdit*>("edtSince")->setDate(c.sinceDate);
    view.findChild<QCheckBox*>("chkSince")->setChecked(c.since);
    EXPECT_EQ(times(), c.times);
    EXPECT_EQ(counts->text().toStdString(), c.counts);
  }
}

}  // namespace
