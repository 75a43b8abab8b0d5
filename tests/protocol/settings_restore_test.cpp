/*
 * Runs DPSaveInfo and DPRestoreInfo against scripted instruments, loggers and a digital sensor,
 * and checks the commands they hear, the values they end up with, the return codes and the log. A
 * capture fills the session (settingsValid, savedMask and the settings) and writes the settings
 * file. A restore takes the session's settings while settingsValid is set and the file otherwise,
 * which is why tests call restart() to reach the file path. The heard commands are compared whole
 * and in order, so a test clears or renews that list between capture and restore.
 */
#include <map>
#include <string>
#include <vector>

#include "channel_codes.h"
#include "device_settings_record.h"
#include "instrument_settings_table.h"
#include "protocol_codes.h"
#include "settings_capture_fixture.h"
#include "tl30_settings.h"

namespace {

using Commands = std::vector<std::string>;


// What a firmware update leaves of a HandRead's settings.
void Wipe(OptionStore& hr) {
  // The options stay held with an empty value instead of being forgotten. An instrument like the
  // one in settings_instrument.h accepts a set only for an option it holds, and would answer ERROR
  // to the restore of a forgotten one.
  for (const char* option : {"-sn", "-contr", "-units", "-i", "-adc15", "-adc30", "-cal 0", "-cal 1", "-cal 2"}) {
    hr.Hold(option, "");
  }
}

// Exact texts in the order they must be sent. In "set -cal 0 0 1.00 0.00" the first 0 belongs to
// the option "-cal 0" and the second begins the held value "0 1.00 0.00".
const Commands kHandReadRestore = {"set -sn HR-0042\r",     "set -contr 40\r",     "set -units kPa\r",
                                   "set -i FIELD1\r",       "set -adc15 1.5 2.5\r", "set -adc30 3.0 4.0\r",
                                   "set -cal 0 0 1.00 0.00\r", "set -cal 1 1 0.98 0.10\r",
                                   "set -cal 2 2 0.97 0.20\r"};

TEST_F(CaptureTest, HandReadRestoreFromMemoryAndFromTheFile) {
  OptionStore hr = HandRead(3);
  attach(hr.Responder());
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();

  // The memory pass has to come first: the file pass calls restart(), which leaves settingsValid
  // false, and the captured settings are then no longer at hand.
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "after a restart, from the file" : "in the same run, from memory");
    Wipe(hr);
    if (fromFile) {
      restart();
      ASSERT_FALSE(session->settingsValid);
    }
    attach(hr.Responder());
    // Without a new log, the success line of the first pass would satisfy the check in the second.
    std::remove(logPath.c_str());
    EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), nullptr), 1) << logText();
    EXPECT_EQ(heard(), kHandReadRestore);
    EXPECT_EQ(hr.Value("-units"), "kPa");
    EXPECT_EQ(hr.Value("-cal 2"), "2 0.97 0.20");
    EXPECT_TRUE(logged("DPRestoreInfo successfully restored device setting")) << logText();
    session->DPDisconnect(false);
  }
}

TEST_F(CaptureTest, RestoreWithoutCaptureOrFileReportsThePath) {
  attach(HandRead(3).Responder());
  const std::string missing = dir.file("Nowhere.settings.txt");
  EXPECT_EQ(session->DPRestoreInfo(missing.c_str(), nullptr), kProtocolFileMissing);
  EXPECT_TRUE(logged("DPRestoreInfo received error -102 trying to read device settings from " + missing))
      << logText();
  EXPECT_FALSE(session->settingsValid);
  // The missing file is noticed before a command goes out, so the instrument is left as it was.
  EXPECT_TRUE(heard().empty());
}

// A second capture in the same run replaces the first one whole: what the
// instrument no longer gives is not written back from the first.
TEST_F(CaptureTest, SecondCaptureCarriesNothingOfTheFirst) {
  OptionStore hr = HandRead(3);
  attach(hr.Responder());
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();

  hr.Forget("-i");
  // Entry 2 is still held, yet the restore below writes entry 0 alone: the capture of the list
  // ends at the first entry the instrument refuses.
  hr.Forget("-cal 1");
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
  // The mask of a full HandRead capture without the name's bit. The shortened calibration list
  // clears no bit, because entry 0 was still read.
  EXPECT_EQ(session->savedMask, 0x00AC0013u & ~kInstSettingName);

  // Wipe holds "-i" and "-cal 1" again, so the instrument would take them if values left from the
  // first capture were sent, and they would show up in the list of commands.
  Wipe(hr);
  resetHeard();
  EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), nullptr), 1) << logText();
  EXPECT_EQ(heard(), (Commands{"set -sn HR-0042\r", "set -contr 40\r", "set -units kPa\r", "set -adc15 1.5 2.5\r",
                               "set -adc30 3.0 4.0\r", "set -cal 0 0 1.00 0.00\r"}));
}

