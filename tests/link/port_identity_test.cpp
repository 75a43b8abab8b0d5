// A run's own port as the system describes it, without opening it or any
// other port: the adapter's identity (the same when the adapter comes back
// under another name) and the name the port list shows. Over a fake sysfs
// tree on POSIX systems and a fake device manager's list everywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_device_list.h"
#include "port_identity.h"
#include "port_listing.h"

#ifndef _WIN32
#include <unistd.h>

#include <filesystem>

#include "fake_machine.h"
#include "open_watch.h"
#endif

namespace {

// The names and identities of ports the system gives no description of.
TEST(PortIdentity, PortsInMemoryAndOnTheNetworkHaveNoIdentity) {
  FakeDeviceList system;
  system.devices = {{"COM3", "USB Serial Port (COM3)", "FTDIBUS\\VID_0403+PID_6001+A6\\0000"}};
  PortEnumOptions options;
  options.deviceList = &system;
  for (const char* name : {"memory:bench", "socket://localhost:4001", "rfc2217://10.0.0.7:2217"}) {
    EXPECT_EQ(PortAdapterIdentity(name, options), "") << name;
    EXPECT_EQ(PortDisplayNameOf(name, options), name) << name;
  }
  EXPECT_EQ(system.listings, 0) << "the system's list is not asked about them";
}

// The Windows form: the device manager's instance identifier and the port
// list's name, from the list alone.
TEST(PortIdentity, DeviceListGivesTheInstanceIdentifierAndTheListsName) {
  FakeDeviceList system;
  system.devices = {{"COM7", "USB Serial Port (COM7)", "FTDIBUS\\VID_0403+PID_6001+A600XYZ\\0000"},
                    {"LPT1", "Printer Port (LPT1)", "ACPI\\PNP0401\\0"},
                    {"COM3", "Orvalis USB Cable (COM3)", "USB\\VID_1234&PID_8414\\ORVALIS_UCX[B7]"},
                    {"COM4", "Communications Port (COM4)"},
                    {"COM5"}};
  system.ports["COM3"] = LineOpenFailure::InUse;  // held by another program: no busy mark here
  PortEnumOptions options;
  options.deviceList = &system;

  const struct {
    const char* portName;
    const char* identity;
    const char* displayName;
  } cases[] = {
      {"COM7", "instance:FTDIBUS\\VID_0403+PID_6001+A600XYZ\\0000", "COM7 USB Serial Port"},
      {"com7", "instance:FTDIBUS\\VID_0403+PID_6001+A600XYZ\\0000", "COM7 USB Serial Port"},
      {"COM3", "instance:USB\\VID_1234&PID_8414\\ORVALIS_UCX[B7]", "COM3 Orvalis UCX [B7]"},
      {"COM4", "", "COM4 Communications Port"},  // no instance identifier given
      {"COM5", "", "COM5 Communications Port"},
      {"LPT1", "", "LPT1"},  // no serial port
      {"COM9", "", "COM9"},  // not listed
      {"COM", "", "COM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortAdapterIdentity(c.portName, options), c.identity) << c.portName;
    EXPECT_EQ(PortDisplayNameOf(c.portName, options), c.displayName) << c.portName;
  }
  EXPECT_TRUE(system.opened.empty()) << "no port is opened";
  EXPECT_TRUE(system.written.empty()) << "nothing is written to the device registry";

  // The same names as the port list, busy mark aside.
  for (const PortEntry& entry : ListPorts(options, false).entries) {
    std::string listed = entry.displayName;
    if (const size_t busy = listed.find(" (busy)"); busy != std::string::npos) listed.resize(busy);
    EXPECT_EQ(PortDisplayNameOf(entry.portName, options), listed);
  }
}

TEST(PortIdentity, AnUnusableDeviceListGivesNoIdentityAndThePortName) {
  FakeDeviceList failing;
  failing.devices = {{"COM7", "USB Serial Port (COM7)", "FTDIBUS\\VID_0403+PID_6001+A6\\0000"}};
  failing.listError = -5;
  FakeDeviceList nt4 = failing;
  nt4.listError = 0;
  nt4.version = WindowsVersion{WindowsPlatform::NT, 4, 0, 1381, ""};
  for (FakeDeviceList* system : {&failing, &nt4}) {
    PortEnumOptions options;
    options.deviceList = system;
    EXPECT_EQ(PortAdapterIdentity("COM7", options), "");
    EXPECT_EQ(PortDisplayNameOf("COM7", options), "COM7");
    EXPECT_TRUE(system->opened.empty());
  }
}

#ifndef _WIN32
namespace fs = std::filesystem;

// Two adapters and a port on the board; the run's port is the first. Its
// description is read; neither device file and nothing of the other
// adapter is opened.
TEST(PortIdentity, OnePortsDescriptionOpensNoPortAndLooksAtNoOtherAdapter) {
  FakeMachine machine;
  machine.addUsbPort("ttyUSB0", {"FTDI", "FT232R USB UART", "A600XYZ", "6001", "0403"});
  machine.addUsbPort("ttyUSB1", {"Prolific", "USB-Serial", "", "2303", "067b"});
  machine.addBoardPort("ttyS0");
  OpenWatch watch;
  ASSERT_TRUE(watch.watch(machine.dev()));
  ASSERT_TRUE(watch.watch(machine.usbDevicePath(2)));
  ASSERT_TRUE(watch.watch(machine.sys() / "class" / "tty"));

  EXPECT_EQ(PortDisplayNameOf(machine.devPath("ttyUSB0"), machine.options()), "ttyUSB0 FTDI FT232R USB UART");
  EXPECT_EQ(PortAdapterIdentity(machine.devPath("ttyUSB0"), machine.options()), "usb-serial:0403:6001:A600XYZ");
  EXPECT_EQ(watch.opened(), std::vector<std::string>{}) << "no device file, no other adapter, no listing of every tty";

  // The list itself opens every port: the watch sees it.
  ListPorts(machine.options(), false);
  EXPECT_FALSE(watch.opened().empty());
}

TEST(PortIdentity, IdentityOfEachKindOfPort) {
  FakeMachine machine;
  machine.addUsbPort("ttyUSB0", {"FTDI", "FT232R USB UART", "A600XYZ", "6001", "0403"});   // 1-1
  machine.addUsbPort("ttyUSB1", {"", "USB Serial", "", "7523", "1a86"});                   // 1-2
  machine.addUsbPort("ttyACM0", {"Acme", "Logger", "L-0042", "0002", "2e8a"}, true);      // 1-3
  machine.addUsbPort("ttyUSB2", {"", "USB Serial", " \t", "7523", "1a86"});               // 1-4, a blank serial
  machine.addBoardPort("ttyS3");
  machine.addBoardPort("ttyS4", "0");  // an empty slot
  machine.addVirtualTty("tty0");
  machine.addDeviceFile("ttyS9");  // found only by probing

  const struct {
    std::string portName;
    const char* identity;
  } cases[] = {
      {machine.devPath("ttyUSB0"), "usb-serial:0403:6001:A600XYZ"},
      {"ttyUSB0", "usb-serial:0403:6001:A600XYZ"},  // the short name as well
      {machine.devPath("ttyUSB1"), "usb-path:1-2"},
      {machine.devPath("ttyACM0"), "usb-serial:2e8a:0002:L-0042"},
      {machine.devPath("ttyUSB2"), "usb-path:1-4"},
      {machine.devPath("ttyS3"), ""},
      {machine.devPath("ttyS4"), ""},
      {machine.devPath("tty0"), ""},
      {machine.devPath("ttyS9"), ""},
      {"pts/7", ""},
      {"/elsewhere/ttyUSB0", ""},
      {machine.devPath(".."), ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PortAdapterIdentity(c.portName, machine.options()), c.identity) << c.portName;

  PortEnumOptions noSysfs = machine.options();
  noSysfs.sysfsRoot = (machine.sys() / "missing").string();
  EXPECT_EQ(PortAdapterIdentity(machine.devPath("ttyUSB0"), noSysfs), "");
  EXPECT_EQ(PortDisplayNameOf(machine.devPath("ttyUSB0"), noSysfs), machine.devPath("ttyUSB0"));
}

// Linux numbers a replugged adapter anew: bound by its serial number, it is
// the same adapter; one without a serial number is known by where it is
// plugged in, so another socket is another adapter.
TEST(PortIdentity, AnAdapterBackUnderAnotherNameKeepsItsIdentity) {
  FakeMachine machine;
  const UsbPortStrings withSerial{"FTDI", "FT232R USB UART", "A600XYZ", "6001", "0403"};
  const UsbPortStrings without{"", "USB Serial", "", "7523", "1a86"};
  machine.addUsbPort("ttyUSB0", withSerial);  // 1-1
  machine.addUsbPort("ttyUSB1", without);     // 1-2
  const std::string before = PortAdapterIdentity(machine.devPath("ttyUSB0"), machine.options());
  const std::string otherBefore = PortAdapterIdentity(machine.devPath("ttyUSB1"), machine.options());

  machine.unplug("ttyUSB0");
  machine.unplug("ttyUSB1");
  machine.addUsbPort("ttyUSB3", withSerial);  // 1-3
  machine.addUsbPort("ttyUSB0", without);     // 1-4: the old name, another socket

  EXPECT_EQ(PortAdapterIdentity(machine.devPath("ttyUSB3"), machine.options()), before);
  EXPECT_EQ(before, "usb-serial:0403:6001:A600XYZ");
  const std::string otherAfter = PortAdapterIdentity(machine.devPath("ttyUSB0"), machine.options());
  EXPECT_EQ(otherAfter, "usb-path:1-4");
  EXPECT_NE(otherAfter, otherBefore);
  EXPECT_NE(otherAfter, before) << "the old name does not carry the old adapter's identity";
}

// The name of each port is the port list's, read from that port alone.
TEST(PortIdentity, DisplayNameIsThePortListsWithoutTheBusyMark) {
  FakeMachine machine;
  machine.addBoardPort("ttyS3");
  machine.addUsbPort("ttyUSB12", {"FTDI", "FT232R USB UART", "A600", "6001", "0403"});
  machine.addUsbPort("ttyUSB1", {"", "Orvalis USB Cable", "ORVALIS_UCX[B7]", "8414"});
  machine.addUsbPort("ttyUSB0", {"Digi", "Digi PKG-U", "", "0001"});
  machine.addUsbPort("ttyACM0", {"Acme\n", " Logger\r", "", "0002"}, true);
  fs::permissions(machine.devPath("ttyS3"), fs::perms::none);  // busy or barred in the list, named all the same

  const PortListing listing = ListPorts(machine.options(), false);
  ASSERT_EQ(listing.entries.size(), 5u);
  for (const PortEntry& entry : listing.entries) {
    std::string listed = entry.displayName;
    for (const char* mark : {" (busy)", " (no access)"}) {
      if (const size_t at = listed.find(mark); at != std::string::npos) listed.resize(at);
    }
    EXPECT_EQ(PortDisplayNameOf(entry.portName, machine.options()), listed) << entry.portName;
  }
  EXPECT_EQ(PortDisplayNameOf(machine.devPath("ttyUSB1"), machine.options()), "ttyUSB1 Orvalis UCX [B7]");

  // Ports the list leaves out keep their own name.
  machine.addBoardPort("ttyGS");
  machine.addVirtualTty("console");
  machine.addDeviceFile("ttyS9");
  for (const std::string& name : {machine.devPath("ttyGS"), machine.devPath("console"), machine.devPath("ttyS9"),
                                  std::string("pts/3")}) {
    EXPECT_EQ(PortDisplayNameOf(name, machine.options()), name);
  }
}
#endif

}  // namespace
