// orvabsl-cli record FILE [--since TIME] [--serial SN]
// A production record (`update`, `station` and `demo` with --record) shown
// as the summary table of the runs it holds, with the time each ended; with
// --json an array of the records. --since keeps the runs that ended at or
// after an ISO 8601 time (universal unless it gives an offset); --serial
// those of one instrument, by its serial number before or after the run.
#include <cstring>
#include <memory>

#include "cli_commands.h"
#include "iso_time.h"
#include "run_record_file.h"
#include "run_summary.h"

namespace {

struct RecordAsk {
  std::string file;
  std::string since;
  RecordPick pick;
};

const std::vector<std::string> kHeading = {"Time", "Port", "Instrument", "Old", "New", "Result", "Seconds", "Message"};

// The summary table's row of a record, with its time first.
std::vector<std::string> recordRow(const RunRecord& record) {
  const auto shown = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
  std::string instrument = shown(record.instrument);
  if (!record.serialNumber.empty()) instrument += " " + record.serialNumber;
  if (!record.newSerialNumber.empty()) instrument += " -> " + record.newSerialNumber;
  const bool ok = record.result > 0;
  return {record.time,
          shown(record.port),
          instrument,
          shown(record.versionBefore),
          shown(record.versionAfter),
          ok ? "updated" : "failed (" + std::to_string(record.result) + ")",
          ok ? std::to_string(record.seconds) : "-",
          ok ? std::string() : record.message.substr(0, record.message.find('\n'))};
}

nlohmann::json recordJson(const RunRecord& record) {
  // The record's own JSON Lines form, one object.
  return nlohmann::json::parse(RecordLine(record, RecordFormat::kJsonLines));
}

int RunRecordCommand(CliContext& context, const RecordAsk& ask) {
  std::vector<RunRecord> records;
  size_t skipped = 0;
  if (const int32_t read = ReadRunRecords(ask.file, &records, &skipped); read < 0) {
    return context.Fail(read, "cannot read the record file " + ask.file + ": " + std::strerror(-read));
  }
  std::vector<RunRecord> picked;
  for (RunRecord& record : records) {
    if (RecordPicked(record, ask.pick)) picked.push_back(std::move(record));
  }
  if (context.json()) {
    nlohmann::json array = nlohmann::json::array();
    for (const RunRecord& record : picked) array.push_back(recordJson(record));
    context.out() << array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return kCliExitOk;
  }
  if (skipped > 0) {
    context.err() << "orvabsl-cli: " << skipped << (skipped == 1 ? " line" : " lines") << " of " << ask.file
                  << " held no whole record and " << (skipped == 1 ? "was" : "were") << " skipped\n";
  }
  std::vector<std::vector<std::string>> rows{kHeading};
  for (const RunRecord& record : picked) rows.push_back(recordRow(record));
  context.out() << PaddedTable(rows);
  return kCliExitOk;
}

}  // namespace

CliRun SetupRecordCommand(CLI::App& command) {
  auto ask = std::make_shared<RecordAsk>();
  command.add_option("FILE", ask->file, "the record file")->required();
  command.add_option("--since", ask->since, "only runs that ended at or after this time (ISO 8601; UTC unless it "
                                            "gives an offset, such as 2026-12-18T08:00+01:00)")
      ->type_name("TIME");
  command.add_option("--serial", ask->pick.serialNumber, "only runs of the instrument with this serial number")
      ->type_name("SN");
  command.callback([ask] {
    if (ask->since.empty()) return;
    if (!ParseIsoTime(ask->since, &ask->pick.since)) {
      throw CLI::ValidationError("--since takes an ISO 8601 date and time, such as 2026-12-18 or 2026-12-18T08:00Z");
    }
    ask->pick.sinceGiven = true;
  });
  return [ask](CliContext& context) { return RunRecordCommand(context, *ask); };
}