TEST_F(CaptureTest, NewSerialNumberForAnInstrument) {
  OptionStore hr = HandRead(3);
  attach(hr.Responder());
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
  Wipe(hr);
  resetHeard();
  // Cut to 15 characters.
  EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), "HR-NEW-0123456789"), 1) << logText();
  // The new number takes the place of the captured one and goes out first. The 17 characters given
  // lose their last two, "89".
  EXPECT_EQ(heard().front(), "set -sn HR-NEW-01234567\r");
  EXPECT_EQ(hr.Value("-sn"), "HR-NEW-01234567");
}

// Only the new serial number, without saved settings (the update run sets
// up the session so when the capture failed): a refusal is a partial
// restore, never a success, and the log names the refusal.
TEST_F(CaptureTest, RefusedNewSerialNumberAlone) {
  attach(Instrument("HR 1.38", {{"set -sn HR-7\r", Prompted("ERROR")}}));
  session->settingsValid = true;
  session->instrumentSettings = InstrumentSettingsRecord{};
  // A mask with this one bit makes the serial number the whole restore. No capture ran, so there
  // is nothing else to write.
  session->instrumentSettings.mask = kInstSettingSerialNumber;
  // The only write failed, and still the result is kDevicePartial; the refusal's own code, -12, is
  // found in the log.
  EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), "HR-7"), kDevicePartial) << logText();
  EXPECT_TRUE(logged("SetInstInfo received error -12 executing \"set -sn"));
  EXPECT_FALSE(logged("DPRestoreInfo successfully restored device setting"));
}

TEST_F(CaptureTest, NewSerialNumberWithABlankOrControlCharacterIsRefused) {
  // A carriage return ends a command, so "HR-7\rset -i X" would reach the instrument as two
  // commands. The last entry is the DEL character, which is refused although it lies above the
  // blank.
  const char* refused[] = {"HR 7", "HR\t7", "HR-7\rset -i X", "HR-7\n", "\x7f"};
  attach(HandRead(3).Responder());
  // The check has to come before the choice between memory and file: with nothing captured the
  // result is the same, and the log shows no attempt to read the file.
  for (bool captured : {false, true}) {
    session->settingsValid = captured;
    session->instrumentSettings.mask = kInstSettingSerialNumber;
    for (const char* serialNumber : refused) {
      EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), serialNumber), kProtocolInvalidValue);
    }
  }
  EXPECT_TRUE(heard().empty());
  EXPECT_TRUE(logged("DPRestoreInfo refused the new serial number: it holds a blank or a control character"));
  EXPECT_FALSE(logged("trying to read device settings"));
}

TEST_F(CaptureTest, KindsWithoutSettingsAreNotRestored) {
  attach(HandRead(3).Responder());
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
  resetHeard();
  // The capture above succeeded, so both sources hold settings and the refusal can come only from
  // the changed type.
  session->identityType = kTypeTL3;
  for (bool captured : {true, false}) {
    SCOPED_TRACE(captured ? "captured" : "from the file");
    session->settingsValid = captured;
    EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), nullptr), kProtocolNotForThisType);
  }
  session->identityType = kTypeHB;
  EXPECT_EQ(session->DPSaveInfo(settingsPath.c_str()), kProtocolNotForThisType);
  // Covers both refused restores and the refused save: none of them sent a command.
  EXPECT_TRUE(heard().empty());
  EXPECT_FALSE(logged("DPRestoreInfo successfully restored device setting"));
  EXPECT_TRUE(logged("DPSaveInfo received error -13 trying to collect device settings"));
}

// An HG9's serial number, user values and record sets go through the file
// and come back in the order the instrument takes them.
TEST_F(CaptureTest, Hg9RecordsRestoredFromTheFile) {
  OptionStore hg9("HG9 2.05");
  for (const auto& [option, value] : std::map<std::string, std::string>{{"-sensor", "1"},
                                                                         {"-sn", "G1"},
                                                                         {"-config", "C"},
                                                                         {"-pvuser", "P"},
                                                                         {"-eqn", "1"},
                                                                         {"-eqn 0", "E1 x"},
                                                                         {"-user", "1"},
                                                                         {"-user 0", "VQ=="},
                                                                         {"-tadj", "T"}}) {
    hg9.Hold(option, value);
  }
  attach(hg9.Responder());
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();

  // Drops the session's copy, so the records, blanks and "=" signs included, have to survive the
  // way through the file.
  restart();
  attach(hg9.Responder());
  EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), nullptr), 1) << logText();
  // "-sensor" and the plain "-eqn" and "-user" were held but are not written back. Of the two
  // record sets, the numbered records "-eqn 0" and "-user 0" are sent.
  EXPECT_EQ(heard(), (Commands{"set -sn G1\r", "set -config C\r", "set -pvuser P\r", "set -eqn 0 E1 x\r",
                               "set -user 0 VQ==\r", "set -tadj T\r"}));
}

