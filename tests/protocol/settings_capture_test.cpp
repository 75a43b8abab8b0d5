/*
 * Drives the capture of an instrument's settings (DPSaveInfo, GetInstInfo) and their writing back
 * (SetInstInfo) against a scripted instrument, and compares the commands heard since the
 * connection in their exact order. Both directions share the session's instrumentSettings record:
 * a read fills its fields and sets a mask bit for each setting obtained, while a write takes its
 * values from the fields and the choice of settings from the mask passed in. DPSaveInfo also keeps
 * the mask in savedMask and writes the file. Tests therefore attach first, then fill the record or
 * run the capture, and then look at heard().
 */
#include <string>
#include <vector>

#include "channel_codes.h"
#include "instrument_settings_table.h"
#include "protocol_codes.h"
#include "settings_capture_fixture.h"

namespace {

using Commands = std::vector<std::string>;

// Calibration entries are read by number until one is missing, so two entries cost three commands.
// Retries of the last one would be folded into one by heard().
const Commands kHandReadCapture = {"get -sn\r",    "get -contr\r", "get -units\r", "get -i\r",    "get -adc15\r",
                                   "get -adc30\r", "get -cal 0\r", "get -cal 1\r", "get -cal 2\r"};

TEST_F(CaptureTest, HandReadCaptureAsksInOrderAndWritesTheFile) {
  OptionStore hr = HandRead(2);
  attach(hr.Responder());
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
  EXPECT_EQ(heard(), kHandReadCapture);
  // Seven settings: name 0x1, serial number 0x2, contrast 0x10, adc15 0x40000, adc30 0x80000,
  // calibration list 0x200000 and units text 0x800000. The list has one bit however many entries
  // it holds.
  EXPECT_EQ(session->savedMask, 0x00AC0013u);
  EXPECT_TRUE(session->settingsValid);
  EXPECT_STREQ(session->instrumentSettings.unitsText, "kPa");
  EXPECT_EQ(session->instrumentSettings.contr, 40);

  const std::string file = settingsFile();
  EXPECT_NE(file.find("sn=\"HR-0042\"\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("HRUnits=\"kPa\"\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("cal01=\"1 0.98 0.10\"\r\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("cal02="), std::string::npos) << file;
  EXPECT_TRUE(logged("DPSaveInfo successfully retreived and saved device settings to a temp file")) << logText();
}

// What each kind's capture asks for, and the mask it keeps.
TEST_F(CaptureTest, CaptureMaskFollowsTypeAndVersion) {
  struct Case {
    const char* name;
    const char* versionLine;
    // Options are listed here even when the version is not asked for them. The PW70 1.99 holds
    // -sn, -contr and -config, so their absence from its commands is the session's decision and
    // not a refusal.
    std::vector<std::pair<std::string, std::string>> holds;
    Commands commands;
    // Version differences show as bits: PW70 2.00 adds 0x812 to the mask of 1.99, which is config
    // 0x800, contrast 0x10 and serial number 0x2, and HG9 2.05 adds 0x40 for the pvuser values.
    uint32_t mask;
    // Whether the log must say that settings are missing, checked in both directions. A setting
    // that a kind may lack is no failure: the TQ row refuses get -sample, its mask stays 0x192
    // without 0x100000, and the run still counts as complete.
    bool partial = false;
    int32_t result = 1;
    const char* logLine = nullptr;
  } cases[] = {
      {"PW70 before 2.00 keeps no serial number",
       "PW70 1.99",
       {{"-sn", "P1"}, {"-contr", "3"}, {"-config", "C"}, {"-adccal", "A"}, {"-loc", "L"}, {"-x", "X"}, {"-ext", "E"}},
       {"get -adccal\r", "get -loc\r", "get -x\r", "get -ext\r"},
       0x07000400,
       false},
      {"PW70 2.00",
       "PW70 2.00",
       {{"-sn", "P1"}, {"-contr", "3"}, {"-config", "C"}, {"-adccal", "A"}, {"-loc", "L"}, {"-x", "X"}, {"-ext", "E"}},
       {"get -sn\r", "get -contr\r", "get -config\r", "get -adccal\r", "get -loc\r", "get -x\r", "get -ext\r"},
       0x07000C12,
       false},
      {"TQ without a sampling setting",
       "TQ 1.20",
       {{"-sn", "T1"}, {"-contr", "3"}, {"-units", "2"}, {"-adc", "50.98"}},
       {"get -sn\r", "get -contr\r", "get -units\r", "get -adc\r", "get -sample\r"},
       0x00000192,
       false},
      {"HMINI with the humidity adjustment",
       "HMINI 1.20",
       {{"-lang", "1"}, {"-sn", "M1"}, {"-contr", "3"}, {"-fvals", "F"}, {"-uvals", "U"}, {"-hadj", "H"}, {"-tau", "7"}},
       {"get -lang\r", "get -sn\r", "get -contr\r", "get -fvals\r", "get -uvals\r", "get -hadj\r", "get -tau\r"},
       0x4000007A,
       false},
      {"HMINI without it",
       "HMINI 1.20",
       {{"-lang", "1"}, {"-sn", "M1"}, {"-contr", "3"}, {"-fvals", "F"}, {"-uvals", "U"}},
       {"get -lang\r", "get -sn\r", "get -contr\r", "get -fvals\r", "get -uvals\r", "get -hadj\r"},
       0x0000007A,
       false},
      {"PLOTNODE",
       "PLOTNODE 1.00",
       {{"-sn", "N1"}, {"-cal7", "7 7"}, {"-calA", "A A"}},
       {"get -sn\r", "get -cal7\r", "get -calA\r"},
       0x00008002,
       false},
      // The last setting read is its only failure: the capture fails with it
      // and keeps nothing. The second calibration is still asked for.
      {"PLOTNODE without its first calibration",
       "PLOTNODE 1.00",
       {{"-sn", "N1"}, {"-calA", "A A"}},
       {"get -sn\r", "get -cal7\r", "get -calA\r"},
       0,
       true,
       kDeviceRefused},
      {"HG9 before 2.05 selects sensor 0 and keeps no user values",
       "HG9 2.04",
       {{"-sensor", "1"}, {"-sn", "G1"}, {"-config", "C"}, {"-pvuser", "P"}, {"-eqn", "1"}, {"-eqn 0", "E1 x"},
        {"-user", "1"}, {"-user 0", "VQ=="}, {"-tadj", "T"}},
       {"set -sensor 0\r", "get -sn\r", "get -config\r", "get -eqn\r", "get -eqn 0\r", "get -user\r",
        "get -user 0\r", "get -tadj\r"},
       0x38000802,
       false,
       1,
       "DPSaveInfo set HGS9 sensor type to '0' ("},
      {"HG9 2.05",
       "HG9 2.05",
       {{"-sensor", "1"}, {"-sn", "G1"}, {"-config", "C"}, {"-pvuser", "P"}, {"-eqn", "1"}, {"-eqn 0", "E1 x"},
        {"-user", "1"}, {"-user 0", "VQ=="}, {"-tadj", "T"}},
       {"set -sensor 0\r", "get -sn\r", "get -config\r", "get -pvuser\r", "get -eqn\r", "get -eqn 0\r",
        "get -user\r", "get -user 0\r", "get -tadj\r"},
       0x38000842},
      {"HG9 refusing the sensor selection is still captured",
       "HG9 2.05",
       {{"-sn", "G1"}, {"-config", "C"}, {"-pvuser", "P"}, {"-eqn", "1"}, {"-eqn 0", "E1 x"}, {"-user", "1"},
        {"-user 0", "VQ=="}, {"-tadj", "T"}},
       {"set -sensor 0\r", "get -sn\r", "get -config\r", "get -pvuser\r", "get -eqn\r", "get -eqn 0\r",
        "get -user\r", "get -user 0\r", "get -tadj\r"},
       0x38000842,
       false,
       1,
       "DPSaveInfo received error -34 setting HGS9 sensor type to '0' ("},
      {"HVS",
       "HVS 1.00",
       {{"-sn", "V1"}, {"-config", "C"}, {"-user", "1"}, {"-user 0", "VQ=="}, {"-tadj", "T"}, {"-p", "F"}, {"-pv", "U"}},
       {"get -sn\r", "get -config\r", "get -user\r", "get -user 0\r", "get -tadj\r", "get -p\r", "get -pv\r"},
       0x28400802},
      {"H8C", "H8C 3.60", {{"-config", "C"}, {"-adccal", "A"}}, {"get -config\r", "get -adccal\r"}, 0x00000C00, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    OptionStore instrument(c.versionLine);
    // An option that is not held is refused, which is how a row takes a setting away and how the
    // HG9 row without -sensor gets its error -34.
    for (const auto& [option, value] : c.holds) instrument.Hold(option, value);
    attach(instrument.Responder());
    EXPECT_EQ(session->DPSaveInfo(settingsPath.c_str()), c.result) << logText();
    EXPECT_EQ(heard(), c.commands);
    // The PLOTNODE row that fails follows one that succeeded on the same session, so the earlier
    // mask 0x8002 and the valid flag must be cleared and not left over.
    EXPECT_EQ(session->savedMask, c.mask);
    EXPECT_EQ(session->settingsValid, c.result == 1);
    EXPECT_EQ(logged("GetInstInfo could not collect all settings"), c.partial) << logText();
    if (c.logLine) {
      EXPECT_TRUE(logged(c.logLine)) << logText();
    }
    session->DPDisconnect(false);
  }
}

TEST_F(CaptureTest, LineGoingDeadEndsTheReadRunAtOnce) {
  OptionStore hr = HandRead(2);
  PeerReply hangUp;
  // A dead line differs from a bad answer: nothing after it can succeed, so the run stops at once
  // with kDeviceNoAnswer and does not go on to a partial result.
  hangUp.hangUp = true;
  hr.Answer("get -contr\r", hangUp);
  attach(hr.Responder());
  EXPECT_EQ(session->GetInstInfo(0x00AC0013), kDeviceNoAnswer);
  EXPECT_EQ(heard(), (Commands{"get -sn\r", "get -contr\r"}));
  EXPECT_EQ(session->instrumentSettings.mask, kInstSettingSerialNumber);
  EXPECT_TRUE(logged("GetInstInfo could not collect all settings")) << logText();
}

TEST_F(CaptureTest, OneBadAnswerLeavesTheRestRead) {
  OptionStore hr = HandRead(2);
  hr.Answer("get -contr\r", Prompted("Error 5"));
  attach(hr.Responder());
  // The line still works after a bad answer, so the read goes on through the list and reports the
  // gap as kDevicePartial. Clearing 0x10 from 0x00AC0013 leaves the mask 0x00AC0003.
  EXPECT_EQ(session->GetInstInfo(0x00AC0013), kDevicePartial);
  EXPECT_EQ(heard(), kHandReadCapture);
  EXPECT_EQ(session->instrumentSettings.mask, 0x00AC0013u & ~kInstSettingContrast);
  EXPECT_TRUE(logged("GetInstInfo could not collect all settings")) << logText();

  // The capture keeps what it got and still writes the file.
  resetHeard();
  // A gap in the middle of the list does not fail the capture: the result is 1, and savedMask
  // shows which setting is missing.
  EXPECT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
  EXPECT_EQ(session->savedMask, 0x00AC0013u & ~kInstSettingContrast);
  EXPECT_NE(settingsFile().find("sn=\"HR-0042\""), std::string::npos);
}

TEST_F(CaptureTest, EmptyMasks) {
  OptionStore hr = HandRead(2);
  attach(hr.Responder());
  // Zero is neither the success value 1 nor an error code: an empty mask asks for nothing and is
  // only noted in the log.
  EXPECT_EQ(session->GetInstInfo(0), 0);
  EXPECT_EQ(session->SetInstInfo(0), 0);
  EXPECT_TRUE(logged("GetInstInfo should be called with non-zero flags"));
  EXPECT_TRUE(logged("SetInstInfo should be called with non-zero flags"));
  // The type mark of a settings file has no command.
  EXPECT_EQ(session->SetInstInfo(kInstSettingTypeAccepted), 1);
  EXPECT_TRUE(heard().empty());
}

TEST_F(CaptureTest, WritesInOrderWithTheirLogLines) {
  OptionStore hr = HandRead(2);
  hr.Hold("-lang", "0");
  attach(hr.Responder());
  InstrumentSettingsRecord& s = session->instrumentSettings;
  std::snprintf(s.sn, sizeof s.sn, "HR-0099");
  std::snprintf(s.name, sizeof s.name, "PLOT7");
  s.lang = 2;
  s.contr = -5;
  std::snprintf(s.unitsText, sizeof s.unitsText, "MPa");
  std::snprintf(s.adc15, sizeof s.adc15, "9 9");
  std::snprintf(s.cal[0], sizeof s.cal[0], "c0");
  std::snprintf(s.cal[1], sizeof s.cal[1], "c1");
  // Entry 2 is empty and ends the list, so this one must not be sent although it holds a value.
  std::snprintf(s.cal[3], sizeof s.cal[3], "after the end of the list");
  // The order of the bits here has no influence: the name stands first and has the lowest bit, yet
  // it goes out fifth, after the units.
  const uint32_t mask = kInstSettingName | kInstSettingSerialNumber | kInstSettingLanguage | kInstSettingContrast |
                        kInstSettingUnitsText | kInstSettingAdc15 | kInstSettingCalList;
  EXPECT_EQ(session->SetInstInfo(mask), 1) << logText();
  EXPECT_EQ(heard(), (Commands{"set -sn HR-0099\r", "set -lang 2\r", "set -contr -5\r", "set -units MPa\r",
                               "set -i PLOT7\r", "set -adc15 9 9\r", "set -cal 0 c0\r", "set -cal 1 c1\r"}));
  // Each expected text ends in an opening bracket, so the closing quote is matched too and a
  // longer value could not pass.
  for (const char* line : {"SetInstInfo set device serial number to \"HR-0099\" (",
                           "SetInstInfo set device language to \"2\" (", "SetInstInfo set device contrast to \"-5\" (",
                           "SetInstInfo set hrUnits to \"MPa\" (", "SetInstInfo set name to \"PLOT7\" (",
                           "SetInstInfo set adc15 to \"9 9\" (", "SetInstInfo set cal 0 to \"c0\" (",
                           "SetInstInfo set cal 1 to \"c1\" ("}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  // Asks the instrument's own store, to see that the values arrived and were not merely logged.
  EXPECT_EQ(hr.Value("-units"), "MPa");
  EXPECT_EQ(hr.Value("-cal 1"), "c1");
}

// Settings held in two fields go out as two commands.
TEST_F(CaptureTest, PairsAreWrittenAsTwoCommands) {
  struct Case {
    const char* name;
    const char* versionLine;
    // One bit may cover two fields, and the kind of instrument chooses the option:
    // kInstSettingUvals goes out as -pvuser to an HG9 and as -uvals to an HMINI.
    uint32_t bit;
    void (*fill)(InstrumentSettingsRecord& s);
    Commands commands;
    const char* lastLine;
  } cases[] = {
      {"fvals and uvals", "HVS 1.00", kInstSettingValuePair,
       [](InstrumentSettingsRecord& s) {
         std::snprintf(s.fvals, sizeof s.fvals, "F1");
         std::snprintf(s.uvals, sizeof s.uvals, "U1");
       },
       {"set -p F1\r", "set -pv U1\r"}, "SetInstInfo set -pv to \"U1\" ("},
      {"tau before hadj", "HMINI 1.20", kInstSettingHadjTau,
       [](InstrumentSettingsRecord& s) {
         s.tau = 12;
         std::snprintf(s.hadj, sizeof s.hadj, "0.5 1");
       },
       {"set -tau 12\r", "set -hadj 0.5 1\r"}, "SetInstInfo set hadj to \"0.5 1\" ("},
      {"the PLOTNODE's two calibrations", "PLOTNODE 1.00", kInstSettingCalPair,
       [](InstrumentSettingsRecord& s) {
         std::snprintf(s.cal[0], sizeof s.cal[0], "k7");
         std::snprintf(s.cal[1], sizeof s.cal[1], "kA");
       },
       {"set -cal7 k7\r", "set -calA kA\r"}, "SetInstInfo set calA to \"kA\" ("},
      {"the HG9's user values", "HG9 2.05", kInstSettingUvals,
       [](InstrumentSettingsRecord& s) { std::snprintf(s.uvals, sizeof s.uvals, "u v"); }, {"set -pvuser u v\r"},
       "SetInstInfo set uvals/pvuser to \"u v\" ("},
      {"another kind's user values", "HMINI 1.20", kInstSettingUvals,
       [](InstrumentSettingsRecord& s) { std::snprintf(s.uvals, sizeof s.uvals, "u v"); }, {"set -uvals u v\r"},
       "SetInstInfo set uvals/pvuser to \"u v\" ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    // The answers are the same for each kind and confirm both spellings, so a wrong choice would
    // still return 1; the comparison with heard() is what catches it.
    attach(Instrument(c.versionLine, {{"set -p F1\r", Prompted("OK")},
                                      {"set -pv U1\r", Prompted("OK")},
                                      {"set -tau 12\r", Prompted("OK")},
                                      {"set -hadj 0.5 1\r", Prompted("OK")},
                                      {"set -cal7 k7\r", Prompted("OK")},
                                      {"set -calA kA\r", Prompted("OK")},
                                      {"set -pvuser u v\r", Prompted("OK")},
                                      {"set -uvals u v\r", Prompted("OK")}}));
    // The session outlives the round, so values left by the case before are cleared first.
    session->instrumentSettings = InstrumentSettingsRecord{};
    c.fill(session->instrumentSettings);
    EXPECT_EQ(session->SetInstInfo(c.bit), 1) << logText();
    EXPECT_EQ(heard(), c.commands);
    EXPECT_TRUE(logged(c.lastLine)) << logText();
    session->DPDisconnect(false);
  }
}

TEST_F(CaptureTest, PairWithARefusedFirstHalfIsNotWritten) {
  // Only the second half is confirmed. The refused tau does not hold back hadj: both commands go
  // out and the run ends as partial.
  attach(Instrument("HMINI 1.20", {{"set -hadj 0.5\r", Prompted("OK")}}));
  session->instrumentSettings.tau = 3;
  std::snprintf(session->instrumentSettings.hadj, sizeof session->instrumentSettings.hadj, "0.5");
  EXPECT_EQ(session->SetInstInfo(kInstSettingHadjTau), kDevicePartial);
  EXPECT_EQ(heard(), (Commands{"set -tau 3\r", "set -hadj 0.5\r"}));
}

// A value from the instrument or the settings file that holds a control
// character never reaches the line; the other settings are still written.
TEST_F(CaptureTest, ValueWithAControlCharacterIsNotSent) {
  struct Case {
    const char* name;
    // This value goes out as set -x. Sent raw, "A1\rset -sn X" would end the first command at the
    // carriage return and let the rest arrive as a second one that changes the serial number.
    const char* chai;
  } cases[] = {
      {"carriage return starting another command", "A1\rset -sn X"},
      {"line feed", "A1\nB"},
      {"escape", "A1\x1b"},
      {"delete", "A1\x7f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    attach(Instrument("PW70 2.00", {{"set -sn P1\r", Prompted("OK")}, {"set -ext E\r", Prompted("OK")}}));
    InstrumentSettingsRecord& s = session->instrumentSettings;
    s = InstrumentSettingsRecord{};
    std::snprintf(s.sn, sizeof s.sn, "P1");
    std::snprintf(s.chai, sizeof s.chai, "%s", c.chai);
    std::snprintf(s.ext, sizeof s.ext, "E");
    EXPECT_EQ(session->SetInstInfo(kInstSettingSerialNumber | kInstSettingChai | kInstSettingExt), kDevicePartial);
    // The settings beside it are still written. The skipped value counts as a failure, hence the
    // partial result although both commands sent were confirmed.
    EXPECT_EQ(heard(), (Commands{"set -sn P1\r", "set -ext E\r"}));
    EXPECT_TRUE(logged("SetInstInfo did not send \"set -x\": its value holds a control character")) << logText();
    session->DPDisconnect(false);
  }
}

TEST_F(CaptureTest, ControlCharacterInACalibrationEntrySkipsOnlyThatEntry) {
  attach(Instrument("HR 1.38", {{"set -cal 0 a\r", Prompted("OK")}, {"set -cal 2 c\r", Prompted("OK")}}));
  InstrumentSettingsRecord& s = session->instrumentSettings;
  std::snprintf(s.cal[0], sizeof s.cal[0], "a");
  std::snprintf(s.cal[1], sizeof s.cal[1], "b\rset -sn X");
  std::snprintf(s.cal[2], sizeof s.cal[2], "c");
  // A skipped entry does not end the list as an empty one does: entry 2 keeps its number and is
  // still sent, and the empty entry 3 ends the list.
  EXPECT_EQ(session->SetInstInfo(kInstSettingCalList), kDevicePartial);
  EXPECT_EQ(heard(), (Commands{"set -cal 0 a\r", "set -cal 2 c\r"}));
}

TEST_F(CaptureTest, WriteOutcomes) {
  // Any failed write makes the run partial; the log tells which and why.
  struct Case {
    const char* name;
    uint32_t mask;
    // The answers to set -sn S1 and set -contr 4. The record has to hold just these values, since
    // the instrument looks its answers up by the whole command.
    std::string serialNumberReply;
    std::string contrastReply;
    // The code alone does not tell the cause: a refused serial number is logged as -12, a refused
    // contrast as -34 and an answer that does not confirm as -30, yet all three return
    // kDevicePartial.
    int32_t result;
    const char* logLine;
  } cases[] = {
      {"both confirmed", kInstSettingSerialNumber | kInstSettingContrast, Prompted("OK"), Prompted("OK"), 1,
       "SetInstInfo set device contrast to \"4\""},
      {"serial number refused", kInstSettingSerialNumber, Prompted("ERROR"), Prompted("OK"), kDevicePartial,
       "SetInstInfo received error -12 executing \"set -sn"},
      {"serial number refused beside another setting", kInstSettingSerialNumber | kInstSettingContrast,
       Prompted("ERROR"), Prompted("OK"), kDevicePartial, "SetInstInfo set device contrast to \"4\""},
      {"another setting refused", kInstSettingContrast, Prompted("OK"), Prompted("ERROR"), kDevicePartial,
       "SetInstInfo received error -34 executing \"set -contr"},
      {"a write not confirmed", kInstSettingContrast, Prompted("OK"), Prompted("busy"), kDevicePartial,
       "SetInstInfo received error -30 executing \"set -contr"},
      {"echo ends the run", kInstSettingSerialNumber | kInstSettingContrast, "set -sn S1\r\rOK\r>", Prompted("OK"),
       kDeviceEcho, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    attach(Instrument("HCD 1.00", {{"set -sn S1\r", c.serialNumberReply}, {"set -contr 4\r", c.contrastReply}}));
    session->instrumentSettings = InstrumentSettingsRecord{};
    std::snprintf(session->instrumentSettings.sn, sizeof session->instrumentSettings.sn, "S1");
    session->instrumentSettings.contr = 4;
    EXPECT_EQ(session->SetInstInfo(c.mask), c.result) << logText();
    EXPECT_TRUE(logged(c.logLine)) << logText();
    // An echo, the command itself coming back ahead of the OK, stops the run where a refusal does
    // not, so the contrast must not be sent.
    if (c.result == kDeviceEcho) {
      EXPECT_EQ(peer.count("set -contr 4\r"), 0u);
    }
    session->DPDisconnect(false);
  }
}

}  // namespace
