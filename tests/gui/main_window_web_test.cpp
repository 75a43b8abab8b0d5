// The main window with the feedback window and the version check wired as
// the program wires them, against a web service on the loopback interface:
// keys reach only the window they were meant for, and no web request holds
// an update.
#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "config_folder.h"
#include "frm_web.h"
#include "loopback_server.h"
#include "main_window_fixture.h"

namespace {

constexpr const char* kFinderPath = "/versionfinder/HandRead-Firmware.html";
const QByteArray kSameVersion = "1.38 http://www.orvalis.com/hr.html";

class MainWindowWebTest : public MainWindowTest {
 protected:
  TestConfigFolder config{dir.file("config")};  // the form's remembered contacts
  LoopbackServer server;
  std::unique_ptr<TfrmWeb> web;
  int checksDone = 0;

  // As the program does: the silent check on the start-up timer, the Help
  // menu's two items, the form following its menu item.
  void OpenWithWeb() {
    AppEnvironment environment = Environment({"-rep"});
    environment.versionCheck = [this] {
      ++versionChecks;
      Check(true);
    };
    Open(environment);
    web = std::make_unique<TfrmWeb>(&frm->app().log(), frm.get());
    WebSettings settings;
    settings.service = server.url();
    web->SetWebSettings(settings);
    frm->FollowFeedbackItem(web.get());
    frm->SetFeedbackHook([this] { web->ShowFeedback(); });
    frm->SetVersionCheckHook([this] { Check(false); });
  }

  void Check(bool silent) {
    if (web) web->CheckVersion(138, kFinderPath, silent, "HandRead Firmware Updater");
    ++checksDone;
  }

  void TearDown() override {
    // The form is a child of the main window: it goes first.
    web.reset();
    MainWindowTest::TearDown();
  }
};

TEST_F(MainWindowWebTest, EnterAfterABoxOfTheFeedbackFormStartsNoUpdate) {
  server.answer(kFinderPath, {200, kSameVersion});
  server.answer("/", {200, "<html>Orvalis</html>"});
  OpenWithWeb();
  ASSERT_TRUE(StartUpDone());
  Plug();
  ASSERT_TRUE(Child<QPushButton>("btnStart")->isEnabled());

  Child<QAction>("SendFeedbacktoOrvalis1")->trigger();
  ASSERT_TRUE(web->isVisible());
  web->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(web.get()));

  // Each box the form raises is answered with Enter; then, as a window
  // manager does, the window the box belonged to gets the keys back if
  // nothing else took them.
  std::vector<QWidget*> owners;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    owners.push_back(box->parentWidget());
    QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    QTest::keyClick(box, Qt::Key_Return);
    if (owner && !QApplication::activeWindow()) owner->activateWindow();
  });
  answer.start();

  // Send with the name missing: "Missing Information".
  web->findChild<QLineEdit*>("edName")->clear();
  QTest::mouseClick(web->findChild<QPushButton*>("btnSend"), Qt::LeftButton);
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners[0], web.get());
  // Activation reaches the window system's queue first.
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }, 5000));
  EXPECT_EQ(QApplication::activeWindow(), web.get());

  // A stray Enter where the keys now go.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  QTest::keyClick(target, Qt::Key_Return);
  QTest::qWait(300);  // longer than the start timer's interval
  answer.stop();
  EXPECT_TRUE(Child<QPushButton>("btnStart")->isEnabled());
  EXPECT_FALSE(frm->app().updating());
  EXPECT_EQ(frm->app().lastResult(), 0);
  for (QWidget* owner : owners) EXPECT_EQ(owner, web.get());
  EXPECT_TRUE(frm->isVisible());
}

TEST_F(MainWindowWebTest, WebItemsAndTheFormRestDuringARun) {
  server.answer(kFinderPath, {200, kSameVersion});
  server.answer("/", {200, "<html>Orvalis</html>"});
  OpenWithWeb();
  ASSERT_TRUE(StartUpDone());
  Plug();
  Child<QAction>("SendFeedbacktoOrvalis1")->trigger();
  ASSERT_TRUE(web->isVisible());

  const char* const items[] = {"SendFeedbacktoOrvalis1", "CheckforUpdates1"};
  bool seen = false;
  std::vector<bool> enabledDuringRun;
  bool formEnabledDuringRun = true;
  size_t requestsBefore = 0;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (seen || Child<QProgressBar>("statusBar")->value() < 20) return;
    seen = true;
    for (const char* item : items) enabledDuringRun.push_back(Child<QAction>(item)->isEnabled());
    formEnabledDuringRun = web->isEnabled();
    // The user reaches for the items anyway.
    requestsBefore = server.requests.size();
    for (const char* item : items) Child<QAction>(item)->trigger();
  });
  user.start();
  Child<QPushButton>("btnStart")->click();
  ASSERT_TRUE(RunEnded());
  user.stop();

  ASSERT_TRUE(seen);
  EXPECT_EQ(frm->app().lastResult(), 1);
  EXPECT_EQ(enabledDuringRun, std::vector<bool>(2, false));
  EXPECT_FALSE(formEnabledDuringRun);
  EXPECT_EQ(server.requests.size(), requestsBefore);
  for (const char* item : items) EXPECT_TRUE(Child<QAction>(item)->isEnabled()) << item;
  EXPECT_TRUE(web->isEnabled());
}

TEST_F(MainWindowWebTest, StartUpCheckWaitingForItsAnswerNeverHoldsARun) {
  enum class StartWhen { BeforeTheCheck, WhileTheCheckWaits };
  for (const StartWhen when : {StartWhen::BeforeTheCheck, StartWhen::WhileTheCheckWaits}) {
    SCOPED_TRACE(when == StartWhen::BeforeTheCheck ? "Start before the check" : "Start while the check waits");
    // The service holds its answer until the run has ended.
    server.answer(kFinderPath, {200, kSameVersion, false, false, 0, {}, true});
    server.requests.clear();
    server.heldGivenUp = 0;
    checksDone = 0;
    OpenWithWeb();
    Plug();

    bool started = false;
    bool checkTimerWaiting = false;
    bool released = false;
    size_t givenUpDuringRun = 0;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (!started) {
        if (when == StartWhen::WhileTheCheckWaits && server.heldWaiting() == 0) return;
        checkTimerWaiting = frm->findChild<QTimer*>("tWebCheck")->isActive();
        started = true;
        Child<QPushButton>("btnStart")->click();
        return;
      }
      if (released || frm->app().lastResult() == 0 || frm->app().updating()) return;
      released = true;
      givenUpDuringRun = server.heldGivenUp;
      server.answer(kFinderPath, {200, kSameVersion});
      server.releaseHeld();
    });
    user.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return released && checksDone > 0; }, 60000));
    user.stop();

    EXPECT_EQ(checkTimerWaiting, when == StartWhen::BeforeTheCheck);
    EXPECT_EQ(frm->app().lastResult(), 1);
    // The check was still waiting when the run ended: the run never waited for it.
    EXPECT_EQ(givenUpDuringRun, 0u);
    EXPECT_EQ(server.requests.size(), 1u);
    web.reset();
    frm.reset();
    sim.reset();
  }
}

}  // namespace
