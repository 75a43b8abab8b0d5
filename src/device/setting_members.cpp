// The setting members, in the order in which a settings run takes them. The
// text and number members are descriptions of one shared form; what a member
// does beyond that form is written out in the member itself.
#include "setting_members.h"

#include <cstring>

#include "channel_codes.h"
#include "device_classes.h"
#include "device_name.h"
#include "setting_form.h"
#include "trait.h"

namespace {

// Characters a text field holds, its terminator not counted.
#define FIELD_CHARS(field) static_cast<uint32_t>(sizeof(DeviceSettingsRecord::field) - 1)

constexpr SettingForm kName{
    .setFormat = "set -i %s\r",
    .confirm = WriteConfirm::OkOrOldPrompt,
    .getCommand = "get -i\r",
    .at = ValueAt::AfterFirstCr,
    .shape = TextShape::Word,
    .maxChars = FIELD_CHARS(deviceName),
    .emptyAnswerEnds = kDeviceEmptyName,
    .setMessage = "NameCommand set device name to \"%s\" (%d ms)",
    .foundMessage = "NameCommand found device named \"%s\" (%d ms)",
    .notFoundMessage = "NameCommand couldn't find device name (%d ms)",
    .failedMessage = "NameCommand failed with error %d (%d ms)",
};

constexpr SettingForm kDeviceId{
    .need = Need::Capability,
    .capability = kCapExtendedSettings,
    .setFormat = "set -devid %s\r",
    .refusalGives = kDeviceSettingRefused,
    .getCommand = "get -devid\r",
    .at = ValueAt::SkipSpace,
    .promptMeansEmpty = true,
    .maxChars = FIELD_CHARS(deviceId),
    .setMessage = "DeviceIDCommand set DeviceID to \"%s\" (%d ms)",
    .foundMessage = "DeviceIDCommand found DeviceID \"%s\" (%d ms)",
    .failedMessage = "DeviceIDCommand failed with error %d (%d ms)",
};

constexpr SettingForm kReport{
    .need = Need::Capability,
    .capability = kCapExtendedSettings,
    .setFormat = "set -report %d\r",
    .getCommand = "get -report\r",
    .at = ValueAt::SkipSpace,
    .setMessage = "ReportCommand set report mode to %d (%d ms)",
    .foundMessage = "ReportCommand found device report mode %d (%d ms)",
    .notFoundMessage = "ReportCommand could not find device report mode (%d ms)",
    .failedMessage = "ReportCommand failed with error %d (%d ms)",
};

constexpr PortValuesForm kDepths{
    .capability = kCapExtendedSettings,
    .valueWithoutCapability = 255,
    .setFormat = "set -depth %d %d %d %d %d\r",
    .getCommand = "get -depth\r",
    .setMessage = "DepthCommand set depths to %d %d %d %d %d (%d ms)",
    .foundMessage = "DepthCommand: depths are %d %d %d %d %d (%d ms)",
    .shortMessage = "DepthCommand only found %d of %d port depths (%d ms)",
    .failedMessage = "DepthCommand failed with error %d (%d ms)",
};

constexpr CoordinateForm kLatitude{
    .limit = 90.0,
    .setFormat = "set -lat %+.5f\r",
    .clearCommand = "set -lat \r",
    .getCommand = "get -lat\r",
    .setMessage = "LatitudeCommand set latitude to %+.5f (%d ms)",
    .foundMessage = "LatitudeCommand found device latitude %+.5f (%d ms)",
    .notFoundMessage = "LatitudeCommand could not find device latitude (%d ms)",
    .failedMessage = "LatitudeCommand failed with error %d (%d ms)",
};

constexpr CoordinateForm kLongitude{
    .limit = 180.0,
    .setFormat = "set -long %+.5f\r",
    .clearCommand = "set -long \r",
    .getCommand = "get -long\r",
    .setMessage = "LongitudeCommand set longitude to %+.5f (%d ms)",
    .foundMessage = "LongitudeCommand found device longitude %+.5f (%d ms)",
    .notFoundMessage = "LongitudeCommand could not find device longitude (%d ms)",
    .failedMessage = "LongitudeCommand failed with error %d (%d ms)",
};

constexpr SettingForm kTimeZone{
    .need = Need::Capability,
    .capability = kCapExtendedSettings,
    .setFormat = "set -tz %d\r",
    .getCommand = "get -tz\r",
    .at = ValueAt::SkipSpace,
    .setMessage = "TimeZoneCommand set time zone to %d (%d ms)",
    .foundMessage = "TimeZoneCommand found device time zone %d (%d ms)",
    .notFoundMessage = "TimeZoneCommand could not find device time zone (%d ms)",
    .failedMessage = "TimeZoneCommand failed with error %d (%d ms)",
};

constexpr SettingForm kSite{
    .need = Need::Capability,
    .capability = kCapExtendedSettings,
    .setFormat = "set -site %s\r",
    .refusalGives = kDeviceSettingRefused,
    .getCommand = "get -site\r",
    .at = ValueAt::SkipSpace,
    .promptMeansEmpty = true,
    .maxChars = FIELD_CHARS(site),
    .setMessage = "SiteCommand set site to \"%s\" (%d ms)",
    .foundMessage = "SiteCommand found site name \"%s\" (%d ms)",
    .failedMessage = "SiteCommand failed with error %d (%d ms)",
};

constexpr SettingForm kSerialNumber{
    .need = Need::NewFirmwareToWrite,
    .setFormat = "set -sn %s\r",
    .refusalGives = kDeviceSettingRefused,
    .getCommand = "get -sn\r",
    .at = ValueAt::AfterFirstCr,
    .maxChars = FIELD_CHARS(serialNumber),
    .repeatRead = true,
    .setMessage = "SNCommand set device serial number to \"%s\" (%d ms)",
    .foundMessage = "SNCommand found device serial number \"%s\" (%d ms)",
    .failedMessage = "SNCommand failed with error %d (%d ms)",
};

constexpr SettingForm kWake{
    .need = Need::Capability,
    .capability = kCapWakeAndPadc,
    .setFormat = "set -w %d\r",
    .confirm = WriteConfirm::OkOrOldPrompt,
    .refuseNegative = true,
    .getCommand = "get -w\r",
    .at = ValueAt::AfterFirstCr,
    .setMessage = "WakeCommand set device measurment interval to %d (%d ms)",
    .foundMessage = "WakeCommand found device measurement interval %d (%d ms)",
    .notFoundMessage = "WakeCommand could not find device measurement interval (%d ms)",
    .failedMessage = "WakeCommand failed with error %d (%d ms)",
};

// New firmware names the PADC rate "-padc"; old logger firmware sets it with
// "-p" and reports it through "hertz".
constexpr SettingForm kPadc{
    .need = Need::Capability,
    .capability = kCapWakeAndPadc,
    .setFormat = "set -padc %d\r",
    .confirm = WriteConfirm::OkOrOldPrompt,
    .refuseNegative = true,
    .getCommand = "get -padc\r",
    .at = ValueAt::AfterFirstCr,
    .setMessage = "PADCCommand set device PADC %d Hz (%d ms)",
    .foundMessage = "PADCCommand found device PADC %d Hz (%d ms)",
    .notFoundMessage = "PADCCommand could not find device PADC value (%d ms)",
    .failedMessage = "PADCCommand failed with error %d (%d ms)",
};
constexpr SettingForm kPadcOldFirmware = [] {
  SettingForm form = kPadc;
  form.setFormat = "set -p %d\r";
  form.getCommand = "hertz\r";
  return form;
}();
// The first old logger firmware that reports a PADC rate.
constexpr int32_t kFirstOldFirmwareWithPadc = 165;

constexpr PortValuesForm kPorts{
    .capability = kCapPorts,
    .valueWithoutCapability = 0,
    .setFormat = "set -ports %d %d %d %d %d\r",
    .getCommand = "get -ports\r",
    .setMessage = "PortsCommand set ports to %d %d %d %d %d (%d ms)",
    .foundMessage = "PortsCommand: ports are %d %d %d %d %d (%d ms)",
    .shortMessage = "PortsCommand only found %d of %d ports (%d ms)",
    .failedMessage = "PortsCommand failed with error %d (%d ms)",
};

constexpr SettingForm kRadioMode{
    .need = Need::Capability,
    .capability = kCapRadioMode,
    .setFormat = "set -r %d\r",
    .confirm = WriteConfirm::OkOrOldPrompt,
    .getCommand = "get -r\r",
    .setMessage = "RmodeCommand set rmode to %d (%d ms)",
    .foundMessage = "RmodeCommand found rmode %d (%d ms)",
    .notFoundMessage = "RmodeCommand could not find device rmode (%d ms)",
    .failedMessage = "RmodeCommand failed with error %d (%d ms)",
};
// The radio mode an nX7 always has.
constexpr int32_t kNx7RadioMode = 16;

constexpr SettingForm kDataParameter{
    .need = Need::Capability,
    .capability = kCapDataParameter,
    .setFormat = "set -data %d\r",
    .getCommand = "get -data\r",
    .setMessage = "DataParameterCommand set data parameter to %d (%d ms)",
    .foundMessage = "DataParameterCommand found data parameter %d (%d ms)",
    .notFoundMessage = "DataParameterCommand could not find device data parameter (%d ms)",
    .failedMessage = "DataParameterCommand failed with error %d (%d ms)",
};

constexpr SettingForm kBuild{
    .need = Need::Capability,
    .capability = kCapBuildText,
    .setFormat = "set -build %s\r",
    .getCommand = "get -build\r",
    .at = ValueAt::AfterFirstCr,
    .promptMeansEmpty = true,
    .maxChars = FIELD_CHARS(buildText),
    .setMessage = "OrvaBuildCommand set OrvaBuild number to \"%s\" (%d ms)",
    .foundMessage = "OrvaBuildCommand found OrvaBuild info \"%s\" (%d ms)",
    .failedMessage = "OrvaBuildCommand failed with error %d (%d ms)",
};

// The cellular members share their read rule: white space skipped, a prompt
// means no value, the text up to the line's end.
constexpr SettingForm kCellularText{
    .need = Need::Cellular,
    .refusalGives = kDeviceSettingRefused,
    .at = ValueAt::SkipSpace,
    .promptMeansEmpty = true,
    .answerSize = 64,
};

constexpr SettingForm kApn = [] {
  SettingForm form = kCellularText;
  form.setFormat = "set -apn %s\r";
  form.getCommand = "get -apn\r";
  form.maxChars = FIELD_CHARS(apn);
  form.setMessage = "APNCommand set APN to \"%s\" (%d ms)";
  form.foundMessage = "APNCommand found APN \"%s\" (%d ms)";
  form.failedMessage = "APNCommand failed with error %d (%d ms)";
  return form;
}();

constexpr SettingForm kApnUser = [] {
  SettingForm form = kCellularText;
  form.setFormat = "set -user %s\r";
  form.getCommand = "get -user\r";
  form.maxChars = FIELD_CHARS(apnUser);
  form.setMessage = "APNUserCommand set APN user name to \"%s\" (%d ms)";
  form.foundMessage = "APNUserCommand found APN user name \"%s\" (%d ms)";
  form.failedMessage = "APNUserCommand failed with error %d (%d ms)";
  return form;
}();

// A secret: its commands are marked as such, so the value is logged as "******".
constexpr SettingForm kApnPassword = [] {
  SettingForm form = kCellularText;
  form.setFormat = "set -passwd %s\r";
  form.getCommand = "get -passwd\r";
  form.maxChars = FIELD_CHARS(apnPassword);
  form.setMessage = "APNPasswdCommand set APN password to \"%s\" (%d ms)";
  form.foundMessage = "APNPasswdCommand found APN password \"%s\" (%d ms)";
  form.failedMessage = "APNPasswdCommand failed with error %d (%d ms)";
  return form;
}();

// A secret, like the APN password. Older firmware calls it "teakey".
constexpr SettingForm kAuthKey = [] {
  SettingForm form = kCellularText;
  form.setFormat = "set -authkey %s\r";
  form.getCommand = "get -authkey\r";
  form.fallbackGet = "get -teakey\r";
  form.maxChars = FIELD_CHARS(authKey);
  form.setMessage = "AuthKeyCommand set authkey to \"%s\" (%d ms)";
  form.foundMessage = "AuthKeyCommand found authkey \"%s\" (%d ms)";
  form.fallbackFoundMessage = "AuthKeyCommand found authkey (as teakey) \"%s\" (%d ms)";
  form.failedMessage = "AuthKeyCommand failed with error %d (%d ms)";
  return form;
}();
constexpr size_t kAuthKeyDigits = FIELD_CHARS(authKey);

constexpr SettingForm kHost = [] {
  SettingForm form = kCellularText;
  form.setFormat = "set -host %s\r";
  form.getCommand = "get -host\r";
  form.maxChars = FIELD_CHARS(host);
  form.answerSize = 96;
  form.setMessage = "HostCommand set remote host name to \"%s\" (%d ms)";
  form.foundMessage = "HostCommand found the remote host name \"%s\" (%d ms)";
  form.failedMessage = "HostCommand failed with error %d (%d ms)";
  return form;
}();

constexpr SettingForm kIpPort{
    .need = Need::Cellular,
    .setFormat = "set -ipport %d\r",
    .getCommand = "get -ipport\r",
    .at = ValueAt::SkipSpace,
    .notFound = kDeviceEmptyAnswer,
    .setMessage = "IPPortCommand set ipport to %d (%d ms)",
    .foundMessage = "IPPortCommand found device ipport %d (%d ms)",
    .notFoundMessage = "IPPortCommand could not find device ipport (%d ms)",
    .failedMessage = "IPPortCommand failed with error %d (%d ms)",
};

#undef FIELD_CHARS

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

int32_t NameCommand(Humo_Protocol& channel, char* name, int mode) {
  if (name && mode == 1) {
    // A name that fills its field without a terminator is longer than allowed.
    char checked[kDeviceNameSize + 1] = {};
    std::memcpy(checked, name, strnlen(name, kDeviceNameSize));
    int32_t rule = CheckDeviceName(checked);
    if (rule < 0) {
      channel.Log(kLogFailure, "NameCommand: \"%s\" is an illegal device name (error %d)", checked, rule);
      channel.Log(kLogFailure, kName.failedMessage, rule, 0);
      return rule;
    }
  }
  return RunTextSetting(channel, kName, name, mode);
}

int32_t DeviceIDCommand(Humo_Protocol& channel, char* deviceId, int mode) {
  return RunTextSetting(channel, kDeviceId, deviceId, mode);
}

int32_t ReportCommand(Humo_Protocol& channel, int32_t* reportMode, int mode) {
  return RunNumberSetting(channel, kReport, reportMode, mode);
}

int32_t DepthCommand(Humo_Protocol& channel, uint8_t* depths, int mode) {
  return RunPortValuesSetting(channel, kDepths, depths, mode);
}

int32_t LatitudeCommand(Humo_Protocol& channel, double* latitude, int mode) {
  return RunCoordinateSetting(channel, kLatitude, latitude, mode);
}

int32_t LongitudeCommand(Humo_Protocol& channel, double* longitude, int mode) {
  return RunCoordinateSetting(channel, kLongitude, longitude, mode);
}

int32_t TimeZoneCommand(Humo_Protocol& channel, int32_t* timeZone, int mode) {
  // -2 asks for the computer's own zone, in quarter hours.
  constexpr int32_t kComputerZone = -2;
  constexpr int kSecondsPerQuarterHour = 900;
  if (timeZone && mode == 1 && *timeZone == kComputerZone &&
      (channel.settings.capabilityMask & kCapExtendedSettings)) {
    *timeZone = DSTimeZoneOffset() / kSecondsPerQuarterHour;
  }
  return RunNumberSetting(channel, kTimeZone, timeZone, mode);
}

int32_t SiteCommand(Humo_Protocol& channel, char* site, int mode) {
  return RunTextSetting(channel, kSite, site, mode);
}

int32_t SNCommand(Humo_Protocol& channel, char* serialNumber, int mode) {
  return RunTextSetting(channel, kSerialNumber, serialNumber, mode);
}

int32_t WakeCommand(Humo_Protocol& channel, int32_t* wakeInterval, int mode) {
  return RunNumberSetting(channel, kWake, wakeInterval, mode);
}

int32_t PADCCommand(Humo_Protocol& channel, int32_t* padcRate, int mode) {
  if (!padcRate) return kDeviceMissingArgument;
  const DeviceSettingsRecord& record = channel.settings;
  if (!(record.capabilityMask & kCapWakeAndPadc)) return kDeviceUnsupported;
  if (record.newFirmware) return RunNumberSetting(channel, kPadc, padcRate, mode);
  if (record.version < kFirstOldFirmwareWithPadc) {
    *padcRate = -1;
    return kDeviceUnsupported;
  }
  return RunNumberSetting(channel, kPadcOldFirmware, padcRate, mode);
}

int32_t PortsCommand(Humo_Protocol& channel, uint8_t* ports, int mode) {
  return RunPortValuesSetting(channel, kPorts, ports, mode);
}

int32_t RmodeCommand(Humo_Protocol& channel, int32_t* radioMode, int mode) {
  if (!radioMode) return kDeviceMissingArgument;
  if (channel.settings.deviceClass == kClassNx7) {
    if (mode != 1) *radioMode = kNx7RadioMode;
    channel.Log(kLogDetail, "RmodeCommand found an nX7 that is always mode %d", kNx7RadioMode);
    return 1;
  }
  return RunNumberSetting(channel, kRadioMode, radioMode, mode);
}

int32_t DataParameterCommand(Humo_Protocol& channel, int32_t* dataParameter, int mode) {
  return RunNumberSetting(channel, kDataParameter, dataParameter, mode);
}

int32_t OrvaBuildCommand(Humo_Protocol& channel, char* buildText, int mode) {
  return RunTextSetting(channel, kBuild, buildText, mode);
}

int32_t APNCommand(Humo_Protocol& channel, char* apn, int mode) { return RunTextSetting(channel, kApn, apn, mode); }

int32_t APNUserCommand(Humo_Protocol& channel, char* apnUser, int mode) {
  return RunTextSetting(channel, kApnUser, apnUser, mode);
}

int32_t APNPasswdCommand(Humo_Protocol& channel, char* apnPassword, int mode) {
  return RunTextSetting(channel, kApnPassword, apnPassword, mode);
}

int32_t AuthKeyCommand(Humo_Protocol& channel, char* authKey, int mode) {
  if (authKey && mode == 1 && TraitHasCellular(channel) == 1) {
    for (size_t i = 0; i < kAuthKeyDigits; ++i) {
      if (!isHexDigit(authKey[i])) {
        channel.Log(kLogFailure, kAuthKey.failedMessage, kDeviceInvalidValue, 0);
        return kDeviceInvalidValue;
      }
    }
    authKey[kAuthKeyDigits] = '\0';
  }
  return RunTextSetting(channel, kAuthKey, authKey, mode);
}

int32_t HostCommand(Humo_Protocol& channel, char* host, int mode) {
  return RunTextSetting(channel, kHost, host, mode);
}

int32_t IPPortCommand(Humo_Protocol& channel, int32_t* ipPort, int mode) {
  return RunNumberSetting(channel, kIpPort, ipPort, mode);
}
