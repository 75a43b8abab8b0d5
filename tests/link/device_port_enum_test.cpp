// The port list over a device manager's list of port devices (Windows' "Ports"
// class), run against a fake list: the same rules on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_device_list.h"
#include "log_fixture.h"
#include "port_devices.h"
#include "port_enum.h"
#include "port_listing.h"

namespace {

// The list over the fake.
PortListing listPorts(FakeDeviceList& system, bool forceProbing, int32_t capacity = kPortTableSize,
                      OrvaSerial* link = nullptr) {
  // Only the device list is replaced. The other options keep their defaults, so a test that needs
  // one of them set calls ListPorts itself.
  PortEnumOptions options;
  options.deviceList = &system;
  return ListPorts(options, forceProbing, capacity, link);
}

// One system and the list expected from it. `devices` stands in the order the system gives, which
// the expected `displays` need not follow.
struct ListCase {
  const char* what;
  std::vector<Device> devices;
  // What opening a port gives. A listed device that is missing here opens, while a probed port
  // that is missing here is not found.
  std::map<std::string, LineOpenFailure> ports;
  bool force;
  // The count of ports from the device list, unless probing added some: then it is 1, however many
  // entries there are. One listed port and two probed ones give 1, and so do two listed and one
  // probed.
  int32_t result;
  std::vector<std::string> displays;
};

// The whole vector of display names is compared in each case, so a port too many, a missing one or
// a wrong order fails as well as a wrong text.
TEST(DevicePortEnum, ListsOrdersMarksAndProbes) {
  // A held port counts as present: it is listed as busy even when only probing found it. Other
  // failures depend on the way there: a listed COM3 that is not available is shown busy, but a
  // probed COM9 or COM10 that fails is left out.
  const auto held = LineOpenFailure::InUse;
  const auto opens = LineOpenFailure::None;
  // Digits after COM give the number and a letter behind them is allowed, so COM3 and COM3a are
  // both 3 and come out reversed. COM99999999999 does not fit 32 bits and is dropped. The 64 bytes
  // cover the whole display: "COM5 " takes 5 and the first 59 bytes of the friendly name follow,
  // which ends it at "Away". The cable on COM7 has the adapters' text in its tag to show that
  // their renaming passes it by. An empty device list is a valid answer and starts no probing.
  const ListCase cases[] = {
      {"ordered by number, not by the system's order",
       {{"COM7", "Communications Port (COM7)"}, {"COM3", "USB Serial Port (COM3)"}, {"COM12", "Prolific USB (COM12)"}},
       {},
       false,
       3,
       {"COM3 USB Serial Port", "COM7 Communications Port", "COM12 Prolific USB"}},
      {"equal numbers in the reverse of the system's order",
       {{"COM3", "First (COM3)"}, {"COM3a", "Second (COM3a)"}, {"COM2", "Third (COM2)"}},
       {},
       false,
       3,
       {"COM2 Third", "COM3a Second", "COM3 First"}},
      {"only devices whose PortName is COM and a number",
       {{"LPT1", "Printer Port (LPT1)"}, {"COMX", "Odd (COMX)"}, {"COM", "Bare"}, {"com4", "Lower case (com4)"},
        {nullptr, "No PortName"}, {"COM5", "Modem (COM5)"}, {"COM99999999999", "Too big"},
        {"COM1234567890123456789012", "Name too long"}},
       {},
       false,
       1,
       {"COM5 Modem"}},
      {"friendly names: none, only the COM part, no COM part, no blank before it, cut to 64 bytes",
       {{"COM1", nullptr},
        {"COM2", "(COM2)"},
        {"COM3", "Bluetooth Link"},
        {"COM4", "Serial(COM4)"},
        {"COM5", "A Very Long Friendly Name Of A Serial Adapter From Far Away Places (COM5)"},
        {"COM6", "Tab\tand\nnewline (COM6)"}},
       {},
       false,
       6,
       {"COM1 Communications Port", "COM2", "COM3 Bluetooth Link", "COM4 Serial",
        "COM5 A Very Long Friendly Name Of A Serial Adapter From Far Away", "COM6 Tab and newline"}},
      {"a port another program holds is busy; one failing otherwise too",
       {{"COM1", "Communications Port (COM1)"}, {"COM2", "USB Serial Port (COM2)"}, {"COM3", "Gone (COM3)"}},
       {{"COM2", held}, {"COM3", LineOpenFailure::NotAvailable}},
       false,
       3,
       {"COM1 Communications Port", "COM2 USB Serial Port (busy)", "COM3 Gone (busy)"}},
      {"radio-modem adapters renamed, busy or not; the cable keeps its name",
       {{"COM5", "Digi PKG-U (COM5)"},
        {"COM6", "MaxStream PKG-U USB (COM6)"},
        {"COM7", "Orvalis USB (COM7)", "USB\\VID_1234&PID_8414\\ORVALIS_UCX[Digi PKG-U]"}},
       {{"COM6", held}},
       false,
       3,
       {"COM5 Orvalis USB Rq2", "COM6 Orvalis USB Rq2 (busy)", "COM7 Orvalis UCX [Digi PKG-U]"}},
      {"probing appends unlisted ports after the listed ones",
       {{"COM3", "USB Serial Port (COM3)"}},
       {{"COM1", opens}, {"COM4", held}, {"COM9", LineOpenFailure::Other}, {"COM10", LineOpenFailure::NotAvailable}},
       true,
       1,
       {"COM3 USB Serial Port", "COM1 Communications Port", "COM4 Communications Port (busy)"}},
      {"probing stays within COM1 to COM16 and skips listed numbers",
       {{"COM2", "Held (COM2)"}, {"COM16", "Last (COM16)"}},
       {{"COM2", held}, {"COM17", opens}, {"COM0", opens}, {"COM15", opens}},
       true,
       1,
       {"COM2 Held (busy)", "COM16 Last", "COM15 Communications Port"}},
      {"probing that finds nothing keeps the system's count",
       {{"COM3", "USB Serial Port (COM3)"}, {"COM4", "USB Serial Port (COM4)"}},
       {},
       true,
       2,
       {"COM3 USB Serial Port", "COM4 USB Serial Port"}},
      {"no devices, no probing", {}, {{"COM1", opens}}, false, 0, {}},
  };
  for (const ListCase& c : cases) {
    // A new fake for each case, so that nothing opened or written in one shows up in the next.
    FakeDeviceList system;
    system.devices = c.devices;
    system.ports = c.ports;
    const PortListing listing = listPorts(system, c.force);
    EXPECT_EQ(listing.result, c.result) << c.what;
    EXPECT_EQ(DisplayNames(listing), c.displays) << c.what;
  }
}

TEST(DevicePortEnum, EntriesCarryTheNameDSOpenTakesAndTheNumber) {
  FakeDeviceList system;
  system.devices = {{"COM12", "Prolific USB (COM12)"}, {"COM3", "USB Serial Port (COM3)"}};
  system.ports = {{"COM1", LineOpenFailure::InUse}};
  const PortListing listing = listPorts(system, true);
  // Stops here on a wrong count, since the loop below indexes three entries.
  ASSERT_EQ(listing.entries.size(), 3u);
  const struct {
    const char* name;
    int32_t number;
  } expected[] = {{"COM3", 3}, {"COM12", 12}, {"COM1", 1}};
  // COM1 is held and was found by probing: it stands last in spite of its low number, and its
  // `access` is set all the same. That flag therefore does not say that the port is free.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(listing.entries[i].portName, expected[i].name);
    EXPECT_EQ(listing.entries[i].portNumber, expected[i].number);
    EXPECT_TRUE(listing.entries[i].access);
  }
}

