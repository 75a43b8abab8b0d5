/*
 * Reads or writes a set of instrument settings chosen by a bit mask. DeviceSettings prepares the
 * channel's record, and SettingsRun then takes one pending step per pass: the version first, then
 * the "show" answer for old firmware, then the table in its order. Members work on the channel's
 * record, and the caller's record receives a copy after a read. Each pass first judges the result
 * of the step before it, which is where cancelling, logging in again and partial failure are
 * decided.
 */
#include "device_settings.h"

#include <bit>

#include "channel_codes.h"
#include "connection.h"
#include "device_settings_record.h"
#include "identification.h"
#include "radio_module.h"
#include "setting_members.h"
#include "trait.h"

namespace {

// One setting of a run: the mask bits it takes and the member that reads or
// writes it on the channel's record.
struct SettingStep {
  // May hold more than one bit, as the caller of `run` marks them done or drops them together.
  uint32_t bits;
  // A positive result means success, 0 nothing done, a negative one a code. It is null for the
  // radio parameters, which RadioStep takes.
  int32_t (*run)(Humo_Protocol& channel, int mode);
};

// The members in the order in which a run takes them (the version, the
// radio parameters and the "show" answer are handled apart).
constexpr SettingStep kSteps[] = {
    {kSettingName, [](Humo_Protocol& c, int m) { return NameCommand(c, c.settings.deviceName, m); }},
    {kSettingDeviceId, [](Humo_Protocol& c, int m) { return DeviceIDCommand(c, c.settings.deviceId, m); }},
    {kSettingReportMode, [](Humo_Protocol& c, int m) { return ReportCommand(c, &c.settings.reportMode, m); }},
    {kSettingDepths, [](Humo_Protocol& c, int m) { return DepthCommand(c, c.settings.depths, m); }},
    {kSettingLatitude, [](Humo_Protocol& c, int m) { return LatitudeCommand(c, &c.settings.latitude, m); }},
    {kSettingLongitude, [](Humo_Protocol& c, int m) { return LongitudeCommand(c, &c.settings.longitude, m); }},
    {kSettingTimeZone, [](Humo_Protocol& c, int m) { return TimeZoneCommand(c, &c.settings.timeZone, m); }},
    {kSettingSite, [](Humo_Protocol& c, int m) { return SiteCommand(c, c.settings.site, m); }},
    {kSettingSerialNumber, [](Humo_Protocol& c, int m) { return SNCommand(c, c.settings.serialNumber, m); }},
    {kSettingWakeInterval, [](Humo_Protocol& c, int m) { return WakeCommand(c, &c.settings.wakeInterval, m); }},
    {kSettingPadcRate, [](Humo_Protocol& c, int m) { return PADCCommand(c, &c.settings.padcRate, m); }},
    {kSettingPorts, [](Humo_Protocol& c, int m) { return PortsCommand(c, c.settings.ports, m); }},
    {kSettingTrait, [](Humo_Protocol& c, int m) { return TraitCommand(c, &c.settings.trait, m); }},
    {kSettingRadioMode, [](Humo_Protocol& c, int m) { return RmodeCommand(c, &c.settings.radioMode, m); }},
    {kSettingRadioParameters, nullptr},
    {kSettingDataParameter,
     [](Humo_Protocol& c, int m) { return DataParameterCommand(c, &c.settings.dataParameter, m); }},
    {kSettingBuild, [](Humo_Protocol& c, int m) { return OrvaBuildCommand(c, c.settings.buildText, m); }},
    {kSettingAdc30,
     [](Humo_Protocol& c, int m) {
       return ADCcalCommand(c, kAdcCal30, c.settings.adc30Slopes, c.settings.adc30Offsets, m);
     }},
    {kSettingAdc15,
     [](Humo_Protocol& c, int m) {
       return ADCcalCommand(c, kAdcCal15, c.settings.adc15Slopes, c.settings.adc15Offsets, m);
     }},
    {kSettingApn, [](Humo_Protocol& c, int m) { return APNCommand(c, c.settings.apn, m); }},
    {kSettingApnUser, [](Humo_Protocol& c, int m) { return APNUserCommand(c, c.settings.apnUser, m); }},
    {kSettingApnPassword, [](Humo_Protocol& c, int m) { return APNPasswdCommand(c, c.settings.apnPassword, m); }},
    {kSettingAuthKey, [](Humo_Protocol& c, int m) { return AuthKeyCommand(c, c.settings.authKey, m); }},
    {kSettingHost, [](Humo_Protocol& c, int m) { return HostCommand(c, c.settings.host, m); }},
    {kSettingIpPort, [](Humo_Protocol& c, int m) { return IPPortCommand(c, &c.settings.ipPort, m); }},
};

// Settings whose failure also drops them from the channel's record mask.
constexpr uint32_t kDroppedOnFailure = kSettingLatitude | kSettingLongitude | kSettingSite;
// What a version step clears on old firmware, and what it then marks done.
constexpr uint32_t kClearedByOldVersion = kSettingsFromShow | kSettingSerialNumber;
// One "show" answer serves all four settings, so they leave the pending set together. The serial
// number alone does not cause the question, as kAskShow lacks it.
constexpr uint32_t kClearedByShow = kSettingName | kSettingSerialNumber | kSettingWakeInterval | kSettingRadioMode;
constexpr uint32_t kAskShow = kSettingName | kSettingWakeInterval | kSettingRadioMode;

constexpr uint32_t kFailurePauseMs = 100;

int countBits(uint32_t bits) { return std::popcount(bits); }

// Old firmware never counts as known, since newFirmware must be nonzero, so its version is asked
// for again.
bool identityKnown(const DeviceSettingsRecord& r) {
  return r.deviceClass != 0 && r.newFirmware != 0 && r.versionText[0] != '\0' && r.version != 0;
}

// A settings run: the pending and done bits and the bookkeeping of the loop.
class SettingsRun {
 public:
  // `pending`: the settings to take; `total`: how many the caller asked for,
  // for the progress figures.
  SettingsRun(Humo_Protocol& channel, uint32_t pending, uint32_t total, int mode)
      : channel_(channel), mode_(mode), total_(total), pending_(pending) {}

