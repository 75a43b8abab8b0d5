// Instrument answers as the channel and the protocol session meet them: over
// a port in memory, whatever the instrument says reaches the link's reads,
// the exchange, the version
// command, the setting members, the value reads, the instrument settings
// capture, the session checks and the SDI-12 sensor object.
//
// The input: byte 0 picks the operation, byte 1 the device class (bit 7:
// new firmware) and the instrument type, byte 2 the firmware version (1.00
// on); the rest are the instrument's answers to the host's writes in turn,
// separated by 0x00 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "device_classes.h"
#include "device_command.h"
#include "fuzz_answers.h"
#include "identification.h"
#include "orva_protocol.h"
#include "radio_login.h"
#include "radio_module.h"
#include "session_texts.h"
#include "setting_members.h"
#include "trait.h"
#include "virtual_clock.h"

namespace {

// A text value read into a heap destination of exactly its size, so that
// a write past it is caught.
void readText(Orva_protocol& session, const char* command, uint32_t maxLength) {
  std::unique_ptr<char[]> dest(new char[maxLength + 1]);
  if (session.GetValueString(command, 100, dest.get(), maxLength) == 1 && std::strlen(dest.get()) > maxLength) {
    abort();
  }
}

// The address a setting member takes for a field: the first element of a
// text or a list, or the number itself.
template <typename T>
T* at(T& field) {
  return &field;
}
template <typename T, size_t N>
T* at(T (&field)[N]) {
  return field;
}

// Reads one setting with its member into the channel's record.
template <auto member, auto field>
void readSetting(Orva_protocol& s) {
  member(s.channel, at(s.channel.settings.*field), 0);
}

using Operation = void (*)(Orva_protocol& session);
using R = DeviceSettingsRecord;

const Operation kOperations[] = {
    [](Orva_protocol& s) {
      char answer[64];
      uint32_t capacity = sizeof answer;
      const int32_t rc = DeviceCommand(s.channel, "get -ver\r", '>', 100, answer, &capacity, nullptr);
      if (capacity >= sizeof answer || std::strlen(answer) != capacity || (rc > 0 && capacity > uint32_t(rc))) abort();
    },
    [](Orva_protocol& s) { VerCommand(s.channel, 0); },
    [](Orva_protocol& s) { ParseShowCommand(s.channel, nullptr); },
    readSetting<NameCommand, &R::deviceName>,
    readSetting<DeviceIDCommand, &R::deviceId>,
    readSetting<ReportCommand, &R::reportMode>,
    readSetting<DepthCommand, &R::depths>,
    readSetting<LatitudeCommand, &R::latitude>,
    readSetting<LongitudeCommand, &R::longitude>,
    readSetting<TimeZoneCommand, &R::timeZone>,
    readSetting<SiteCommand, &R::site>,
    readSetting<SNCommand, &R::serialNumber>,
    readSetting<WakeCommand, &R::wakeInterval>,
    readSetting<PADCCommand, &R::padcRate>,
    readSetting<PortsCommand, &R::ports>,
    readSetting<RmodeCommand, &R::radioMode>,
    readSetting<DataParameterCommand, &R::dataParameter>,
    readSetting<OrvaBuildCommand, &R::buildText>,
    readSetting<APNCommand, &R::apn>,
    readSetting<APNUserCommand, &R::apnUser>,
    readSetting<APNPasswdCommand, &R::apnPassword>,
    readSetting<AuthKeyCommand, &R::authKey>,
    readSetting<HostCommand, &R::host>,
    readSetting<IPPortCommand, &R::ipPort>,
    readSetting<TraitCommand, &R::trait>,
    [](Orva_protocol& s) {
      DeviceSettingsRecord& r = s.channel.settings;
      ADCcalCommand(s.channel, kAdcCal30, r.adc30Slopes, r.adc30Offsets, 0);
      ADCcalCommand(s.channel, kAdcCal15, r.adc15Slopes, r.adc15Offsets, 0);
    },
    [](Orva_protocol& s) {
      DeviceSettingsRecord& r = s.channel.settings;
      uint32_t bits = kSettingRadioParameters;
      MSRadioCommand(s.channel, &r.radioChannel, &r.radioSubChannel, r.radioVersion, 0, &bits);
    },
    [](Orva_protocol& s) {
      char name[kDeviceNameSize] = {};
      QueryCommand(s.channel, name, 1);
      CheckTerminated(name);
    },
    [](Orva_protocol& s) {
      readText(s, "get -sn", 15);
      readText(s, "get -name", 8);
      readText(s, "get -config", 128);
    },
    [](Orva_protocol& s) {
      long value = 0;
      s.GetValueLong("get -wake", 100, &value);
    },
    [](Orva_protocol& s) {
      int32_t percent = 0;
      s.DPCheckBattery(&percent);
      s.DPCheckFirmware(false);
    },
    [](Orva_protocol& s) { s.GetInstInfo(s.ConnectedCaptureMask()); },
    [](Orva_protocol& s) { s.sensor.SDIGetSensorSettings(); },
};

constexpr int8_t kTypes[] = {kTypeTL3,  kTypeTL3B, kTypeTL30,  kTypeRB,     kTypeHB,  kTypeHMINI, kTypeTQ,
                             kTypePW70, kTypePW,   kTypeHUMOXE, kTypeHSRB,  kTypeH8C, kTypeHCD,   kTypeHR,
                             kTypeHG9,  kTypeHVS,  kTypeDPX7,  kTypeNX7,    kTypeQLG, kTypePTR,   kTypePLOTNODE};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static OrvaLog log("/dev/null", kLogDetail);
  VirtualClock clock;
  FuzzAnswers answers(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3));
  MemoryPort port("fuzz", answers, clock);

  Orva_protocol session(&log, kDefaultAccessCode, &clock);
  Humo_Protocol& channel = session.channel;
  if (channel.DSOpen(port.portName(), 9600) != 1) abort();
  channel.connection.connectionKind = kConnectionSerial;
  channel.tries = kDefaultSerialTries;

  // The identity as the version command would have left it.
  DeviceSettingsRecord& record = channel.settings;
  record.deviceClass = static_cast<int8_t>((data[1] & 0x7F) % kClassEndOfList);
  std::strncpy(record.className, DeviceClassName(record.deviceClass), sizeof record.className - 1);
  record.newFirmware = data[1] >> 7;
  record.version = 100 + data[2];
  record.trait = kTraitValid | kTraitRadio | kTraitCellular;
  SetCapabilities(&record);
  session.identityType = kTypes[data[1] % std::size(kTypes)];
  session.identity.type = session.identityType;
  session.identity.version = static_cast<uint32_t>(record.version);
  session.sensor.wait = 100;

  kOperations[data[0] % std::size(kOperations)](session);
  CheckSessionTexts(session);

  // Nothing to log out of: the channel only closes its port.
  channel.connection.connectionKind = kConnectionNone;
  return 0;
}