TEST(DevicePortEnum, OpensEachListedPortOnceAndProbesNoFurtherThanCom16) {
  FakeDeviceList system;
  system.devices = {{"COM2", "A (COM2)"}, {"COM20", "B (COM20)"}};
  listPorts(system, true);
  // The two listed ports are opened first, then COM1 and COM3 to COM16. COM2 is passed over by the
  // probing because it is listed already, and COM20 shows that the limit of 16 holds for probing
  // only.
  std::vector<std::string> expected = {"COM2", "COM20", "COM1"};
  for (int n = 3; n <= 16; ++n) expected.push_back("COM" + std::to_string(n));
  EXPECT_EQ(system.opened, expected);

  // The fake adds to this record on each listing, so it is emptied before the run without probing.
  system.opened.clear();
  listPorts(system, false);
  EXPECT_EQ(system.opened, (std::vector<std::string>{"COM2", "COM20"}));
}

// The ports a run of this program holds are shown busy and never opened,
// listed or probed.
TEST(DevicePortEnum, PortsLeftAloneAreShownBusyWithoutBeingOpened) {
  FakeDeviceList system;
  system.devices = {{"COM2", "A (COM2)"}, {"COM20", "B (COM20)"}};
  // COM5 would open if it were tried and COM2 has no failure set, so their busy marks can come
  // only from `leftAlone`.
  system.ports = {{"COM5", LineOpenFailure::None}};
  PortEnumOptions options;
  options.deviceList = &system;
  // Asked with the bare port name. COM2 covers a port from the device list and COM5 one that only
  // the probing reaches.
  options.leftAlone = [](const std::string& port) { return port == "COM2" || port == "COM5"; };
  const PortListing listing = ListPorts(options, true);
  EXPECT_EQ(std::count(system.opened.begin(), system.opened.end(), "COM2"), 0);
  EXPECT_EQ(std::count(system.opened.begin(), system.opened.end(), "COM5"), 0);
  std::vector<std::string> displays;
  for (const PortEntry& entry : listing.entries) displays.push_back(entry.displayName);
  EXPECT_EQ(displays, (std::vector<std::string>{"COM2 A (busy)", "COM20 B", "COM5 Communications Port (busy)"}));
}