  // Returns the run's result; *done receives the settings that succeeded.
  int32_t Run(uint32_t* done);
  uint32_t total() const { return total_; }

 private:
  // Runs the step for the first pending setting; the member's result.
  int32_t Step();
  int32_t VersionStep();
  int32_t ShowStep();
  int32_t RadioStep();
  // DeviceSettings may add settings the caller did not ask for, which `total_` leaves out. With a
  // total of 1 and 2 bits pending, the plain difference would wrap around, so 0 is reported.
  uint32_t doneCount() const {
    uint32_t remaining = static_cast<uint32_t>(countBits(pending_));
    return total_ > remaining ? total_ - remaining : 0;
  }

  Humo_Protocol& channel_;
  const int mode_;
  const uint32_t total_;
  // A step clears its bits here whether it succeeds or fails; only a new login after silence puts
  // them back.
  uint32_t pending_;
  uint32_t done_ = 0;
  bool oldFirmwareTooOld_ = false;
};

int32_t SettingsRun::VersionStep() {
  if (mode_ == 1) {
    pending_ &= ~kSettingVersion;  // the version is not written
    return 0;
  }
  int32_t rc = identityKnown(channel_.settings) ? 1 : VerCommand(channel_, 0);
  // Looked at after VerCommand, so a flag changed by that exchange decides which branch is taken.
  if (channel_.settings.newFirmware) {
    pending_ &= ~kSettingVersion;
    if (rc > 0) done_ |= kSettingVersion;
    return rc;
  }
  pending_ &= ~kClearedByOldVersion;
  if (rc > 0) done_ |= kSettingsFromShow;
  if (rc == kDeviceNotInThisBuild) {
    channel_.Log(kLogDetail, "DeviceSettings: old StoreKeep model 007 not supported");
    // A flag and not just the code, because -13 from another step counts as an ordinary failure
    // and must not end the run.
    oldFirmwareTooOld_ = true;
  }
  return rc;
}

int32_t SettingsRun::ShowStep() {
  int32_t rc = ParseShowCommand(channel_, nullptr);
  pending_ &= ~kClearedByShow;
  if (rc > 0) done_ |= kSettingsFromShow;
  return rc;
}

int32_t SettingsRun::RadioStep() {
  const uint32_t wanted = pending_ & kSettingRadioParameters;
  pending_ &= ~kSettingRadioParameters;
  // The trait has to be read by now. DeviceSettings adds it to the pending bits when it is
  // missing, and the table takes it before the radio parameters.
  if (mode_ != 1 && TraitHasRadio(channel_) == 0) return kDeviceNoCommandMode;
  uint32_t bits = wanted;
  DeviceSettingsRecord& r = channel_.settings;
  int32_t rc = MSRadioCommand(channel_, &r.radioChannel, &r.radioSubChannel, r.radioVersion, mode_, &bits);
  // `bits` comes back with the parameters that succeeded, so one of them can be marked done even
  // when the command as a whole failed.
  done_ |= bits & wanted;
  return rc;
}

int32_t SettingsRun::Step() {
  // The version goes first because newFirmware decides whether the settings below come from "show"
  // or from single commands.
  if (pending_ & kSettingVersion) return VersionStep();
  if (!channel_.settings.newFirmware && mode_ == 0 && (pending_ & kAskShow)) return ShowStep();
  for (const SettingStep& step : kSteps) {
    if (!(pending_ & step.bits)) continue;
    if (!step.run) return RadioStep();
    int32_t rc = step.run(channel_, mode_);
    pending_ &= ~step.bits;
    if (rc > 0) {
      done_ |= step.bits;
    } else if (rc < 0 && (step.bits & kDroppedOnFailure)) {
      // A value read earlier no longer counts as held by the record once reading or writing it
      // again has failed.
      channel_.settings.settingsMask &= ~step.bits;
    }
    return rc;
  }
  // Leaves `pending_` as it was, which Run recognises as the sign to stop.
  return 0;  // no member takes the remaining bits
}

int32_t SettingsRun::Run(uint32_t* done) {
  const bool reportProgress = channel_.options.progressHookOn != 0;
  int32_t result = 1;
  int32_t last = 0;
  uint32_t reconnects = 0;
  bool firstPass = true;
  uint32_t pendingBefore = pending_;
  int32_t resultBefore = result;
  for (;;) {
    if (reportProgress && !ReportProgress(channel_, total_, doneCount(), 1)) {
      channel_.Log(kLogDetail, "DeviceSettings canceled by user after getting %d of %d settings",
                   static_cast<int>(doneCount()), static_cast<int>(total_));
      ReportProgress(channel_, total_, doneCount(), 2);
      // Leaves `*done` unwritten; DeviceSettings then returns with the caller's mask and record
      // unchanged.
      return kDeviceCancelled;
    }
    // These three end the run at once, but the settings already done are still reported.
    if (last == kDeviceEcho || last == kDeviceRelayActive || last == kDeviceEmptyName) {
      result = last;
      break;
    }
    if (last < 0) {
      // One failed setting marks the whole run as partial, and the remaining ones are still taken.
      result = kDevicePartial;
      channel_.DSPause(kFailurePauseMs);
    }
    if (last == kDeviceNoAnswer) {
      // The instrument stopped answering: log in again and repeat the setting.
      if (reconnects >= channel_.tries || channel_.onRadio()) {
        // Reached over a radio, or when one setting has used up its logins: with 3 tries, the
        // fourth silence in a row ends the run.
        result = kDeviceNoAnswer;
        break;
      }
      ++reconnects;
      ConnectionParams& c = channel_.connection;
      int32_t login = DeviceLogin(channel_, c.deviceName, c.reserved, &c.baudCode);
      if (login > 0) {
        if (OrvaLog* log = channel_.log()) {
          log->LogPrint(kLogDetail, "******", "DeviceSettings re-connected to device");
        }
        // The silent step has already cleared its bits and marked the run as partial. Both are put
        // back, so a repeat that succeeds leaves no trace of the silence.
        pending_ = pendingBefore;
        result = resultBefore;
      } else if (login == kDeviceNotListening) {
        result = kDeviceNoAnswer;
        break;
      }
    } else {
      // Stops when nothing is pending, or when the last step took nothing away because no member
      // knows the remaining bits. Without the second test such bits would keep the loop running
      // forever.
      if (pending_ == 0 || (!firstPass && pending_ == pendingBefore)) break;
      firstPass = false;
      pendingBefore = pending_;
      resultBefore = result;
      // The limit on logins counts for one setting, not for the whole run.
      reconnects = 0;
    }
    last = Step();
    if (oldFirmwareTooOld_) return kDeviceNotInThisBuild;
  }
  *done = done_;
  return result;
}

}  // namespace

