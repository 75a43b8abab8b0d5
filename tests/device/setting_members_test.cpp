/*
 * Tests the commands that read and write one setting each, against a simulated Tl30 with firmware
 * 2.05. Member wraps a command so that tables can call all of them alike, with mode 0 to read and
 * mode 1 to write, and Field shows the matching field as text. The read table pairs a raw answer
 * with the value it must leave in the channel's record; the write table prepares the record and
 * checks the command sent. Single tests follow for retries, secrets, the computer's time zone,
 * absent capabilities and the ADC calibration. Table cases put the record back when they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "channel_codes.h"
#include "device_classes.h"
#include "logger_fixture.h"
#include "setting_members.h"

namespace {

using Member = std::function<int32_t(Humo_Protocol&, int mode)>;
// Shows the member's field of the channel's record as text.
using Field = std::function<std::string(const DeviceSettingsRecord&)>;

// Prints the bytes as numbers, since to_string promotes them to int, with single blanks and none
// at the end. This is the same form in which the logger sends and receives five values.
std::string Five(const uint8_t* v) {
  std::string s;
  for (int i = 0; i < 5; ++i) s += (i ? " " : "") + std::to_string(v[i]);
  return s;
}

// One read: the answer is given to the command, the member is called and the field is compared.
// When a failing case has an empty value, its field is not checked at all.
struct ReadCase {
  const char* name;
  Member member;
  Field field;
  std::string command;  // as the logger hears it
  std::string answer;   // the raw answer
  int32_t result;
  std::string value;    // the field afterwards (when the read succeeded)
  const char* message;  // in the log, or nullptr
};

class SettingMembersTest : public LoggerTest {
 protected:
  OptionStore logger{"TL30 2.05"};

  // One try per exchange lets a bad answer be judged at once instead of being asked for again. The
  // trait is set by hand after the identification, because the APN member refuses to work for a
  // device without a cellular modem.
  void SetUp() override {
    connectTo(logger, 1);
    channel.settings.trait = kCellularTrait;
  }
};

TEST_F(SettingMembersTest, ReadsTakeTheValueTheirRuleNames) {
  // The commands take pointers of different types, so each lambda binds one of them to its own
  // field of the channel's record. The pointer is taken from the channel passed in at the time of
  // the call.
  const Member site = [](Humo_Protocol& c, int m) { return SiteCommand(c, c.settings.site, m); };
  const Field siteText = [](const DeviceSettingsRecord& r) { return std::string(r.site); };
  const Member name = [](Humo_Protocol& c, int m) { return NameCommand(c, c.settings.deviceName, m); };
  const Field nameText = [](const DeviceSettingsRecord& r) { return std::string(r.deviceName); };
  // Each depth has to fit a byte, and what does not fit becomes 255: the answer "3 300 -1 0 7" is
  // stored as 3 255 255 0 7. A plain 0 is kept as it is.
  const Member depth = [](Humo_Protocol& c, int m) { return DepthCommand(c, c.settings.depths, m); };
  const Field depths = [](const DeviceSettingsRecord& r) { return Five(r.depths); };
  const Member ports = [](Humo_Protocol& c, int m) { return PortsCommand(c, c.settings.ports, m); };
  const Field portValues = [](const DeviceSettingsRecord& r) { return Five(r.ports); };
  // The limits themselves are valid places, so -180 is taken while -180.5 and a latitude of
  // 90.00001 are refused with kDeviceInvalidValue. An answer of "nan" counts as no number at all
  // and gives kDeviceEmptyAnswer. Comparing through to_string checks six decimals.
  const Member latitude = [](Humo_Protocol& c, int m) { return LatitudeCommand(c, &c.settings.latitude, m); };
  const Field latitudeText = [](const DeviceSettingsRecord& r) { return std::to_string(r.latitude); };
  const Member longitude = [](Humo_Protocol& c, int m) { return LongitudeCommand(c, &c.settings.longitude, m); };
  const Field longitudeText = [](const DeviceSettingsRecord& r) { return std::to_string(r.longitude); };
  const Member zone = [](Humo_Protocol& c, int m) { return TimeZoneCommand(c, &c.settings.timeZone, m); };
  const Field zoneText = [](const DeviceSettingsRecord& r) { return std::to_string(r.timeZone); };
  // A number too large for the field is held at its upper limit: 99999999999999 is stored as
  // 2147483647, the largest 32-bit signed value, and the read still succeeds.
  const Member wake = [](Humo_Protocol& c, int m) { return WakeCommand(c, &c.settings.wakeInterval, m); };
  const Field wakeText = [](const DeviceSettingsRecord& r) { return std::to_string(r.wakeInterval); };
  const Member ipPort = [](Humo_Protocol& c, int m) { return IPPortCommand(c, &c.settings.ipPort, m); };
  const Field ipPortText = [](const DeviceSettingsRecord& r) { return std::to_string(r.ipPort); };
  const Member host = [](Humo_Protocol& c, int m) { return HostCommand(c, c.settings.host, m); };
  const Field hostText = [](const DeviceSettingsRecord& r) { return std::string(r.host); };
  const Member build = [](Humo_Protocol& c, int m) { return OrvaBuildCommand(c, c.settings.buildText, m); };
  const Field buildText = [](const DeviceSettingsRecord& r) { return std::string(r.buildText); };
  const Member id = [](Humo_Protocol& c, int m) { return DeviceIDCommand(c, c.settings.deviceId, m); };
  const Field idText = [](const DeviceSettingsRecord& r) { return std::string(r.deviceId); };
  const Member sn = [](Humo_Protocol& c, int m) { return SNCommand(c, c.settings.serialNumber, m); };
  const Field snText = [](const DeviceSettingsRecord& r) { return std::string(r.serialNumber); };
  const Member apn = [](Humo_Protocol& c, int m) { return APNCommand(c, c.settings.apn, m); };
  const Field apnText = [](const DeviceSettingsRecord& r) { return std::string(r.apn); };

  const std::string longText(70, 'h');
  // Text is cut to its field without an error: 30 characters of site leave 25, "STATION-12" leaves
  // 8, a serial number of 18 characters leaves 15 and a host of 70 leaves 63. Blanks before a site
  // are dropped, but those inside it stay, whereas a device name ends at its first blank. For the
  // site, a lone prompt and an empty line before the prompt both count as an empty answer.
  const ReadCase cases[] = {
      {"site", site, siteText, "get -site\r", "\r  North field\r>", 1, "North field",
       "SiteCommand found site name \"North field\""},
      {"site cut to its field", site, siteText, "get -site\r", "\r" + std::string(30, 's') + "\r>", 1,
       std::string(25, 's'), nullptr},
      {"site prompt only", site, siteText, "get -site\r", "\r>", kDeviceEmptyAnswer, "",
       "SiteCommand failed with error -31"},
      {"site empty answer", site, siteText, "get -site\r", "\r\r>", kDeviceEmptyAnswer, "", nullptr},
      {"device id cut to 8", id, idText, "get -devid\r", "\rSTATION-12\r>", 1, "STATION-", nullptr},
      {"name is one word", name, nameText, "get -i\r", "\rLOG1 (radio)\r>", 1, "LOG1",
       "NameCommand found device named \"LOG1\""},
      // No prompt: the wait runs out and what arrived is judged.
      {"name missing", name, nameText, "get -i\r", "\r ", kDeviceBadAnswer, "",
       "NameCommand couldn't find device name"},
      {"serial number after the first line end", sn, snText, "get -sn\r", "\rA-1234567890123456\r>", 1,
       "A-1234567890123", nullptr},
      {"build prompt only", build, buildText, "get -build\r", "\r>", kDeviceEmptyAnswer, "", nullptr},
      {"host cut to 63", host, hostText, "get -host\r", "\r" + longText + "\r>", 1, std::string(63, 'h'), nullptr},
      {"apn refused", apn, apnText, "get -apn\r", "\rERROR\r>", kDeviceRefused, "",
       "APNCommand failed with error -34"},
      {"depths", depth, depths, "get -depth\r", "\r3 300 -1 0 7\r>", 1, "3 255 255 0 7",
       "DepthCommand: depths are 3 255 255 0 7"},
      {"ports short", ports, portValues, "get -ports\r", "\r1 2 3\r>", kDeviceBadAnswer, "0 0 0 0 0",
       "PortsCommand only found 3 of 5 ports"},
      {"latitude", latitude, latitudeText, "get -lat\r", "\r -33.12345\r>", 1, std::to_string(-33.12345),
       "LatitudeCommand found device latitude -33.12345"},
      {"latitude not a number", latitude, latitudeText, "get -lat\r", "\rnan\r>", kDeviceEmptyAnswer, "0.000000",
       "LatitudeCommand could not find device latitude"},
      // No place on earth: refused, the field keeps its value.
      {"latitude beyond a pole", latitude, latitudeText, "get -lat\r", "\r 90.00001\r>", kDeviceInvalidValue,
       "0.000000", "LatitudeCommand failed with error -11"},
      {"longitude beyond the date line", longitude, longitudeText, "get -long\r", "\r-180.5\r>",
       kDeviceInvalidValue, "0.000000", "LongitudeCommand failed with error -11"},
      {"longitude at the date line", longitude, longitudeText, "get -long\r", "\r-180\r>", 1,
       std::to_string(-180.0), nullptr},
      {"time zone", zone, zoneText, "get -tz\r", "\r -20\r>", 1, "-20",
       "TimeZoneCommand found device time zone -20"},
      {"time zone unreadable", zone, zoneText, "get -tz\r", "\rnone\r>", kDeviceBadAnswer, "0",
       "TimeZoneCommand could not find device time zone"},
      {"wake after the first line end", wake, wakeText, "get -w\r", "\r600\r>", 1, "600", nullptr},
      {"wake huge", wake, wakeText, "get -w\r", "\r99999999999999\r>", 1, "2147483647", nullptr},
      {"ip port missing", ipPort, ipPortText, "get -ipport\r", "\rnone\r>", kDeviceEmptyAnswer, "0",
       "IPPortCommand could not find device ipport"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy of the whole record is put back at the end of the case, so that a value read here
    // cannot make a later case pass or fail.
    DeviceSettingsRecord before = channel.settings;
    // The reply is scripted for one use, which is enough because the fixture allows a single try.
    logger.Answer(c.command, c.answer, 1);
    EXPECT_EQ(c.member(channel, 0), c.result);
    // A failed read is checked too when the case names a value, which shows that a refused number
    // did not reach the field.
    if (c.result == 1 || !c.value.empty()) {
      EXPECT_EQ(c.field(channel.settings), c.value);
    }
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
    channel.settings = before;
  }
}

// An empty name has a result of its own, kDeviceEmptyName, apart from the kDeviceBadAnswer for a
// name that could not be made out. It is reported without the usual failure line in the log.
TEST_F(SettingMembersTest, EmptyNameAnswerEndsWithoutFailureMessage) {
  logger.Answer("get -i\r", "\r\r>");
  EXPECT_EQ(NameCommand(channel, channel.settings.deviceName, 0), kDeviceEmptyName);
  EXPECT_FALSE(logged("NameCommand failed"));
}

TEST_F(SettingMembersTest, SerialNumberIsAskedAgainUntilFound) {
  // The fixture's single try would stop at the first blank answer. Two blank answers and then the
  // stored "SN77" need exactly three queries, so the last count also shows that the asking ends
  // once a number is found.
  channel.tries = 3;
  logger.Answer("get -sn\r", "\r\r \r>", 2);
  logger.Hold("-sn", "SN77");
  EXPECT_EQ(SNCommand(channel, channel.settings.serialNumber, 0), 1);
  EXPECT_STREQ(channel.settings.serialNumber, "SN77");
  EXPECT_EQ(peer.count("get -sn\r"), 3u);
}

// One write: prepare fills the record, the member sends it and the command heard is compared. A
// scripted answer is filed under the sent text, so a case with an answer must also name the
// command.
struct WriteCase {
  const char* name;
  std::function<void(DeviceSettingsRecord&)> prepare;
  Member member;
  std::string answer;  // empty: the logger's own answer
  int32_t result;
  std::string sent;    // the command heard, or empty when nothing may be sent
  const char* message;
};

TEST_F(SettingMembersTest, WritesSendTheFieldAndJudgeTheAnswer) {
  const Member site = [](Humo_Protocol& c, int m) { return SiteCommand(c, c.settings.site, m); };
  const Member report = [](Humo_Protocol& c, int m) { return ReportCommand(c, &c.settings.reportMode, m); };
  const Member name = [](Humo_Protocol& c, int m) { return NameCommand(c, c.settings.deviceName, m); };
  const Member wake = [](Humo_Protocol& c, int m) { return WakeCommand(c, &c.settings.wakeInterval, m); };
  const Member latitude = [](Humo_Protocol& c, int m) { return LatitudeCommand(c, &c.settings.latitude, m); };
  const Member longitude = [](Humo_Protocol& c, int m) { return LongitudeCommand(c, &c.settings.longitude, m); };
  const Member depth = [](Humo_Protocol& c, int m) { return DepthCommand(c, c.settings.depths, m); };
  const Member authKey = [](Humo_Protocol& c, int m) { return AuthKeyCommand(c, c.settings.authKey, m); };
  const Member sn = [](Humo_Protocol& c, int m) { return SNCommand(c, c.settings.serialNumber, m); };
  const Member apn = [](Humo_Protocol& c, int m) { return APNCommand(c, c.settings.apn, m); };
  const std::string key32 = "0123456789abcdef0123456789ABCDEF";

  // The cases fall into those stopped before sending, with an empty command, and those judged by
  // the answer. A line end inside a site would end the command early and send the rest as another,
  // so it is refused. A site field filled without a terminator sends 25 characters. Coordinates go
  // out with a sign and five decimals, 45.5 as "+45.50000", and a longitude of 0 sends an empty
  // value. The depths are copied with memcpy because a string copy would stop at their zero byte.
  // The same ERROR gives kDeviceSettingRefused for the site but kDeviceRefused for the report
  // mode.
  const WriteCase cases[] = {
      {"site", [](DeviceSettingsRecord& r) { std::strcpy(r.site, "North field"); }, site, "", 1,
       "set -site North field\r", "SiteCommand set site to \"North field\""},
      {"site refused", [](DeviceSettingsRecord& r) { std::strcpy(r.site, "x"); }, site, "\rERROR\r>",
       kDeviceSettingRefused, "set -site x\r", "SiteCommand failed with error -12"},
      {"site not confirmed", [](DeviceSettingsRecord& r) { std::strcpy(r.site, "x"); }, site, "\rhm\r>",
       kDeviceBadAnswer, "set -site x\r", nullptr},
      {"site with a line end", [](DeviceSettingsRecord& r) { std::strcpy(r.site, "a\ryes"); }, site, "",
       kDeviceInvalidValue, "", "SiteCommand failed with error -11"},
      {"site filling its field", [](DeviceSettingsRecord& r) { std::memset(r.site, 'z', sizeof r.site); }, site,
       "", 1, "set -site " + std::string(25, 'z') + "\r", nullptr},
      {"report refused", [](DeviceSettingsRecord& r) { r.reportMode = 2; }, report, "\rERROR\r>", kDeviceRefused,
       "set -report 2\r", nullptr},
      {"illegal name", [](DeviceSettingsRecord& r) { std::strcpy(r.deviceName, "OK"); }, name, "",
       kDeviceNameReservedWord, "", "NameCommand: \"OK\" is an illegal device name (error -52)"},
      {"negative wake", [](DeviceSettingsRecord& r) { r.wakeInterval = -5; }, wake, "", kDeviceInvalidValue, "",
       nullptr},
      {"latitude", [](DeviceSettingsRecord& r) { r.latitude = 45.5; }, latitude, "", 1, "set -lat +45.50000\r",
       "LatitudeCommand set latitude to +45.50000"},
      {"no longitude", [](DeviceSettingsRecord& r) { r.longitude = 0.0; }, longitude, "", 1, "set -long \r",
       nullptr},
      // Nothing is sent for a place not on earth, nor a line cut short of
      // its line end.
      {"latitude beyond a pole", [](DeviceSettingsRecord& r) { r.latitude = -90.5; }, latitude, "",
       kDeviceInvalidValue, "", "LatitudeCommand failed with error -11"},
      {"longitude far beyond", [](DeviceSettingsRecord& r) { r.longitude = 1e300; }, longitude, "",
       kDeviceInvalidValue, "", nullptr},
      {"longitude not a number", [](DeviceSettingsRecord& r) { r.longitude = std::nan(""); }, longitude, "",
       kDeviceInvalidValue, "", nullptr},
      {"longitude at the date line", [](DeviceSettingsRecord& r) { r.longitude = 180.0; }, longitude, "", 1,
       "set -long +180.00000\r", nullptr},
      {"depths", [](DeviceSettingsRecord& r) { std::memcpy(r.depths, "\3\377\377\0\7", 5); }, depth, "", 1,
       "set -depth 3 255 255 0 7\r", "DepthCommand set depths to 3 255 255 0 7"},
      {"auth key of 31 digits", [&](DeviceSettingsRecord& r) { std::strcpy(r.authKey, key32.substr(1).c_str()); },
       authKey, "", kDeviceInvalidValue, "", "AuthKeyCommand failed with error -11"},
      {"auth key with a non-digit", [&](DeviceSettingsRecord& r) { std::strcpy(r.authKey, ("g" + key32.substr(1)).c_str()); },
       authKey, "", kDeviceInvalidValue, "", nullptr},
      {"auth key refused", [&](DeviceSettingsRecord& r) { std::strcpy(r.authKey, key32.c_str()); }, authKey,
       "\rUnsupported\r>", kDeviceSettingRefused, "set -authkey " + key32 + "\r", nullptr},
      {"apn not cellular", [](DeviceSettingsRecord& r) { r.trait = 0x4001; }, apn, "", kDeviceUnsupported, "",
       nullptr},
      {"serial number on old firmware", [](DeviceSettingsRecord& r) { r.newFirmware = 0; }, sn, "",
       kDeviceUnsupported, "", nullptr},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSettingsRecord before = channel.settings;
    c.prepare(channel.settings);
    // The record of commands runs on through all the cases, so each one is measured from the
    // length it found.
    const size_t heard = peer.commands().size();
    // The logger confirms only options it holds. These are the ones for which some case sends a
    // command; the name, wake, serial number and APN cases are all stopped earlier. Holding them
    // anew also wipes the value of the case before.
    for (const char* option : {"-site", "-report", "-lat", "-long", "-depth", "-authkey"}) logger.Hold(option, "");
    if (!c.answer.empty()) logger.Answer(c.sent, c.answer, 1);
    EXPECT_EQ(c.member(channel, 1), c.result);
    std::vector<std::string> commands = peer.commands();
    if (c.sent.empty()) {
      EXPECT_EQ(commands.size(), heard);
    } else {
      // Asserted rather than expected, so that back() is read only when there is a new command to
      // look at.
      ASSERT_EQ(commands.size(), heard + 1);
      EXPECT_EQ(commands.back(), c.sent);
    }
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
    channel.settings = before;
  }
}

// The value the logger stored must equal the 32 digits exactly, so neither a shorter key nor
// anything after the digits would pass.
TEST_F(SettingMembersTest, AuthKeyIsCutAfterItsDigits) {
  logger.Hold("-authkey", "");
  const std::string key = "0123456789abcdef0123456789ABCDEF";
  std::strcpy(channel.settings.authKey, key.c_str());
  EXPECT_EQ(AuthKeyCommand(channel, channel.settings.authKey, 1), 1);
  EXPECT_EQ(logger.Value("-authkey"), key);
}

// When "-authkey" is refused, the key is asked for once more under "-teakey". The value lands in
// the same field, and only the log tells which option supplied it, still with the key starred out.
TEST_F(SettingMembersTest, AuthKeyFallsBackToTeakey) {
  logger.Answer("get -authkey\r", "\rERROR\r>");
  logger.Hold("-teakey", "00112233445566778899aabbccddeeff");
  EXPECT_EQ(AuthKeyCommand(channel, channel.settings.authKey, 0), 1);
  EXPECT_STREQ(channel.settings.authKey, "00112233445566778899aabbccddeeff");
  EXPECT_TRUE(logged("AuthKeyCommand found authkey (as teakey) \"******\""));
}

// Writes both secrets and then reads them back, since each direction has a log message of its own.
// The true values must arrive in the record, which shows that the stars are used for the log only.
// The two checks for absence come last so that they cover the log of all four calls.
TEST_F(SettingMembersTest, SecretsAreLoggedAsStars) {
  const std::string password = "pa55-w0rd";
  const std::string key = "feedfacefeedfacefeedfacefeedface";
  logger.Hold("-passwd", "");
  logger.Hold("-authkey", "");
  std::strcpy(channel.settings.apnPassword, password.c_str());
  std::strcpy(channel.settings.authKey, key.c_str());
  EXPECT_EQ(APNPasswdCommand(channel, channel.settings.apnPassword, 1), 1);
  EXPECT_EQ(AuthKeyCommand(channel, channel.settings.authKey, 1), 1);
  EXPECT_EQ(APNPasswdCommand(channel, channel.settings.apnPassword, 0), 1);
  EXPECT_EQ(AuthKeyCommand(channel, channel.settings.authKey, 0), 1);
  EXPECT_EQ(channel.settings.apnPassword, password);
  EXPECT_EQ(channel.settings.authKey, key);
  EXPECT_TRUE(logged("APNPasswdCommand set APN password to \"******\""));
  EXPECT_TRUE(logged("APNPasswdCommand found APN password \"******\""));
  EXPECT_TRUE(logged("AuthKeyCommand set authkey to \"******\""));
  EXPECT_TRUE(logged("AuthKeyCommand found authkey \"******\""));
  EXPECT_FALSE(logged(password));
  EXPECT_FALSE(logged(key));
}

TEST_F(SettingMembersTest, TimeZoneMinusTwoTakesTheComputersZone) {
  // A zone one hour east of UTC with daylight saving in force all year.
  const char* saved = std::getenv("TZ");
  // Copied into a string at once, because the pointer from getenv need not stay valid after setenv
  // changes the variable.
  const std::string savedZone = saved ? saved : "";
  setenv("TZ", "XST-1XDT,0/0,J365/25", 1);
  tzset();
  logger.Hold("-tz", "0");
  // Asks for the computer's own zone instead of a fixed one. Standard time here is UTC+1 and
  // daylight saving adds an hour; two hours are 8 quarter hours, so 8 is sent and also replaces
  // the -2 in the record. Leaving out daylight saving would give 4.
  channel.settings.timeZone = -2;
  EXPECT_EQ(TimeZoneCommand(channel, &channel.settings.timeZone, 1), 1);
  if (saved) setenv("TZ", savedZone.c_str(), 1); else unsetenv("TZ");
  // The old zone is put back before the checks, and tzset makes the C library read it again, so
  // that later tests in the same process do not run in this one.
  tzset();
  EXPECT_EQ(peer.count("set -tz 8\r"), 1u);
  EXPECT_EQ(channel.settings.timeZone, 8);
  EXPECT_EQ(logger.Value("-tz"), "8");
}

TEST_F(SettingMembersTest, MembersWithoutTheirCapability) {
  // A Tl3b has neither the extended settings nor a cellular modem.
  OptionStore tl3b("TL3B 2.04");
  play(tl3b.Responder());
  ASSERT_EQ(VerCommand(channel, 1), 1);
  // Counted after the identification, which sends a command itself. From here on nothing may be
  // sent, because each member has to see from the record that the device cannot do it.
  const size_t heard = peer.commands().size();
  // The sevens show that an unsupported read does not leave old values behind: the depths are set
  // to 255. The ports further down are set to 0 instead, so the two fields do not share one value
  // for "not available".
  std::memset(channel.settings.depths, 7, 5);
  EXPECT_EQ(DepthCommand(channel, channel.settings.depths, 0), kDeviceUnsupported);
  EXPECT_EQ(Five(channel.settings.depths), "255 255 255 255 255");
  EXPECT_EQ(SiteCommand(channel, channel.settings.site, 0), kDeviceUnsupported);
  EXPECT_EQ(LatitudeCommand(channel, &channel.settings.latitude, 0), kDeviceUnsupported);
  EXPECT_EQ(APNCommand(channel, channel.settings.apn, 0), kDeviceUnsupported);
  EXPECT_EQ(ADCcalCommand(channel, kAdcCal30, channel.settings.adc30Slopes, channel.settings.adc30Offsets, 0),
            kDeviceUnsupported);
  EXPECT_EQ(peer.commands().size(), heard);

  // A Tl30 before 1.05 has no ports command.
  channel.settings.capabilityMask &= ~kCapPorts;
  std::memset(channel.settings.ports, 7, 5);
  EXPECT_EQ(PortsCommand(channel, channel.settings.ports, 0), kDeviceUnsupported);
  EXPECT_EQ(Five(channel.settings.ports), "0 0 0 0 0");
}

TEST_F(SettingMembersTest, SpecialMembers) {
  // An nX7 is always radio mode 16, without asking.
  channel.settings.deviceClass = kClassNx7;
  const size_t heard = peer.commands().size();
  EXPECT_EQ(RmodeCommand(channel, &channel.settings.radioMode, 0), 1);
  EXPECT_EQ(channel.settings.radioMode, 16);
  EXPECT_EQ(peer.commands().size(), heard);
  EXPECT_TRUE(logged("RmodeCommand found an nX7 that is always mode 16"));

  // Old logger firmware reports the PADC rate through "hertz" from 1.65 on.
  channel.settings.deviceClass = kClassTl3;
  channel.settings.newFirmware = 0;
  // Version 164 is the last one without "hertz". Reading there sets the rate to -1, so the 50 from
  // before cannot be taken for a current value, and one version later the same call succeeds.
  channel.settings.version = 164;
  channel.settings.padcRate = 50;
  EXPECT_EQ(PADCCommand(channel, &channel.settings.padcRate, 0), kDeviceUnsupported);
  EXPECT_EQ(channel.settings.padcRate, -1);
  channel.settings.version = 165;
  logger.Answer("hertz\r", "\r400\r>");
  EXPECT_EQ(PADCCommand(channel, &channel.settings.padcRate, 0), 1);
  EXPECT_EQ(channel.settings.padcRate, 400);
  // A bare prompt is enough to confirm this write; the site command, by contrast, was given an OK
  // or judged by what else came.
  logger.Answer("set -p 200\r", "\r>");
  channel.settings.padcRate = 200;
  EXPECT_EQ(PADCCommand(channel, &channel.settings.padcRate, 1), 1);
  EXPECT_TRUE(logged("PADCCommand set device PADC 200 Hz"));
}

struct AdcCase {
  const char* name;
  bool shortForm;
  std::string answer;
  int32_t result;
  std::string slopes;
  std::string offsets;
  const char* message;
};

// The long form lists slope and offset in turn for five channels and then a check value, the sum
// of the ten numbers modulo 256: 10 + 20 + ... + 100 is 550, and 550 - 512 is 38. The short form
// has one slope, one offset and their sum, 10 + 20 = 30, and the other channels become 0. A wrong
// check value gives kDeviceUnsupported although the factors are stored, with 300 held at 255. A
// wrong count stores nothing.
TEST_F(SettingMembersTest, AdcCalibrationReads) {
  const AdcCase cases[] = {
      {"long form", false, "\r10 20 30 40 50 60 70 80 90 100 38\r>", 1, "10 30 50 70 90", "20 40 60 80 100",
       "ADCcalCommand found (valid) -adc30 10 20 30 40 50 60 70 80 90 100 38"},
      {"long form, wrong check", false, "\r10 20 30 40 50 60 70 80 90 100 39\r>", kDeviceUnsupported,
       "10 30 50 70 90", "20 40 60 80 100", "ADCcalCommand found (not valid) -adc30"},
      {"long form, out of range", false, "\r0 20 300 40 50 60 70 80 90 100 4\r>", kDeviceUnsupported,
       "0 255 50 70 90", "20 40 60 80 100", "ADCcalCommand found (not valid)"},
      {"short form", true, "\r10 20 30\r>", 1, "10 0 0 0 0", "20 0 0 0 0",
       "ADCcalCommand found (valid) -adc30 10 20 0 0 0 0 0 0 0 0 30"},
      {"short form, wrong count", true, "\r10 20\r>", kDeviceBadAnswer, "1 1 1 1 1", "1 1 1 1 1",
       "ADCcalCommand only found 2 of 11 cal -adc30 factors"},
      {"long form, wrong count", false, "\r10 20 30\r>", kDeviceBadAnswer, "1 1 1 1 1", "1 1 1 1 1",
       "ADCcalCommand (-adc30) failed with error -30"},
  };
  for (const AdcCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSettingsRecord before = channel.settings;
    // The bit is set in the record itself, so restoring the record at the end of the case also
    // returns the channel to the long form.
    if (c.shortForm) channel.settings.capabilityMask |= kCapAdcShortForm;
    DeviceSettingsRecord& r = channel.settings;
    // Ones are a value that no answer in the table contains, so a field that still shows them was
    // not written.
    std::memset(r.adc30Slopes, 1, 5);
    std::memset(r.adc30Offsets, 1, 5);
    logger.Answer("get -adc30\r", c.answer, 1);
    EXPECT_EQ(ADCcalCommand(channel, kAdcCal30, r.adc30Slopes, r.adc30Offsets, 0), c.result);
    EXPECT_EQ(Five(r.adc30Slopes), c.slopes);
    EXPECT_EQ(Five(r.adc30Offsets), c.offsets);
    EXPECT_TRUE(logged(c.message)) << logText();
    channel.settings = before;
  }
  // The calibration must be one of the known kinds, and both arrays must be given. The two
  // mistakes have different results.
  EXPECT_EQ(ADCcalCommand(channel, 3, channel.settings.adc30Slopes, channel.settings.adc30Offsets, 0),
            kDeviceInvalidValue);
  EXPECT_EQ(ADCcalCommand(channel, kAdcCal30, nullptr, channel.settings.adc30Offsets, 0), kDeviceMissingArgument);
}

// The members keep slopes and offsets apart, but the command takes them in turn, so the stored
// text checks the order as well as the sum.
TEST_F(SettingMembersTest, AdcCalibrationWritesCarryTheCheckValue) {
  logger.Hold("-adc30", "");
  logger.Hold("-adc15", "");
  DeviceSettingsRecord& r = channel.settings;
  const uint8_t slopes[] = {10, 30, 50, 70, 90};
  const uint8_t offsets[] = {20, 40, 60, 80, 100};
  std::memcpy(r.adc30Slopes, slopes, 5);
  std::memcpy(r.adc30Offsets, offsets, 5);
  EXPECT_EQ(ADCcalCommand(channel, kAdcCal30, r.adc30Slopes, r.adc30Offsets, 1), 1);
  EXPECT_EQ(logger.Value("-adc30"), "10 20 30 40 50 60 70 80 90 100 38");
  EXPECT_TRUE(logged("ADCcalCommand set -adc30 10 20 30 40 50 60 70 80 90 100 38"));

  r.capabilityMask |= kCapAdcShortForm;
  std::memcpy(r.adc15Slopes, slopes, 5);
  std::memcpy(r.adc15Offsets, offsets, 5);
  // Makes the sum exceed a byte: 10 + 250 is 260, and 260 - 256 leaves the 4 at the end. In the
  // short form only the first slope and offset are sent, so the other eight numbers play no part
  // in it.
  r.adc15Offsets[0] = 250;
  EXPECT_EQ(ADCcalCommand(channel, kAdcCal15, r.adc15Slopes, r.adc15Offsets, 1), 1);
  EXPECT_EQ(logger.Value("-adc15"), "10 250 4");
}

}  // namespace
