/*
 * Checks how RunSettingRounds walks the bits of a mask, calls a step for each setting and turns
 * the step statuses into one result. The first test feeds scripted statuses and compares both the
 * order of the calls and the result, for reading and for writing. The second passes a full mask
 * with a step that succeeds every time, to find bits that are skipped or served twice.
 */
#include "settings_rounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "channel_codes.h"
#include "instrument_settings_table.h"
#include "protocol_codes.h"

namespace {

constexpr uint32_t kSn = kInstSettingSerialNumber;
constexpr uint32_t kContr = kInstSettingContrast;
constexpr uint32_t kName = kInstSettingName;

// A step that answers each bit with its scripted statuses in turn (the last
// one again once they run out; 1 for a bit without a script) and records
// the bits it was asked for.
struct ScriptedSteps {
  std::map<uint32_t, std::vector<int32_t>> statuses;
  std::vector<uint32_t> served;

  int32_t operator()(uint32_t bit) {
    served.push_back(bit);
    auto it = statuses.find(bit);
    if (it == statuses.end()) return 1;
    // The call being answered is already in served, hence the minus one. With a script of one
    // status, calls one to five all get entry 0. A script needs at least one status, since size()
    // - 1 would wrap on an empty one.
    const size_t used = static_cast<size_t>(std::count(served.begin(), served.end(), bit)) - 1;
    return it->second[std::min(used, it->second.size() - 1)];
  }
};

struct RoundsCase {
  const char* name;
  SettingsDirection direction;
  uint32_t mask;
  std::map<uint32_t, std::vector<int32_t>> statuses;
  // The bits expected in call order, repeats included. The order comes from RunSettingRounds and
  // not from the way the mask is written.
  std::vector<uint32_t> served;
  int32_t result;
};

// The directions differ. An active relay ends a write but is one more failure in a read. When the
// last step gets no answer after an earlier failure, a write returns kDeviceNoAnswer and a read
// kDevicePartial.
TEST(SettingRounds, StopsGoesOnAndRetriesByStatus) {
  const auto R = SettingsDirection::Read;
  const auto W = SettingsDirection::Write;
  // On a read, kDeviceEmptyName asks for the serial number next, even if the mask lacks it: after
  // the language fails this way, the calls are language, serial number, contrast. The serial
  // number itself is tried five times at most. On a write the same status is an ordinary failure.
  const RoundsCase cases[] = {
      {"read in order", R, kName | kSn | kContr, {}, {kSn, kContr, kName}, 1},
      {"write in order", W, kName | kSn | kContr | kInstSettingLanguage, {},
       {kSn, kInstSettingLanguage, kContr, kName}, 1},
      {"read: no answer ends the run", R, kName | kSn | kContr, {{kSn, {kDeviceNoAnswer}}}, {kSn}, kDeviceNoAnswer},
      {"read: echo ends the run", R, kName | kSn | kContr, {{kContr, {kDeviceEcho}}}, {kSn, kContr}, kDeviceEcho},
      {"read: one bad answer, the rest still read", R, kName | kSn | kContr, {{kSn, {kProtocolBadAnswer}}},
       {kSn, kContr, kName}, kDevicePartial},
      {"read: only the last fails", R, kName | kSn | kContr, {{kName, {kProtocolBadAnswer}}},
       {kSn, kContr, kName}, kProtocolBadAnswer},
      {"read: the last step's no answer after a partial", R, kSn | kName,
       {{kSn, {kProtocolBadAnswer}}, {kName, {kDeviceNoAnswer}}}, {kSn, kName}, kDevicePartial},
      {"read: relay is one more failure", R, kSn | kContr, {{kSn, {kDeviceRelayActive}}}, {kSn, kContr},
       kDevicePartial},
      {"read: four -36 repeat the serial number", R, kSn | kContr,
       {{kSn, {kDeviceEmptyName, kDeviceEmptyName, kDeviceEmptyName, kDeviceEmptyName, 1}}},
       {kSn, kSn, kSn, kSn, kSn, kContr}, 1},
      {"read: the fifth -36 ends the run", R, kSn | kContr, {{kSn, {kDeviceEmptyName}}},
       {kSn, kSn, kSn, kSn, kSn}, kDeviceEmptyName},
      {"read: -36 then the language goes first", R, kInstSettingLanguage | kContr,
       {{kInstSettingLanguage, {kDeviceEmptyName}}}, {kInstSettingLanguage, kSn, kContr}, 1},
      {"write: relay ends the run", W, kSn | kContr, {{kSn, {kDeviceRelayActive}}}, {kSn}, kDeviceRelayActive},
      {"write: no answer on the last write", W, kSn | kContr, {{kSn, {kProtocolBadAnswer}}, {kContr, {kDeviceNoAnswer}}},
       {kSn, kContr}, kDeviceNoAnswer},
      {"write: a failure followed by others", W, kSn | kContr, {{kSn, {kProtocolSerialNumberRefused}}},
       {kSn, kContr}, kDevicePartial},
      {"write: the serial number alone", W, kSn, {{kSn, {kProtocolSerialNumberRefused}}}, {kSn}, kDevicePartial},
      {"write: -36 is one more failure", W, kSn | kContr, {{kSn, {kDeviceEmptyName}}}, {kSn, kContr},
       kDevicePartial},
      {"bits without a command are left alone", W, kInstSettingTypeAccepted | kInstSettingInterval | kContr, {},
       {kContr}, 1},
      {"only bits without a command", R, kInstSettingTypeAccepted | 0x10000, {}, {}, 1},
  };
  for (const RoundsCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSteps steps{c.statuses, {}};
    // The lambda refers to steps, so the calls are recorded in this object and can be compared
    // afterwards.
    EXPECT_EQ(RunSettingRounds(c.mask, c.direction, [&steps](uint32_t bit) { return steps(bit); }), c.result);
    EXPECT_EQ(steps.served, c.served);
  }
}

TEST(SettingRounds, EveryCommandBitIsServedOnceInEachDirection) {
  for (SettingsDirection direction : {SettingsDirection::Read, SettingsDirection::Write}) {
    std::vector<uint32_t> served;
    RunSettingRounds(0xFFFFFFFF, direction, [&served](uint32_t bit) {
      served.push_back(bit);
      return 1;
    });
    const bool reading = direction == SettingsDirection::Read;
    // Every bit but the type mark, 0x10000, and (when writing) the interval.
    EXPECT_EQ(served.size(), reading ? 30u : 29u);
    // The count alone would miss one bit served twice in place of another. Gathering the bits
    // shows a repeat, and the checks after the loop show which bits were left out.
    uint32_t seen = 0;
    for (uint32_t bit : served) {
      EXPECT_EQ(seen & bit, 0u) << "bit " << std::hex << bit << " served twice";
      seen |= bit;
    }
    EXPECT_EQ(seen & (kInstSettingTypeAccepted | 0x10000), 0u);
    EXPECT_EQ((seen & kInstSettingInterval) != 0, reading);
  }
}

}  // namespace
