// The feedback window while a web request waits on a service that keeps its
// answer (held_service.py runs the service outside this program and names it
// in ORVA_HELD_SERVICE): the window takes the user's keys meanwhile, and
// closing the form ends an upload the service takes in slowly. The same cases
// run on every system: under wine they meet the system's own HTTP facility.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>

#include "feedback_contacts.h"
#include "frm_web.h"
#include "gui_event_pump.h"
#include "orva_log.h"
#include "qt_settings_store.h"
#include "temp_dir.h"
#include "timing.h"
#include "web_box.h"

namespace {

constexpr const char* kFinderPath = "/versionfinder/HandRead-Firmware.html";

class WebWaitTest : public ::testing::Test {
 protected:
  TempDir dir;
  OrvaLog log{dir.file("HandRead Firmware Updater.errors.txt"), kLogDetail};
  std::unique_ptr<TfrmWeb> form;
  std::vector<std::string> boxes;

  void SetUp() override {
    const QByteArray service = qgetenv("ORVA_HELD_SERVICE");
    if (service.isEmpty()) GTEST_SKIP() << "run through held_service.py, which names the service";
    QSettings(kSettingsOrganization, kFeedbackSettingsApplication).clear();
    form = std::make_unique<TfrmWeb>(&log, nullptr);
    WebSettings settings;
    settings.service = service.toStdString();
    form->SetWebSettings(settings);
    form->SetBoxHandler([this](const WebBox& box) {
      boxes.push_back(box.text);
      return false;
    });
    FeedbackInfo info;
    info.productName = "HandRead Firmware Updater";
    info.defaultRecipient = "support@orvalis.com";
    info.alwaysAttached = {log.fileName(), "", ""};
    form->SetFeedbackInfo(info);
  }
};

TEST_F(WebWaitTest, KeysReachTheWindowWhileAVersionCheckWaits) {
  // A window the user types into while the check the menu asked for waits.
  QLineEdit typed;
  typed.show();
  typed.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&typed));

  bool checkEnded = false;
  bool typedWhileWaiting = false;
  QTimer::singleShot(300, &typed, [&] {
    QTest::keyClicks(&typed, "HR-00417");
    typedWhileWaiting = !checkEnded;
  });
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(form->CheckVersion(138, kFinderPath, false, "HandRead Firmware Updater"), 138);
  checkEnded = true;

  EXPECT_TRUE(typedWhileWaiting) << "the keys waited for the check's answer";
  EXPECT_EQ(typed.text(), "HR-00417");
  // The same version: the check the user asked for says so.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("latest version"), std::string::npos) << boxes[0];
  // The check did wait for the held answer: the keys came during the wait.
  EXPECT_GE(clock.elapsed(), 2000);
}

TEST_F(WebWaitTest, ClosingTheFormEndsAnUploadUnderWay) {
  ASSERT_TRUE(form->ShowFeedback());
  // An attachment the service takes half a minute to read.
  const std::string attachment = dir.file("big.bin");
  std::ofstream(attachment, std::ios::binary) << std::string(8 * 1024 * 1024, 'f');
  form->SetFileChooser([&attachment](const QString&) { return QString::fromStdString(attachment); });
  QTest::mouseClick(form->findChild<QPushButton*>("btnSendFile"), Qt::LeftButton);
  form->findChild<QLineEdit*>("edName")->setText("Ann");
  form->findChild<QLineEdit*>("edTelephone")->setText("555");
  form->findChild<QComboBox*>("cbRespondVia")->setCurrentIndex(1);

  // The user closes the form while the upload goes on.
  bool sendEnded = false;
  bool closedWhileSending = false;
  QTimer::singleShot(1000, form.get(), [&] {
    closedWhileSending = !sendEnded;
    form->close();
  });
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(form->findChild<QPushButton*>("btnSend"), Qt::LeftButton);
  sendEnded = true;

  EXPECT_TRUE(closedWhileSending) << "the window's events waited for the upload";
  // Ended by the close, long before the upload could have ended.
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_TRUE(boxes.empty()) << boxes.front();  // the form is gone: no error box
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->findChild<QPushButton*>("btnSend")->isEnabled());
}

}  // namespace

int main(int argc, char** argv) {
  TempDir settings;
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(settings.path().string()));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The window's events run while the link or a request waits, as the
  // program's main window sets up.
  DSSetEventPump(PumpWindowEvents);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