TEST(DevicePortEnum, FillsAtMostTheCapacity) {
  FakeDeviceList system;
  // Twenty ports, listed from the highest number down.
  std::vector<std::string> names;
  // The names are complete before the first c_str() is taken, because a growing vector could move
  // the strings and leave earlier pointers dangling.
  for (int n = 20; n >= 1; --n) names.push_back("COM" + std::to_string(n));
  for (const std::string& name : names) system.devices.push_back({name.c_str(), nullptr});

  const PortListing listing = listPorts(system, true);
  // The capacity cuts the system's order before the sort: COM20 down to COM5 fill the table, and
  // COM4 to COM1 are dropped although they would sort first. Probing was asked for but has no room
  // left, so the result stays the count.
  EXPECT_EQ(listing.result, 16);
  ASSERT_EQ(listing.entries.size(), 16u);
  // The first sixteen the system lists, in ascending order.
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(listing.entries[i].portNumber, 5 + i);

  // Probing stops when the table is full.
  FakeDeviceList few;
  // COM8 takes one of the two places and COM1 the other. COM2 and COM3 would open too but are not
  // added.
  few.devices = {{"COM8", nullptr}};
  few.ports = {{"COM1", LineOpenFailure::None}, {"COM2", LineOpenFailure::None}, {"COM3", LineOpenFailure::None}};
  EXPECT_EQ(DisplayNames(listPorts(few, true, 2)),
            (std::vector<std::string>{"COM8 Communications Port", "COM1 Communications Port"}));
}

// A device on COM4 as the system describes it, with the name shown in the list and the name stored
// back for the device. The stored name ends in the port, the shown one begins with it.
struct CableCase {
  const char* what;
  const char* friendlyName;
  const char* instanceId;
  const char* display;
  const char* written;  // null: nothing written
};

