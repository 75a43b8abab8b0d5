// The production record's two line forms: every field written and read back
// as it was, CSV quoting and the guard against formulas, one physical line
// per record, torn lines skipped; and the times and picks of the reader.
#include <gtest/gtest.h>

#include "iso_time.h"
#include "run_record.h"
#include "run_record_file.h"

namespace {

// A successful run with every text filled except newSerialNumber and backupFile. The other records
// here are copies with a few fields changed, and the CSV and JSON tests compare against literals
// taken from it, so a new value here must be carried over there.
RunRecord updated() {
  RunRecord r;
  r.time = "2026-12-18T05:41:29Z";
  r.computer = "bench-3";
  r.port = "/dev/ttyUSB0";
  r.instrumentType = 14;
  r.instrument = "HandRead";
  r.serialNumber = "HR-00417";
  r.versionBefore = "1.37";
  r.versionAfter = "1.38";
  r.firmwareFile = kBuiltInFirmwareName;
  r.firmwareSha256 = std::string(64, 'a');
  r.result = 1;
  r.message = "Successfully updated firmware in 131 seconds.";
  r.seconds = 131;
  r.programVersion = "1.38.0";
  return r;
}

// The runs a record must tell apart.
std::vector<std::pair<const char*, RunRecord>> runs() {
  RunRecord refused = updated();
  refused.versionAfter.clear();
  refused.result = -130;
  refused.seconds = 0;
  refused.message = "The battery power is too low!\n\nPlease replace the batteries before running this updater.";
  // Copied from the refused run, so versionAfter stays empty and seconds 0. Its message brings
  // quotes, commas, a CR LF and backslashes together, the characters that could break a cell or a
  // line.
  RunRecord cut = refused;
  cut.result = -21;
  cut.message = "The updater encountered an error, \"frame 200\", while loading.\r\nC:\\Data\\x";
  cut.backupFile = "/home/u/.local/share/Orvalis/OrvaBSL/HandRead.HR-00417.settings.txt";
  RunRecord completed = updated();
  completed.versionBefore.clear();
  completed.instrumentType = 14;
  RunRecord renamed = updated();
  renamed.newSerialNumber = "HR-99999";
  renamed.firmwareFile = "HR-1-38.txt";
  RunRecord unknown;  // a run that found nothing: every text empty
  unknown.result = -20;
  return {{"updated", updated()}, {"refused before anything changed", refused}, {"cut off", cut},
          {"completed from the loader", completed}, {"new serial number", renamed}, {"nothing known", unknown}};
}

TEST(RunRecordTest, EveryRunIsOnePhysicalLineAndReadsBackAsItWasInBothFormats) {
  for (const RecordFormat format : {RecordFormat::kCsv, RecordFormat::kJsonLines}) {
    std::string content = RecordFileHead(format);
    std::vector<RunRecord> written;
    for (const auto& [name, record] : runs()) {
      const std::string line = RecordLine(record, format);
      // The first line feed is also the last character, even for messages with line breaks inside.
      // Readers split the file at line feeds, so one left raw would tear the record in two.
      EXPECT_EQ(line.find('\n'), line.size() - 1) << name;
      content += line;
      written.push_back(record);
    }
    // Starts at a wrong count, so the 0 below shows that the parser sets it and does not count the
    // CSV header as a skipped line.
    size_t skipped = 9;
    EXPECT_EQ(ParseRecords(content, format, &skipped), written);
    EXPECT_EQ(skipped, 0u);
  }
}

TEST(RunRecordTest, CsvStartsWithAByteOrderMarkAndAHeaderAndQuotesTextCells) {
  EXPECT_EQ(RecordFileHead(RecordFormat::kCsv),
            "\xEF\xBB\xBFtime,computer,port,instrumentType,instrument,serialNumber,newSerialNumber,versionBefore,"
            "versionAfter,firmwareFile,firmwareSha256,result,message,seconds,backupFile,programVersion\r\n");
  EXPECT_EQ(RecordFileHead(RecordFormat::kJsonLines), "");
  RunRecord r = updated();
  r.result = -21;
  r.message = "Error, \"frame\" refused\nat 0x4000, C:\\fw";
  const std::string line = RecordLine(r, RecordFormat::kCsv);
  // Two rules meet in this cell: quotes are doubled as CSV wants, while a line feed becomes a
  // backslash and an n. Backslashes are doubled too, so the reader can tell an escaped line feed
  // from a backslash that was in the text. The result, -21, is a number and gets neither quotes
  // nor the formula guard.
  EXPECT_NE(line.find(",-21,\"Error, \"\"frame\"\" refused\\nat 0x4000, C:\\\\fw\",131,"), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  EXPECT_EQ(ParseRecords(RecordFileHead(RecordFormat::kCsv) + line, RecordFormat::kCsv), std::vector<RunRecord>{r});
}

// The guard is an apostrophe put before a text that starts with =, +, - or @. A text that starts
// with an apostrophe gets one as well: without that, the reader would strip the original one as if
// it were the guard. Only the first character counts, so HR-1=2 stays as it is.
TEST(RunRecordTest, CellsThatLookLikeFormulasAreGuardedAndReadBackAsTheyWere) {
  const struct {
    const char* text;
    const char* cell;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+1+2", "\"'+1+2\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"'quoted", "\"''quoted\""},
      {"HR-1=2", "\"HR-1=2\""},
  };
  for (const auto& c : cases) {
    RunRecord r = updated();
    r.serialNumber = c.text;
    const std::string line = RecordLine(r, RecordFormat::kCsv);
    // Matching the neighbouring cell and both commas pins the whole cell, so an extra character on
    // either side would fail.
    EXPECT_NE(line.find(",\"HandRead\"," + std::string(c.cell) + ","), std::string::npos) << line;
    // Parsed without the file head, which the reader does not require.
    EXPECT_EQ(ParseRecords(line, RecordFormat::kCsv), std::vector<RunRecord>{r}) << c.text;
  }
}

TEST(RunRecordTest, JsonLinesAreObjectsWithTheFieldsNamedAndBytesThatAreNoUtf8Replaced) {
  RunRecord r = updated();
  // The byte 0xFF cannot occur in UTF-8, so the line carries U+FFFD in its place, the bytes EF BF
  // BD.
  r.instrument = "Hand\xFFRead";
  const std::string line = RecordLine(r, RecordFormat::kJsonLines);
  EXPECT_EQ(line.rfind("{\"time\":\"2026-12-18T05:41:29Z\",\"computer\":\"bench-3\",\"port\":\"/dev/ttyUSB0\","
                       "\"instrumentType\":14,\"instrument\":\"Hand\xEF\xBF\xBDRead\",",
                       0),
            0u)
      << line;
  EXPECT_NE(line.find("\"result\":1,"), std::string::npos);
  // The replacement is not undone on reading, so the expected record must hold the replaced text.
  r.instrument = "Hand\xEF\xBF\xBDRead";
  EXPECT_EQ(ParseRecords(line, RecordFormat::kJsonLines), std::vector<RunRecord>{r});
}

// A crash can leave a line cut anywhere; the next record starts on a line of
// its own (the append adds the line break the torn line lacks).
TEST(RunRecordTest, LinesThatAreNoWholeRecordAreSkippedAndTheNextIsRead) {
  for (const RecordFormat format : {RecordFormat::kCsv, RecordFormat::kJsonLines}) {
    const std::string whole = RecordLine(updated(), format);
    // Cuts after the first byte, early, in the middle and four bytes before the end: a line that
    // is nearly complete must be refused too.
    for (const size_t cut : {size_t{1}, size_t{40}, whole.size() / 2, whole.size() - 4}) {
      // The torn line stands between two whole ones, and the added line feed plays the part of the
      // break the next append supplies. Both neighbours must survive, giving 2 records and 1
      // skipped.
      const std::string content = RecordFileHead(format) + whole + whole.substr(0, cut) + "\n" + whole;
      size_t skipped = 0;
      EXPECT_EQ(ParseRecords(content, format, &skipped).size(), 2u) << "cut at " << cut;
      EXPECT_EQ(skipped, 1u) << "cut at " << cut;
    }
    size_t skipped = 0;
    // Four lines, but three skipped: the empty first one is not counted. The others are an object
    // without most fields, plain text, and a record cut short with no line break after it.
    const std::vector<RunRecord> records =
        ParseRecords("\n{\"time\":1}\nnot a record\n" + whole.substr(0, whole.size() - 3), format, &skipped);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(skipped, 3u);
  }
}

// Only the ending counts, in either case of letters. Everything else falls to JSON lines,
// including a bare "csv" without a dot and a name that merely contains ".csv".
TEST(RunRecordTest, TheFormatFollowsTheFileName) {
  EXPECT_EQ(RecordFormatFor("/x/line-3.csv"), RecordFormat::kCsv);
  EXPECT_EQ(RecordFormatFor("C:\\x\\LINE.CSV"), RecordFormat::kCsv);
  EXPECT_EQ(RecordFormatFor("/x/line.jsonl"), RecordFormat::kJsonLines);
  EXPECT_EQ(RecordFormatFor("csv"), RecordFormat::kJsonLines);
  EXPECT_EQ(RecordFormatFor("/x/records.csv.bak"), RecordFormat::kJsonLines);
}

// An offset is subtracted to reach universal time: 06:41:29+01:00 and 00:41:29-0500 are both
// 05:41:29Z. Seconds may be left out, which gives 29 less here, but an hour without minutes is
// refused, as are a one-digit offset, hour 24 and February 29 outside a leap year.
TEST(IsoTimeTest, TimesAreUniversalUnlessTheyGiveAnOffset) {
  const struct {
    const char* text;
    bool ok;
    int64_t seconds;
  } cases[] = {
      {"1970-01-01", true, 0},
      {"2026-12-18T05:41:29Z", true, 1797572489},
      {"2026-12-18T05:41:29", true, 1797572489},
      {"2026-12-18 05:41", true, 1797572460},
      {"2026-12-18T06:41:29+01:00", true, 1797572489},
      {"2026-12-18T00:41:29-0500", true, 1797572489},
      {"2026-12-18T07:41:29+02", true, 1797572489},
      {"2024-02-29", true, 1709164800},
      {"2026-02-29", false, 0},
      {"2026-13-01", false, 0},
      {"2026-12-18T24:00", false, 0},
      {"2026-12-18T05", false, 0},
      {"2026-12-18T05:41:29+1", false, 0},
      {"2026-12-18Z junk", false, 0},
      {"18.12.2026", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    // Compared only where parsing succeeds; for refused texts the test asks nothing of the output.
    int64_t seconds = 0;
    EXPECT_EQ(ParseIsoTime(c.text, &seconds), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
  EXPECT_EQ(IsoUtcText(1797572489), "2026-12-18T05:41:29Z");
}

TEST(RecordPickTest, RunsArePickedByTheirEndAndEitherSerialNumber) {
  RunRecord renamed = updated();
  renamed.newSerialNumber = "HR-2";
  RecordPick since;
  since.sinceGiven = true;
  ASSERT_TRUE(ParseIsoTime("2026-12-18T05:41:29Z", &since.since));
  // The bound is inclusive: a run that ended at exactly that second is picked, and moving the
  // bound one second on leaves it out.
  RecordPick later = since;
  later.since += 1;
  RecordPick old;
  old.serialNumber = "HR-00417";
  RecordPick fresh;
  fresh.serialNumber = "HR-2";
  // A time that cannot be parsed cannot be placed after the bound, so such a record is left out
  // once a bound is given.
  RunRecord untimed = updated();
  untimed.time = "garbled";
  EXPECT_TRUE(RecordPicked(updated(), RecordPick{}));
  EXPECT_TRUE(RecordPicked(updated(), since));
  EXPECT_FALSE(RecordPicked(updated(), later));
  EXPECT_FALSE(RecordPicked(untimed, since));
  // A renamed instrument is found under its old number and its new one, while the record without a
  // rename does not answer to HR-2.
  EXPECT_TRUE(RecordPicked(renamed, old));
  EXPECT_TRUE(RecordPicked(renamed, fresh));
  EXPECT_FALSE(RecordPicked(updated(), fresh));
}

}  // namespace