int32_t DeviceSettings(Humo_Protocol& channel, DeviceSettingsRecord* record, uint32_t* mask, int mode) {
  if (!record || !mask) return kDeviceMissingArgument;
  uint32_t pending = *mask;
  uint32_t done = 0;
  if (mode == 1) {
    // The whole record is replaced, including newFirmware and the version, so a caller that writes
    // must pass a record that describes this instrument.
    channel.settings = *record;
  } else if (mode == 0) {
    if (channel.settings.version == 0) {
      pending |= kSettingVersion;
    } else {
      // The version is reported as done even when the caller did not ask for it.
      done |= kSettingVersion;
    }
    if ((pending & kSettingRadioParameters) && !(channel.settings.settingsMask & kSettingTrait)) {
      pending |= kSettingTrait;
    }
  } else {
    return kDeviceInvalidValue;
  }

  // The total counts the caller's bits only, not the version or trait added above.
  SettingsRun run(channel, pending, static_cast<uint32_t>(countBits(*mask)), mode);
  uint32_t runDone = 0;
  int32_t result = run.Run(&runDone);
  if (result == kDeviceNotInThisBuild || result == kDeviceCancelled) return result;
  done |= runDone;
  // Writing only the version ends here: that step does nothing and returns 0, so the run itself
  // reports 1 with nothing done.
  if (done == 0 && result == 1 && *mask != 0) result = kDeviceUnsupported;
  *mask = done;
  // Bits are added to those of earlier reads, so the copy handed to the caller also holds settings
  // read before this call.
  if (mode == 0) {
    channel.settings.settingsMask |= done;
    *record = channel.settings;
  }
  if (channel.options.progressHookOn) ReportProgress(channel, run.total(), run.total(), 2);
  return result;
}
