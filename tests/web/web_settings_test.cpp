// The settings that name the services, the remembered contact details, the
// preparation of the error file before the form opens, and the computer's name.
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QSysInfo>
#include <cerrno>
#include <fstream>

#include "computer_information.h"
#include "feedback_contacts.h"
#include "feedback_opening.h"
#include "qt_settings_store.h"
#include "web_fixture.h"
#include "web_settings.h"

namespace {

// An empty store must give the built-in values, and stored values must replace them one key at a
// time.
TEST(WebSettings, DefaultsAndStoredValues) {
  MemorySettingsStore store;
  WebSettings absent = LoadWebSettings(store);
  EXPECT_EQ(absent.service, "https://www.orvalis.com");
  EXPECT_EQ(absent.recipient, "support@orvalis.com");
  EXPECT_EQ(absent.siteHost, "www.orvalis.com");

  store.WriteString(kWebServiceKey, "http://127.0.0.1:8080");
  store.WriteString(kFeedbackRecipientKey, "");
  store.WriteString(kWebSiteHostKey, "example.org");
  WebSettings stored = LoadWebSettings(store);
  EXPECT_EQ(stored.service, "http://127.0.0.1:8080");
  EXPECT_EQ(stored.recipient, "support@orvalis.com");  // empty counts as absent
  EXPECT_EQ(stored.siteHost, "example.org");
}

TEST(WebSettings, OnlyWebUrlsNameAService) {
  for (const char* url : {"https://www.orvalis.com", "http://127.0.0.1:8080", "HTTPS://h"})
    EXPECT_TRUE(IsServiceUrl(url)) << url;
  for (const char* url : {"", "www.orvalis.com", "ftp://h", "file:///etc/passwd", "http://", "javascript:alert(1)"})
    EXPECT_FALSE(IsServiceUrl(url)) << url;
}

// The first load expects an empty name, so this relies on the empty settings folder that main sets
// up. The saving store is gone before the details are read back through another one.
TEST(FeedbackContacts, SurviveFromOneUseToTheNext) {
  {
    QtSettingsStore store(kSettingsOrganization, kFeedbackSettingsApplication);
    EXPECT_EQ(LoadFeedbackContacts(store).name, "");
    SaveFeedbackContacts(store, {"Ann Lee", "Fields Ltd", "555 0100", "ann@example.com", "rep@example.com"});
  }
  QSettings store(kSettingsOrganization, kFeedbackSettingsApplication);
  // Looks the keys up without the contacts code. If saving and loading both changed a key's name,
  // the round trip would still pass, but details saved earlier would no longer be found.
  for (const char* key : {"Name", "Company", "Phone", "Email", "EmailTo"}) EXPECT_TRUE(store.contains(key)) << key;
  const FeedbackContacts read = LoadFeedbackContacts(QtSettingsStore(kSettingsOrganization, kFeedbackSettingsApplication));
  EXPECT_EQ(read.name, "Ann Lee");
  EXPECT_EQ(read.company, "Fields Ltd");
  EXPECT_EQ(read.phone, "555 0100");
  EXPECT_EQ(read.email, "ann@example.com");
  EXPECT_EQ(read.emailTo, "rep@example.com");
}

TEST(QtSettingsStore, AWriteThatCannotBeSavedFailsAndTheNextReadsWhatWasThere) {
  // The store's file is a folder here: nothing can be written in its place.
  const QString file = QSettings(kSettingsOrganization, "Unsavable").fileName();
  // QSettings reports the path it would use, and making a folder there blocks the file.
  ASSERT_TRUE(QDir().mkpath(file));
  QtSettingsStore store(kSettingsOrganization, "Unsavable");
  // A write returns 1 when saved and a negative errno value when not.
  EXPECT_EQ(store.WriteString("Name", "Ann Lee"), -EACCES);
  EXPECT_EQ(store.WriteBool("Flag", true), -EACCES);
  // Saving the contacts hands the store's error on to the caller instead of dropping it.
  EXPECT_EQ(SaveFeedbackContacts(store, {"Ann Lee", "", "", "", ""}), -EACCES);
  QDir(file).removeRecursively();

  // The same calls on a name that is not blocked show that the failures above came from the
  // folder.
  QtSettingsStore saved(kSettingsOrganization, "Saved");
  EXPECT_EQ(saved.WriteString("Name", "Ann Lee"), 1);
  EXPECT_EQ(SaveFeedbackContacts(saved, {"Ann Lee", "", "", "", ""}), 1);
}

using FeedbackOpeningTest = WebFixture;

// The search text starts at " - ", so whatever the log puts before it, which may change from run
// to run, is not compared.
TEST_F(FeedbackOpeningTest, EmptyErrorFileGetsOnlyTheLaunchLine) {
  PrepareFeedbackErrorFile(log, "HandRead Firmware Updater");
  const std::string content = ReadWholeFile(log.fileName());
  EXPECT_NE(content.find(" - HandRead Firmware Updater: Launching web feedback with an empty error file.\r\n"),
            std::string::npos);
  EXPECT_EQ(content.find('\n'), content.size() - 1);  // one line
}

TEST_F(FeedbackOpeningTest, LongErrorFileIsCutToItsTail) {
  std::string lines;
  // The lines are numbered, so no two are alike and a cut at the wrong place cannot pass for the
  // right one.
  for (int i = 0; lines.size() < 50000; ++i) lines += "line " + std::to_string(i) + " of the error file\r\n";
  // The unnamed stream closes at the end of the statement, so the text is in the file before it is
  // prepared. Binary mode keeps each \r\n as two bytes, which the size checks count on.
  std::ofstream(log.fileName(), std::ios::binary) << lines;
  PrepareFeedbackErrorFile(log, "HandRead Firmware Updater");
  const std::string content = ReadWholeFile(log.fileName());
  EXPECT_LE(content.size(), static_cast<size_t>(kFeedbackErrorFileTail));
  // A line here is at most 29 bytes, with a four-digit number, so moving the cut to the next line
  // start loses fewer than the 40 bytes allowed.
  EXPECT_GT(content.size(), static_cast<size_t>(kFeedbackErrorFileTail) - 40);
  EXPECT_EQ(content.rfind("line ", 0), 0u);  // starts at a line
  // An exact match with the end of the text also shows that a file with content gets no launch
  // line.
  EXPECT_EQ(content, lines.substr(lines.size() - content.size()));
}

// Tries a service that answers, which shows no box, and then one that cannot be reached, which
// shows one.
TEST_F(FeedbackOpeningTest, ServiceMustAnswerBeforeTheFormOpens) {
  server.answer("/", {200, "<html></html>"});
  EXPECT_TRUE(CheckFeedbackService(client, "www.orvalis.com", boxes.handler()));
  EXPECT_EQ(server.requests.at(0).path, "/");
  EXPECT_TRUE(boxes.shown.empty());

  ASSERT_TRUE(client.SetService(ClosedServiceUrl()));
  EXPECT_FALSE(CheckFeedbackService(client, "www.orvalis.com", boxes.handler()));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Internet Access Error");
  const std::string lead =
      "Error connecting to Orvalis's customer feedback internet service.\n\n"
      "This feature requires your computer to be connected to the internet\n"
      "and be able to contact Orvalis's Web Site (www.orvalis.com).\n\n"
      "Please make a connection to the internet and try again.\n\nError: ";
  EXPECT_EQ(boxes.shown[0].text.substr(0, lead.size()), lead);
}

TEST(ComputerInformation, WindowsNaming) {
  using P = WindowsPlatform;
  // Each row holds platform, major, minor, build, service pack and the expected text. For Windows
  // 98 the build is the low 16 bits: 0x040A08AE gives 0x08AE, which is 2222. The pack is not
  // trimmed, and an empty one still leaves its space, hence the double spaces. Versions 4.20 on
  // Win9x and 5.3 on NT have no name, so their text starts at the space before the bracket.
  const std::vector<std::tuple<P, uint32_t, uint32_t, uint32_t, std::string, std::string>> cases = {
      {P::Win9x, 4, 0, 950, "", "Windows 95  (Version 4.0 build 950)"},
      {P::Win9x, 4, 10, 0x040A08AE, " A ", "Windows 98  A  (Version 4.10 build 2222)"},
      {P::Win9x, 4, 90, 3000, "", "Windows ME  (Version 4.90 build 3000)"},
      {P::Win9x, 4, 20, 1, "", " (Version 4.20 build 1)"},
      {P::Win9x, 5, 0, 1, "", "Unknown Win32  (Version 5.0 build 1)"},
      {P::NT, 4, 0, 1381, "Service Pack 6", "Windows NT 4.0 Service Pack 6 (Version 4.0 build 1381)"},
      {P::NT, 5, 0, 2195, "", "Windows 2000  (Version 5.0 build 2195)"},
      {P::NT, 5, 1, 2600, "Service Pack 3", "Windows XP Service Pack 3 (Version 5.1 build 2600)"},
      {P::NT, 5, 2, 3790, "", "Windows Server 2003  (Version 5.2 build 3790)"},
      {P::NT, 5, 3, 1, "", " (Version 5.3 build 1)"},
      {P::NT, 6, 1, 7601, "Service Pack 1", "Windows Vista Service Pack 1 (Version 6.1 build 7601)"},
      {P::NT, 10, 0, 19045, "", "Unknown WinNT  (Version 10.0 build 19045)"},
      {P::Other, 3, 1, 5, "", "Unknown Windows Platform  (Version 3.1 build 5)"},
  };
  for (const auto& [platform, major, minor, build, pack, text] : cases)
    EXPECT_EQ(WindowsVersionText(platform, major, minor, build, pack), text);
}

#ifndef _WIN32
// Only the kernel part is compared, with the value Qt reports on the same machine, because the
// system's name differs between machines.
TEST(ComputerInformation, NamesTheSystemAndItsKernel) {
  const std::string text = ComputerInformation();
  EXPECT_NE(text.find(" kernel " + QSysInfo::kernelVersion().toStdString() + ")"), std::string::npos) << text;
}
#endif

}  // namespace