TEST(DevicePortEnum, RecognisesTheMakersCableAndNamesItInTheDeviceRegistry) {
  // The cable is known by three things together: the maker in the friendly name, PID_8414 with a
  // backslash right after it, and ORVALIS_UCX somewhere behind that. The tag runs from the first
  // bracket after the product to the end, so X[1]ORVALIS_UCX[2] gives [1]ORVALIS_UCX[2]. The long
  // tag fills the stored name to 64 bytes, leaving no room for " (COM4)"; the display loses 5 more
  // bytes to "COM4 " and ends in a blank.
  const CableCase cases[] = {
      {"cable with a tag", "Orvalis USB Serial (COM4)", "USB\\VID_1234&PID_8414\\ORVALIS_UCX[B7]",
       "COM4 Orvalis UCX [B7]", "Orvalis UCX [B7] (COM4)"},
      {"cable without a tag", "Orvalis USB Serial (COM4)", "USB\\VID_1234&PID_8414\\ORVALIS_UCX",
       "COM4 Orvalis UCX", "Orvalis UCX (COM4)"},
      {"the tag from the first bracket after the product", "Orvalis USB (COM4)",
       "USB\\VID_1234&PID_8414\\X[1]ORVALIS_UCX[2]", "COM4 Orvalis UCX [1]ORVALIS_UCX[2]",
       "Orvalis UCX [1]ORVALIS_UCX[2] (COM4)"},
      {"a long tag is cut in the name written back", "Orvalis USB (COM4)",
       "USB\\VID_1234&PID_8414\\ORVALIS_UCX[A tag long enough to push the port out of the name]",
       "COM4 Orvalis UCX [A tag long enough to push the port out of the ",
       "Orvalis UCX [A tag long enough to push the port out of the name]"},
      {"renamed before: the friendly name already says so", "Orvalis UCX [B7] (COM4)",
       "USB\\VID_1234&PID_8414\\ORVALIS_UCX[B7]", "COM4 Orvalis UCX [B7]", nullptr},
      {"other product", "Orvalis USB Serial (COM4)", "USB\\VID_1234&PID_8415\\ORVALIS_UCX[B7]",
       "COM4 Orvalis USB Serial", nullptr},
      {"product without the separator after it", "Orvalis USB Serial (COM4)",
       "FTDIBUS\\VID_1234+PID_8414+ORVALIS_UCX[B7]", "COM4 Orvalis USB Serial", nullptr},
      {"serial mark only before the product", "Orvalis USB Serial (COM4)", "ORVALIS_UCX\\PID_8414\\A1",
       "COM4 Orvalis USB Serial", nullptr},
      {"another maker's device", "FTDI USB Serial (COM4)", "USB\\VID_1234&PID_8414\\ORVALIS_UCX[B7]",
       "COM4 FTDI USB Serial", nullptr},
      {"no instance identifier", "Orvalis USB Serial (COM4)", nullptr, "COM4 Orvalis USB Serial", nullptr},
  };
  for (const CableCase& c : cases) {
    FakeDeviceList system;
    // The modem comes first so that the cable has index 1. A write to the wrong device would then
    // show in the index checked below.
    system.devices = {{"COM2", "Modem (COM2)"}, {"COM4", c.friendlyName, c.instanceId}};
    EXPECT_EQ(DisplayNames(listPorts(system, false)), (std::vector<std::string>{"COM2 Modem", c.display})) << c.what;
    if (c.written) {
      ASSERT_EQ(system.written.size(), 1u) << c.what;
      EXPECT_EQ(system.written[0].first, 1u) << c.what;
      EXPECT_EQ(system.written[0].second, c.written) << c.what;
      EXPECT_LE(system.written[0].second.size(), kPortDisplayNameMax) << c.what;
    } else {
      // A cable that already has its name is not written again, so repeated listings leave the
      // registry alone.
      EXPECT_TRUE(system.written.empty()) << c.what;
    }
  }
}

TEST(DevicePortEnum, AFailedWriteOfTheCablesNameIsLoggedAndIgnored) {
  LogFixture log;
  // The port list logs through the link it is given, so this link carries the test's log.
  OrvaSerial link(&log.log);
  FakeDeviceList system;
  system.writeError = -13;
  system.devices = {{"COM4", "Orvalis USB Serial (COM4)", "USB\\VID_1234&PID_8414\\ORVALIS_UCX[B7]"}};
  const PortListing listing = listPorts(system, false, kPortTableSize, &link);
  EXPECT_EQ(listing.result, 1);
  // The new name is shown even though it could not be stored, and the port still counts in the
  // result.
  EXPECT_EQ(DisplayNames(listing), std::vector<std::string>{"COM4 Orvalis UCX [B7]"});
  EXPECT_NE(log.logText().find("CommPortEnum: cannot name COM4 \"Orvalis UCX [B7] (COM4)\" in the device registry "
                            "(error 13)"),
            std::string::npos)
      << log.logText();
}