// A digital sensor on a comm device's bus: captured through the SDI-12
// object, and restored after a restart from the file.
TEST_F(CaptureTest, DigitalSensorCaptureAndRestore) {
  // The first character of an answer is the sensor's address. The capture sees address 3, while
  // the answers to the writes come from 0, so the restore sends "0A3!" to bring the sensor back to
  // 3, and the sensor confirms with its new address.
  const std::map<std::string, std::string> answers = {
      {"?I!", "313ORVALIS HDX   356\r\n"}, {"?X8!", "3t\r\n"},          {"?X#!", "3SN77\r\n"},
      {"?!", "3\r\n"},                      {"?X4!", "3 1 2 3\r\n"},       {"?X#SN77!", "0OK\r\n"},
      {"0A3!", "3\r\n"},                    {"?X51 2 3!", "0OK\r\n"},
  };
  const ScriptedPeer::Responder sensor = [answers](const std::string& command) -> PeerReply {
    auto it = answers.find(command);
    return it == answers.end() ? std::string() : it->second;
  };
  ScriptedPeer bus(clock, sensor, PeerFraming::Sdi12);
  // Called once for each session: after restart() the channel must be opened and the type set
  // again before the sensor can be captured or restored.
  auto onTheBus = [this, &bus, &sensor] {
    ASSERT_EQ(session->channel.DSOpen(bus.port(), 9600), 1);
    session->identityType = kTypeHUMOXE;
    bus.restart(sensor);
  };

  onTheBus();
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
  // A digital sensor sets no mask bits. Its type line in the file tells the restore what the file
  // holds.
  EXPECT_EQ(session->savedMask, 0u);
  const std::string file = settingsFile();
  EXPECT_NE(file.find("type=\"Digital Sensor\"\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("address=\"3\"\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("sn=\"SN77\"\r\n"), std::string::npos) << file;

  restart();
  onTheBus();
  EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), nullptr), 1) << logText();
  EXPECT_EQ(bus.count("?X#SN77!"), 1u);
  EXPECT_EQ(bus.count("0A3!"), 1u);
  EXPECT_EQ(bus.count("?X51 2 3!"), 1u);
  EXPECT_TRUE(logged("DPRestoreInfo successfully restored device setting"));
}

// Fills the logger before each test but does not attach it, so a test can still change its answers
// first. The base SetUp has to run before that.
class LoggerCaptureTest : public CaptureTest {
 protected:
  OptionStore logger{"TL30 2.05"};
  void SetUp() override {
    CaptureTest::SetUp();
    HoldTl30Settings(logger);
  }
};

TEST_F(LoggerCaptureTest, LoggerCaptureAndRestore) {
  attach(logger.Responder());
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
  // Bits 0 to 26 without 0x1000.
  EXPECT_EQ(session->savedMask, 0x07FFEFFFu);
  EXPECT_NE(settingsFile().find("site=\"North field\""), std::string::npos);

  // These two values are changed after the capture, so finding the old ones again proves that the
  // restore wrote them.
  logger.Hold("-site", "");
  logger.Hold("-w", "0");
  resetHeard();
  EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), nullptr), 1) << logText();
  EXPECT_EQ(logger.Value("-site"), "North field");
  EXPECT_EQ(logger.Value("-w"), "600");
  EXPECT_TRUE(logged("DPRestoreInfo successfully restored device setting"));
}

TEST_F(LoggerCaptureTest, NewSerialNumberUnlessTheLoggerHasADeviceId) {
  for (bool deviceId : {false, true}) {
    SCOPED_TRACE(deviceId ? "with a device ID" : "without a device ID");
    restart();
    OptionStore tl30("TL30 2.05");
    HoldTl30Settings(tl30);
    // Without a usable answer the capture leaves kSettingDeviceId out of savedMask, and that bit
    // decides below whether the new serial number is written.
    if (!deviceId) tl30.Answer("get -devid\r", Prompted("Unsupported"));
    attach(tl30.Responder());
    ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
    EXPECT_EQ((session->savedMask & kSettingDeviceId) != 0, deviceId);
    resetHeard();
    EXPECT_EQ(session->DPRestoreInfo(settingsPath.c_str(), "TL-NEW-0123456789"), 1) << logText();
    // A logger with a device ID keeps its own serial number, and the restore still returns 1.
    // Otherwise the new number is written, cut to 15 characters.
    EXPECT_EQ(tl30.Value("-sn"), deviceId ? "SN1234" : "TL-NEW-01234567");
    EXPECT_EQ(peer.count("set -sn TL-NEW-01234567\r"), deviceId ? 0u : 1u);
    session->DPDisconnect(false);
  }
}

// A logger that was never set up answers its name with nothing: nothing of
// an earlier capture stays valid.
TEST_F(LoggerCaptureTest, LoggerNeverSetUp) {
  attach(logger.Responder());
  ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
  ASSERT_TRUE(session->settingsValid);

  // A bare prompt with no text before it. The successful capture above is needed so that there is
  // something for this failed one to invalidate.
  logger.Answer("get -i\r", "\r\r>");
  EXPECT_EQ(session->DPSaveInfo(settingsPath.c_str()), kDeviceEmptyName);
  EXPECT_FALSE(session->settingsValid);
  EXPECT_EQ(session->savedMask, 0u);
  EXPECT_TRUE(logged("DPSaveInfo does not save data for an uninitialized device")) << logText();
}

}  // namespace
