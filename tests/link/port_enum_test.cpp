/*
 * Runs the serial port listing against a made-up machine: a test puts ports into fake sysfs and
 * device folders, lists them through ListPorts and compares the names, numbers and result. Listed
 * ports come first, sorted by number, and probing the device folder can add legacy ports behind
 * them. Locks, file permissions and a pseudo terminal bring about the busy and no access marks, so
 * those tests depend on how Linux treats the files. The two PortAccess tests check how a refused
 * open is classified and what the user is told.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "fake_machine.h"
#include "ordinary_user.h"
#include "port_access.h"
#include "port_enum.h"
#include "port_listing.h"
#include "pty_pair.h"
#include "temp_dir.h"
#include "termios_line.h"

namespace fs = std::filesystem;

namespace {

// Holds the advisory lock on a device file the way another copy of the
// updater holding the port does.
class HeldPort {
 public:
  // O_NOCTTY keeps a terminal opened here from becoming the test's controlling terminal.
  explicit HeldPort(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
    // The lock belongs to this open of the file, not to the process, so the listing's own open of
    // the same file meets it even though both run in one program.
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  // Closing the descriptor gives the lock up, so a port counts as held just while the object
  // lives.
  ~HeldPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

TEST(CommPortEnum, RejectsMissingTableOrCapacity) {
  PortEntry table[2];
  // Goes in as the table's capacity.
  int32_t count = 2;
  EXPECT_EQ(CommPortEnum(nullptr, nullptr, &count, false), kPortEnumNoTable);
  EXPECT_EQ(CommPortEnum(nullptr, table, nullptr, false), kPortEnumNoTable);
  for (int32_t capacity : {0, -1}) {
    count = capacity;
    EXPECT_EQ(CommPortEnum(nullptr, table, &count, false), kPortEnumNoCapacity);
    // A refused call leaves the caller's count as it was.
    EXPECT_EQ(count, capacity);
  }
}

TEST(CommPortEnum, OrdersListedPortsByNumber) {
  FakeMachine machine;
  machine.addBoardPort("ttyS7");
  machine.addBoardPort("ttyS3");
  machine.addUsbPort("ttyUSB12", {"FTDI", "FT232R USB UART", "A600", "6001"});

  // The second argument asks for probing; without it, just the ports in the system's list are
  // taken.
  PortListing listing = ListPorts(machine.options(), false);
  EXPECT_EQ(listing.result, 3);
  ASSERT_EQ(listing.entries.size(), 3u);
  const char* names[] = {"ttyS3", "ttyS7", "ttyUSB12"};
  const int32_t numbers[] = {3, 7, 12};
  for (size_t i = 0; i < 3; ++i) {
    // The fake device folder is not /dev, so the port's name is its full path.
    EXPECT_EQ(listing.entries[i].portName, machine.devPath(names[i]));
    EXPECT_EQ(listing.entries[i].portNumber, numbers[i]);
  }
  // A board port gets a fixed description. A USB port is described by its first two strings, and
  // an empty one leaves no gap, as "ttyUSB0 USB Serial" in the next test shows.
  EXPECT_EQ(DisplayNames(listing), (std::vector<std::string>{"ttyS3 Communications Port", "ttyS7 Communications Port",
                                                             "ttyUSB12 FTDI FT232R USB UART"}));
}

TEST(CommPortEnum, EqualNumbersComeInReverseDiscoveryOrder) {
  FakeMachine machine;
  machine.addBoardPort("ttyS0");
  machine.addUsbPort("ttyUSB0", {"", "USB Serial", "", "7523"});
  machine.addUsbPort("ttyACM0", {"Acme", "Modem", "", "0001"}, true);
  machine.addBoardPort("ttyS1");

  PortListing listing = ListPorts(machine.options(), false);
  // Among the ports numbered 0 the result is the reverse of the order of their names (ttyACM0,
  // ttyS0, ttyUSB0), so the order in which they were added above does not matter.
  EXPECT_EQ(DisplayNames(listing),
            (std::vector<std::string>{"ttyUSB0 USB Serial", "ttyS0 Communications Port", "ttyACM0 Acme Modem",
                                      "ttyS1 Communications Port"}));
}

TEST(CommPortEnum, ListsOnlyNumberedTtysWithHardware) {
  FakeMachine machine;
  // Virtual terminals have numbers too, so the number alone cannot decide what is listed.
  machine.addVirtualTty("tty0");
  machine.addVirtualTty("console");
  machine.addBoardPort("ttyS4", "0");     // a serial-core slot without a UART
  machine.addBoardPort("ttyS5", "4");     // a 16550A
  machine.addBoardPort("ttyGS");          // no number
  machine.addBoardPort("ttyS1x");         // does not end in a number

  PortListing listing = ListPorts(machine.options(), false);
  EXPECT_EQ(listing.result, 1);
  EXPECT_EQ(DisplayNames(listing), std::vector<std::string>{"ttyS5 Communications Port"});
}

TEST(CommPortEnum, MarksPortsAnotherProgramHolds) {
  FakeMachine machine;
  machine.addBoardPort("ttyS1");
  machine.addUsbPort("ttyUSB0", {"Digi", "Digi PKG-U", "", "0001"});
  machine.addUsbPort("ttyUSB1", {"", "Orvalis USB Cable", "ORVALIS_UCX[B7]", "8414"});
  // Both locks must last until the listing is done, so these stay named objects in the test's
  // scope.
  HeldPort adapter(machine.devPath("ttyUSB0"));
  HeldPort cable(machine.devPath("ttyUSB1"));
  ASSERT_TRUE(adapter.ok() && cable.ok());

  PortListing listing = ListPorts(machine.options(), false);
  // Two known adapters are shown under names of their own instead of their USB strings: "Digi
  // PKG-U" becomes "Orvalis USB Rq2", and "ORVALIS_UCX[B7]" becomes "Orvalis UCX [B7]". The busy
  // mark follows either kind of name.
  EXPECT_EQ(DisplayNames(listing),
            (std::vector<std::string>{"ttyUSB0 Orvalis USB Rq2 (busy)", "ttyUSB1 Orvalis UCX [B7] (busy)",
                                      "ttyS1 Communications Port"}));
}

TEST(CommPortEnum, MarksPortsTheUserMayNotOpen) {
  FakeMachine machine;
  machine.addBoardPort("ttyS1");
  machine.addUsbPort("ttyUSB0", {"", "USB Serial", "", "7523"});
  machine.addDeviceFile("ttyS5");  // found only by probing
  for (const char* locked : {"ttyUSB0", "ttyS5"}) fs::permissions(machine.devPath(locked), fs::perms::none);

  PortListing listing;
  // Root can open a file that has no permission bits set, so the listing has to run as an ordinary
  // user for the marks to appear.
  RunAsOrdinaryUser([&] { listing = ListPorts(machine.options(), true); });
  EXPECT_EQ(DisplayNames(listing),
            (std::vector<std::string>{"ttyUSB0 USB Serial (no access)", "ttyS1 Communications Port",
                                      "ttyS5 Communications Port (no access)"}));
  ASSERT_EQ(listing.entries.size(), 3u);
  // The access flag says the same as the mark in the name, so a caller need not search the text.
  EXPECT_FALSE(listing.entries[0].access);
  EXPECT_TRUE(listing.entries[1].access);
  EXPECT_FALSE(listing.entries[2].access);
}

TEST(PortAccessAdvice, NamesTheDevicesGroup) {
  FakeMachine machine;
  machine.addDeviceFile("ttyUSB4");
  struct stat status {};
  ASSERT_EQ(stat(machine.devPath("ttyUSB4").c_str(), &status), 0);
  const struct group* owner = getgrgid(status.st_gid);
  ASSERT_NE(owner, nullptr);
  // Copied at once, because getgrgid returns storage that a later group lookup may overwrite, and
  // the advice has to find the group's name as well.
  const std::string group = owner->gr_name;
  EXPECT_EQ(PortAccessAdvice(machine.devPath("ttyUSB4")),
            "You have no permission to use " + machine.devPath("ttyUSB4") + ". Add your user to the group \"" + group +
                "\" (sudo usermod -aG " + group + " $USER), then log out and in again.");
  // A name under /dev that cannot be looked at: the usual serial group.
  EXPECT_NE(PortAccessAdvice("ttyNoSuchPort7").find("/dev/ttyNoSuchPort7. Add your user to the group \"dialout\""),
            std::string::npos);
}

TEST(PortAccess, ErrorsOfALocalOpenHaveTheirKinds) {
  // EAGAIN stands with EBUSY because on Linux it is also what a lock attempt that does not wait
  // reports when another holder has the lock.
  const struct {
    int error;
    LineOpenFailure kind;
  } cases[] = {
      {EACCES, LineOpenFailure::NoAccess},     {EPERM, LineOpenFailure::NoAccess},
      {EBUSY, LineOpenFailure::InUse},         {EAGAIN, LineOpenFailure::InUse},
      {ENOENT, LineOpenFailure::NotAvailable}, {ENODEV, LineOpenFailure::NotAvailable},
      {ENXIO, LineOpenFailure::NotAvailable},  {EIO, LineOpenFailure::Other},
      {EINVAL, LineOpenFailure::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(TermiosOpenFailure(c.error), c.kind) << c.error;
}

TEST(CommPortEnum, MarksAPortOpenOnARealTerminalWithoutTouchingItsLine) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  FakeMachine machine;
  machine.addUsbPort("ttyACM3", {"Acme", "Logger", "", "0002"}, true);
  // The plain file gives way to a link to the pseudo terminal, so the listing opens something that
  // has real line settings to disturb.
  fs::remove(machine.dev() / "ttyACM3");
  fs::create_symlink(pty.slavePath(), machine.dev() / "ttyACM3");

  // A line set up by its owner: 4800 baud, canonical input.
  int slave = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  struct termios before {};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  cfsetspeed(&before, B4800);
  before.c_lflag |= ICANON;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
  // Read back because tcsetattr reports success even if just some of the changes were made; the
  // comparison must start from what the terminal really took.
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  // The test has the terminal open here but holds no lock on it, and so the port is not marked
  // busy.
  EXPECT_EQ(DisplayNames(ListPorts(machine.options(), false)), std::vector<std::string>{"ttyACM3 Acme Logger"});
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), B4800);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  {
    // Lives just inside these braces, so the port is held during the second listing.
    OrvaSerial holder(nullptr);
    ASSERT_EQ(holder.DSOpen(machine.devPath("ttyACM3"), 4800), 1);
    EXPECT_EQ(DisplayNames(ListPorts(machine.options(), false)),
              std::vector<std::string>{"ttyACM3 Acme Logger (busy)"});
  }
  ::close(slave);
}

TEST(CommPortEnum, PortsUnderDevKeepTheirShortName) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // The short name can be checked just for a terminal that really lies under /dev.
  ASSERT_EQ(pty.slavePath().rfind("/dev/pts/", 0), 0u);
  FakeMachine machine;
  // The kernel spells '/' in an object name as '!'.
  std::string objectName = pty.slaveName();
  std::replace(objectName.begin(), objectName.end(), '/', '!');
  fs::create_directories(machine.sys() / "devices" / "fake" / objectName);
  fs::create_directories(machine.sys() / "class" / "tty" / objectName);
  // The device link is what makes the entry count as a port with hardware behind it.
  fs::create_directory_symlink(machine.sys() / "devices" / "fake" / objectName,
                               machine.sys() / "class" / "tty" / objectName / "device");

  // The fake system list is paired with the real /dev/. With probing off, the machine's own ports
  // cannot slip in, so exactly one entry is expected.
  PortListing listing = ListPorts({machine.sys().string(), "/dev/"}, false);
  ASSERT_EQ(listing.entries.size(), 1u);
  // Under /dev the folder is left off: /dev/pts/3 would be listed as pts/3.
  EXPECT_EQ(listing.entries[0].portName, pty.slaveName());
  EXPECT_EQ(listing.entries[0].displayName, pty.slaveName() + " Communications Port");
  EXPECT_EQ(listing.entries[0].portNumber, PortNumberFromName(pty.slaveName()));
}

TEST(CommPortEnum, ProbingAddsUnlistedLegacyPorts) {
  FakeMachine machine;
  machine.addBoardPort("ttyS3");
  machine.addUsbPort("ttyUSB1", {"", "USB Serial", "", "7523"});
  machine.addDeviceFile("ttyS1");   // present, not listed
  machine.addDeviceFile("ttyS15");  // the last legacy port
  machine.addDeviceFile("ttyS16");  // beyond the legacy ports
  machine.addDeviceFile("ttyS4");   // held by another program
  fs::create_directories(machine.dev() / "ttyS2");  // not a device: no port
  HeldPort held(machine.devPath("ttyS4"));
  ASSERT_TRUE(held.ok());

  PortListing plain = ListPorts(machine.options(), false);
  EXPECT_EQ(plain.result, 2);
  EXPECT_EQ(DisplayNames(plain), (std::vector<std::string>{"ttyUSB1 USB Serial", "ttyS3 Communications Port"}));

  PortListing probed = ListPorts(machine.options(), true);
  // Once probing has added ports the result is 1, not a count: five entries are in the table here,
  // while the plain listing returned its 2.
  EXPECT_EQ(probed.result, 1);
  // Probed ports follow the listed ones and are not sorted in among them, so ttyS1 comes after
  // ttyS3. The listed ttyS3 is not added a second time.
  EXPECT_EQ(DisplayNames(probed),
            (std::vector<std::string>{"ttyUSB1 USB Serial", "ttyS3 Communications Port", "ttyS1 Communications Port",
                                      "ttyS4 Communications Port (busy)", "ttyS15 Communications Port"}));
  ASSERT_EQ(probed.entries.size(), 5u);
  EXPECT_EQ(probed.entries[2].portName, machine.devPath("ttyS1"));
  EXPECT_EQ(probed.entries[2].portNumber, 1);
  EXPECT_EQ(probed.entries[4].portNumber, 15);
}

TEST(CommPortEnum, ProbingStopsWhenTheTableIsFull) {
  FakeMachine machine;
  machine.addUsbPort("ttyUSB0", {"", "USB Serial", "", "7523"});
  for (const char* name : {"ttyS0", "ttyS1", "ttyS2"}) machine.addDeviceFile(name);

  // The last argument is the table's capacity. The listed port takes one of the two places, which
  // leaves room for ttyS0 and drops ttyS1 and ttyS2.
  PortListing listing = ListPorts(machine.options(), true, 2);
  EXPECT_EQ(DisplayNames(listing), (std::vector<std::string>{"ttyUSB0 USB Serial", "ttyS0 Communications Port"}));
}

TEST(CommPortEnum, WithoutTheSystemListProbingIsForced) {
  FakeMachine machine;
  machine.addDeviceFile("ttyS2");
  TempDir logDir;
  OrvaLog log(logDir.file("errors.txt"), kLogDetail);
  // Keeps a pointer to the log, so the log is declared first and outlives it.
  OrvaSerial link(&log);
  PortEnumOptions options = machine.options();
  // Just the system list is missing; the device folder stays in place for probing.
  options.sysfsRoot = (machine.sys() / "missing").string();

  // Probing is not asked for, yet ttyS2 is found. The link is passed so that the failure reaches
  // its log.
  PortListing listing = ListPorts(options, false, kPortTableSize, &link);
  EXPECT_EQ(listing.result, 1);
  EXPECT_EQ(DisplayNames(listing), std::vector<std::string>{"ttyS2 Communications Port"});
  EXPECT_NE(ReadWholeFile(log.fileName()).find("CommPortEnum: cannot read the system's serial ports"),
            std::string::npos);

  fs::remove(machine.dev() / "ttyS2");
  PortListing none = ListPorts(options, false);
  // Even with no port found the result is 1, so it must not be read as a number of entries.
  EXPECT_EQ(none.result, 1);
  EXPECT_TRUE(none.entries.empty());
}

TEST(CommPortEnum, FillsAtMostTheCapacity) {
  FakeMachine machine;
  for (int n = 0; n < 20; ++n) machine.addBoardPort("ttyS" + std::to_string(n));

  PortListing listing = ListPorts(machine.options(), true);
  // The twenty listed ports overfill the table, so the result is the count of those that fit,
  // although probing was asked for.
  EXPECT_EQ(listing.result, 16);
  ASSERT_EQ(listing.entries.size(), 16u);
  // The lowest numbers are kept, ttyS0 to ttyS15; ttyS16 to ttyS19 fall out.
  for (int32_t n = 0; n < 16; ++n) EXPECT_EQ(listing.entries[n].portNumber, n);
}

}  // namespace