// One way for the device list to be unusable: a system version that has none, a version that
// cannot be read, or an error (negative) from reading the list. The log line gives the error
// without its sign.
struct UnusableCase {
  const char* what;
  std::optional<WindowsVersion> version;
  int32_t listError;
  const char* logLine;
};

TEST(DevicePortEnum, WithoutAUsableDeviceListOnlyProbedPortsAreListed) {
  const UnusableCase cases[] = {
      {"Windows NT 4", WindowsVersion{WindowsPlatform::NT, 4, 0, 1381, "Service Pack 6"}, 0,
       "CommPortEnum: no device list on Windows NT 4.0, probing COM1 to COM16"},
      {"version unknown", std::nullopt, 0, "CommPortEnum: cannot read the system's version, probing COM1 to COM16"},
      {"the list cannot be had", WindowsVersion{WindowsPlatform::NT, 10, 0, 19045, ""}, -13,
       "CommPortEnum: cannot read the system's serial ports (error 13), probing COM1 to COM16"},
  };
  for (const UnusableCase& c : cases) {
    LogFixture log;
    OrvaSerial link(&log.log);
    FakeDeviceList system;
    system.version = c.version;
    system.listError = c.listError;
    // The device has a friendly name of its own. If the list were used after all, COM5 would
    // appear as "USB Serial Port" instead of the plain name that probing gives.
    system.devices = {{"COM5", "USB Serial Port (COM5)"}};
    system.ports = {{"COM2", LineOpenFailure::None}};
    // Probing is not asked for here: it starts by itself when the list cannot be used. Both ports
    // come from it, so the result is 1 and not 2.
    const PortListing listing = listPorts(system, false, kPortTableSize, &link);
    EXPECT_EQ(listing.result, 1) << c.what;
    // COM5 opens too, as a port the system would list: probing finds it plainly named.
    EXPECT_EQ(DisplayNames(listing), (std::vector<std::string>{"COM2 Communications Port", "COM5 Communications Port"}))
        << c.what;
    EXPECT_NE(log.logText().find(c.logLine), std::string::npos) << c.what << "\n" << log.logText();
  }

  // Windows 98 has the list.
  FakeDeviceList old;
  // Major version 4, the same as NT 4 below, so the platform has to be looked at as well as the
  // number.
  old.version = WindowsVersion{WindowsPlatform::Win9x, 4, 10, 2222, ""};
  old.devices = {{"COM5", "USB Serial Port (COM5)"}};
  EXPECT_EQ(DisplayNames(listPorts(old, false)), std::vector<std::string>{"COM5 USB Serial Port"});
  // NT 4 never reads it.
  FakeDeviceList nt4;
  nt4.version = WindowsVersion{WindowsPlatform::NT, 4, 0, 1381, ""};
  listPorts(nt4, false);
  // Counts the reads of the list, which shows that the version is checked before the list is
  // touched and not after a failed read.
  EXPECT_EQ(nt4.listings, 0);
}

TEST(DevicePortEnum, ListPortNamesGivesTheListedPortsWithoutOpeningOrWriting) {
  FakeDeviceList system;
  // COM3 is a cable that does not have its new name yet. A full listing would rename it, which
  // gives the check for no writes below its meaning.
  system.devices = {{"COM7", "USB (COM7)"},
                    {"LPT1", "Printer (LPT1)"},
                    {"COM3", "Orvalis USB (COM3)", "USB\\VID_1234&PID_8414\\ORVALIS_UCX[B7]"}};
  PortEnumOptions options;
  options.deviceList = &system;
  std::vector<std::string> names;
  // Success is 0 here, not a count. The names keep the system's order, COM7 before COM3, and LPT1
  // is left out as in the full list.
  EXPECT_EQ(ListPortNames(options, &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"COM7", "COM3"}));
  EXPECT_TRUE(system.opened.empty());
  EXPECT_TRUE(system.written.empty());

  // `names` still holds the two ports of the first call, so finding it empty proves that a failure
  // clears the caller's vector. The error comes back unchanged and no probing takes its place.
  system.listError = -13;
  EXPECT_EQ(ListPortNames(options, &names), -13);
  EXPECT_TRUE(names.empty());
}

}  // namespace
