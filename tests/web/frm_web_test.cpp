// TfrmWeb on the offscreen platform against the loopback server; its boxes
// and file dialog are answered through its seams.
#include "frm_web.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "feedback_contacts.h"
#include "feedback_post.h"
#include "qt_settings_store.h"
#include "web_fixture.h"

namespace {

// The version tests both register their reply under this path and pass it to CheckVersion, so the
// two cannot drift apart. A mismatch would get the server's 404 instead of the canned version
// line.
constexpr const char* kFinderPath = "/versionfinder/HandRead-Firmware.html";

// Each test gets a fresh log, server, box recorder and form. The form is declared last and so
// destroyed first, while the log it holds by pointer and the members its seams read still exist.
class FrmWebTest : public ::testing::Test {
 protected:
  TempDir dir;
  OrvaLog log{dir.file("HandRead Firmware Updater.errors.txt"), kLogDetail};
  LoopbackServer server;
  ScriptedBoxes boxes;
  QString chosen;
  std::unique_ptr<TfrmWeb> form;

  void SetUp() override {
    // The settings outlive a test, so contacts saved by an earlier one would otherwise fill the
    // form here.
    QSettings(kSettingsOrganization, kFeedbackSettingsApplication).clear();
    // ShowFeedback asks for this page before it opens the form; with a 404 here or no server at
    // all, it reports an error instead.
    server.answer("/", {200, "<html>Orvalis</html>"});
    // This body is what makes a post count as delivered. A 200 status with other text is treated
    // as a failure, as UnconfirmedPostKeepsTheFormOpen shows.
    server.answer(kFeedbackPath, {200, "Script Completed"});
    form = std::make_unique<TfrmWeb>(&log, nullptr);
    WebSettings settings;
    settings.service = server.url();
    form->SetWebSettings(settings);
    form->SetBoxHandler(boxes.handler());
    // The lambda reads the member when the dialog is asked for, so a test sets chosen just before
    // it clicks btnSendFile. An empty string stands for a cancelled dialog.
    form->SetFileChooser([this](const QString&) { return chosen; });
    // Gives the attached error file a known line, which SendPostsThanksAndRemembers looks for in
    // the posted body.
    log.LogPrint(kLogFailure, "OrvaBSL", "a line of the error file");
    FeedbackInfo info;
    info.productName = "HandRead Firmware Updater";
    info.versionText = "HR 1.38 for hardware 'A' & 'B'";
    info.defaultRecipient = "support@orvalis.com";
    info.alwaysAttached = {log.fileName(), "", ""};
    EXPECT_EQ(form->SetFeedbackInfo(info), 1);
  }

  // Finds a widget by its object name. It uses EXPECT because a fatal gtest assertion needs a
  // function returning void, so a wrong name is reported before the null pointer goes back to the
  // caller.
  template <class T>
  T* child(const char* name) {
    T* widget = form->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* edit(const char* name) { return child<QLineEdit>(name); }
  // Clicks a button as the user does, through the window system's events.
  void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

  // Sets five controls at once and leaves the company, feedback type and description as they are.
  // Choice 0 is posted as "No response necessary". With choice 1, a blank email and a blank
  // telephone together fail the check, while a telephone number alone is enough.
  void fill(const char* name, const char* email, const char* telephone, int respondVia, const char* emailTo = "") {
    edit("edName")->setText(name);
    edit("edEmail")->setText(email);
    edit("edTelephone")->setText(telephone);
    child<QComboBox>("cbRespondVia")->setCurrentIndex(respondVia);
    edit("edEmailTo")->setText(emailTo);
  }

  // Writes size bytes and returns the full path. The temporary stream closes at the end of its
  // statement, so the file has its whole size before the path is used. A name with a folder in it
  // needs that folder to exist, because ofstream creates none.
  std::string file(const std::string& name, size_t size) {
    std::ofstream(dir.file(name), std::ios::binary) << std::string(size, 'f');
    return dir.file(name);
  }

  // Counts POST requests alone, since the service check at opening is recorded as well. The server
  // records a request once its body is whole, so an aborted upload adds nothing.
  size_t posts() const {
    size_t count = 0;
    for (const RecordedRequest& request : server.requests) count += request.method == "POST";
    return count;
  }
};

TEST_F(FrmWebTest, OpensWithRememberedContactsAndDefaults) {
  {
    // The block ends the store's lifetime before the form opens and reads the contacts back.
    QtSettingsStore store(kSettingsOrganization, kFeedbackSettingsApplication);
    SaveFeedbackContacts(store, {"Ann Lee", "Fields Ltd", "555 0100", "", "rep@example.com"});
  }
  ASSERT_TRUE(form->ShowFeedback());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "Send Feedback to Orvalis");
  EXPECT_EQ(form->size(), QSize(383, 492));
  EXPECT_EQ(edit("edName")->text(), "Ann Lee");
  EXPECT_EQ(edit("edCompany")->text(), "Fields Ltd");
  EXPECT_EQ(edit("edTelephone")->text(), "555 0100");
  EXPECT_EQ(edit("edEmail")->text(), "");
  EXPECT_EQ(edit("edEmailTo")->text(), "rep@example.com");
  EXPECT_EQ(child<QComboBox>("cbRespondVia")->currentText(), "Email");
  EXPECT_EQ(child<QComboBox>("cbFeedbackType")->currentText(), "General Feedback");
  EXPECT_FALSE(child<QProgressBar>("pbWeb")->isVisible());
  EXPECT_EQ(child<QPushButton>("btnSend")->toolTip(), "Click to send this information to Orvalis");

  // Index 0 stands last because the form opens on it. QComboBox signals a change only when the
  // index differs, so with 0 first that row would not exercise the label update.
  const std::pair<int, const char*> labels[] = {{1, "Please describe the feature suggestion below"},
                                                {2, "Please describe the bug or issue below"},
                                                {3, "Please describe the other feedback below"},
                                                {0, "Please describe the feedback below"}};
  for (const auto& [index, label] : labels) {
    child<QComboBox>("cbFeedbackType")->setCurrentIndex(index);
    EXPECT_EQ(child<QLabel>("lblDescription")->text(), label);
  }

  // The description keeps at most 2048 characters, and is emptied at the next opening.
  auto* description = child<QPlainTextEdit>("reDescription");
  description->setPlainText(QString(3000, 'd'));
  EXPECT_EQ(description->toPlainText().size(), 2048);
  // The loop above left the type at index 0, so another one is chosen to make the reset at the
  // next opening visible.
  child<QComboBox>("cbFeedbackType")->setCurrentIndex(2);
  form->close();
  ASSERT_TRUE(form->ShowFeedback());
  EXPECT_EQ(description->toPlainText(), "");
  EXPECT_EQ(child<QComboBox>("cbFeedbackType")->currentText(), "General Feedback");
}

TEST_F(FrmWebTest, UnreachableServiceKeepsTheFormClosed) {
  WebSettings offline;
  offline.service = ClosedServiceUrl();
  offline.siteHost = "www.orvalis.example";
  form->SetWebSettings(offline);
  EXPECT_FALSE(form->ShowFeedback());
  EXPECT_FALSE(form->isVisible());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Internet Access Error");
  EXPECT_NE(boxes.shown[0].text.find("(www.orvalis.example)"), std::string::npos);
}

TEST_F(FrmWebTest, FailedChecksFocusTheirControl) {
  struct CheckCase {
    const char* name;
    const char* email;
    const char* telephone;
    int respondVia;
    const char* emailTo;
    const char* focus;
    const char* caption;
  };
  // Each row fails one check: no name, no way to respond, a recipient without an @, and a blank
  // inside the email address. The last two rows have no telephone number, yet get past the missing
  // information check because an email is given.
  const CheckCase cases[] = {
      {"", "ann@example.com", "", 1, "", "edName", "Missing Information"},
      {"Ann", "", "", 1, "", "edTelephone", "Missing Information"},
      {"Ann", "ann@example.com", "", 1, "rep", "edEmailTo", "Bad Email Address"},
      {"Ann", "ann @example.com", "", 1, "", "edEmail", "Bad Email Address"},
  };
  ASSERT_TRUE(form->ShowFeedback());
  for (const CheckCase& c : cases) {
    fill(c.name, c.email, c.telephone, c.respondVia, c.emailTo);
    // The form stays open from row to row, so the old box is dropped to leave this row's box at
    // index 0.
    boxes.shown.clear();
    click("btnSend");
    ASSERT_EQ(boxes.shown.size(), 1u) << c.focus;
    EXPECT_EQ(boxes.shown[0].caption, c.caption) << c.focus;
    // QWidget::focusWidget() gives the child that last took the focus inside the form, even when
    // the window is not the active one. No activation is needed here, unlike in
    // TabLeavesTheDescription.
    ASSERT_NE(form->focusWidget(), nullptr) << c.focus;
    EXPECT_EQ(form->focusWidget()->objectName(), c.focus);
  }
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(FrmWebTest, SendPostsThanksAndRemembers) {
  ASSERT_TRUE(form->ShowFeedback());
  // Neither an email nor a telephone number is given; choice 0 asks for no response, so the send
  // still goes through.
  fill("Ann Lee", "", "", 0, "rep@example.com");
  child<QComboBox>("cbFeedbackType")->setCurrentIndex(2);
  child<QPlainTextEdit>("reDescription")->setPlainText("The clock drifts.");
  click("btnSend");

  ASSERT_EQ(posts(), 1u);
  // The service check at opening was recorded earlier, so the last request is the post.
  const auto parts = FormParts(server.requests.back());
  // The checks below go by position, and FormParts keeps the order of the body. Part 0 is the
  // typed recipient, which replaces the default one from SetUp, and part 13 is the attached error
  // file.
  ASSERT_EQ(parts.size(), 14u);
  EXPECT_EQ(parts[0].body, "rep@example.com");
  EXPECT_EQ(parts[1].body, "HandRead Firmware Updater Bug Report");
  EXPECT_EQ(parts[6].body, "No response necessary");
  EXPECT_EQ(parts[12].body, "The clock drifts.");
  EXPECT_TRUE(parts[13].body.contains("a line of the error file"));

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Feedback Successfully Sent");
  EXPECT_EQ(boxes.shown[0].text, "Thank you for submitting your Bug Report.");
  EXPECT_FALSE(form->isVisible());
  // Closing only hides the form and the same object can be shown again, so a button left disabled
  // would block the next feedback.
  EXPECT_TRUE(child<QPushButton>("btnSend")->isEnabled());
  QSettings store(kSettingsOrganization, kFeedbackSettingsApplication);
  EXPECT_EQ(store.value("Name").toString(), "Ann Lee");
  EXPECT_EQ(store.value("EmailTo").toString(), "rep@example.com");
}

TEST_F(FrmWebTest, UnconfirmedPostKeepsTheFormOpen) {
  // The status is still 200, but the body lacks the confirming text, so the send has to end in the
  // error box.
  server.answer(kFeedbackPath, {200, "<html>Thank you</html>"});
  ASSERT_TRUE(form->ShowFeedback());
  fill("Ann", "", "555", 1);
  click("btnSend");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Error Sending Feedback");
  EXPECT_EQ(boxes.shown[0].text,
            "There was an error trying to send your General Feedback to Orvalis.\n\nPlease try again.");
  EXPECT_TRUE(form->isVisible());
}

TEST_F(FrmWebTest, ContactsThatCannotBeSavedAreLoggedAndToldOnce) {
  server.answer(kFeedbackPath, {200, "<html>Thank you</html>"});
  // The contacts' store is a folder: nothing can be saved in its place.
  const QString store = QSettings(kSettingsOrganization, kFeedbackSettingsApplication).fileName();
  ASSERT_TRUE(QDir().mkpath(store));
  ASSERT_TRUE(form->ShowFeedback());
  fill("Ann", "", "555", 1);
  click("btnSend");
  // The unconfirmed reply kept the form open, so a second click posts again and meets the same
  // save failure.
  click("btnSend");
  // The folder stands where later tests keep their settings; left in place, it would stop their
  // saves too.
  QDir(store).removeRecursively();

  EXPECT_EQ(posts(), 2u);
  std::vector<std::string> texts;
  for (const WebBox& box : boxes.shown) texts.push_back(box.text);
  // Both sends also show their own error box, so the notices are counted by text and not by the
  // number of boxes.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kSettingsNotSavedText), 1) << ::testing::PrintToString(texts);
  const std::string logged = ReadWholeFile(log.fileName());
  EXPECT_NE(logged.find("btnSendClick could not save the contact details (error " + std::to_string(EACCES) + ")"),
            std::string::npos)
      << logged;
}

TEST_F(FrmWebTest, ChosenFileLimitAndDisappearance) {
  ASSERT_TRUE(form->ShowFeedback());
  // One byte over the limit of 8 * 1048576 = 8388608 bytes. Rounded to one decimal the size still
  // reads 8.0 MB, which is the text expected below.
  chosen = QString::fromStdString(file("over.bin", 8388609));
  click("btnSendFile");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "File Size Error");
  EXPECT_NE(boxes.shown[0].text.find("(this file is 8.0 MB)"), std::string::npos);
  EXPECT_EQ(edit("edSendFile")->text(), "");

  // Exactly the limit is accepted: no second box appears, and the edit shows the bare file name
  // without its folder.
  chosen = QString::fromStdString(file("limit.bin", 8388608));
  click("btnSendFile");
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(edit("edSendFile")->text(), "limit.bin");

  // The file vanishes after it was accepted, so the failure can only show when btnSend reads it.
  // Nothing may be posted without the chosen file.
  std::filesystem::remove(chosen.toStdString());
  fill("Ann", "", "555", 1);
  click("btnSend");
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].caption, "Error Reading File");
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(FrmWebTest, EveryLabelShowsWhole) {
  ASSERT_TRUE(form->ShowFeedback());
  for (const QLabel* label : form->findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    const std::string text = label->text().toStdString();
    // A wrapped label must be tall enough for its text at the width it really got. A label on one
    // line must be at least as wide as its size hint, or the text is cut off.
    if (label->wordWrap()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text;
    } else {
      EXPECT_GE(label->width(), label->sizeHint().width()) << text;
    }
  }
}

TEST_F(FrmWebTest, TabLeavesTheDescription) {
  ASSERT_TRUE(form->ShowFeedback());
  form->activateWindow();
  // hasFocus() is false for any widget in an inactive window. Without this wait the last check
  // could pass although Tab never moved the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  auto* description = child<QPlainTextEdit>("reDescription");
  description->setFocus();
  QTest::keyClicks(description, "drifts");
  // By default a QPlainTextEdit inserts a tab character, so both the unchanged text and the lost
  // focus are checked.
  QTest::keyClick(description, Qt::Key_Tab);
  EXPECT_EQ(description->toPlainText(), "drifts");
  EXPECT_FALSE(description->hasFocus());
}

TEST_F(FrmWebTest, FileDialogOpensWhereTheLastFileCameFrom) {
  std::vector<QString> folders;
  // Replaces the fixture's chooser to note the folder each dialog is opened in. It is noted before
  // the choice is returned, so the cancelled dialog counts as well.
  form->SetFileChooser([&](const QString& folder) {
    folders.push_back(folder);
    return chosen;
  });
  FeedbackInfo info;
  info.dialogFolder = dir.file("home");
  form->SetFeedbackInfo(info);
  ASSERT_TRUE(form->ShowFeedback());
  // Must come before file(), which cannot create the reports folder itself.
  std::filesystem::create_directory(dir.file("reports"));
  chosen = QString::fromStdString(file("reports/trace", 10));
  click("btnSendFile");
  chosen.clear();  // cancelled
  click("btnSendFile");
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].toStdString(), dir.file("home"));
  // The second dialog starts in the folder of reports/trace, the file chosen in the first, and no
  // longer in dialogFolder.
  EXPECT_EQ(folders[1].toStdString(), dir.file("reports"));
}

TEST_F(FrmWebTest, ChosenFileThatGrewIsRefusedAtSend) {
  ASSERT_TRUE(form->ShowFeedback());
  chosen = QString::fromStdString(file("notes.txt", 6));
  click("btnSendFile");
  ASSERT_EQ(edit("edSendFile")->text(), "notes.txt");
  // The file had 6 bytes when it was chosen and now has 209715200, which reads as 200.0 MB. The
  // limit therefore has to be checked again at send, not just in btnSendFile.
  std::filesystem::resize_file(chosen.toStdString(), 200 * 1048576ull);
  fill("Ann", "", "555", 1);
  click("btnSend");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "File Size Error");
  EXPECT_NE(boxes.shown[0].text.find("(this file is 200.0 MB)"), std::string::npos);
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(FrmWebTest, BusyCursorWhileARequestTheUserAskedForWaits) {
  // One request and whether the wait cursor is expected while it runs. The start-up check, with
  // true as its third argument, must leave the cursor alone.
  struct WaitCase {
    const char* name;
    std::function<void()> request;
    bool busy;
  };
  server.answer(kFinderPath, {200, "1.38 http://www.orvalis.com/hr.html"});
  const WaitCase cases[] = {
      {"menu version check", [this] { form->CheckVersion(138, kFinderPath, false, "HandRead Firmware Updater"); }, true},
      {"start-up version check", [this] { form->CheckVersion(138, kFinderPath, true, "HandRead Firmware Updater"); },
       false},
      {"feedback service check", [this] { form->ShowFeedback(); }, true},
      {"feedback service away",
       [this] {
         // Changes the reply for "/" for the rest of the test, so this case has to stay after the
         // one that needs the service to answer.
         server.answer("/", {404, "gone"});
         form->ShowFeedback();
       },
       true},
  };
  const auto waitCursor = [] {
    // overrideCursor() is null when no override is set, so it is tested before its shape is read.
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  };
  for (const WaitCase& c : cases) {
    // Stays empty if no request reaches the server, which keeps that failure apart from a cursor
    // that was not busy.
    std::optional<bool> busyWhileWaiting;
    // The server calls this while the form waits in its event loop, so the cursor is sampled in
    // the middle of the request.
    server.onRequest = [&](const RecordedRequest&) { busyWhileWaiting = waitCursor(); };
    bool busyAtBox = false;
    form->SetBoxHandler([&](const WebBox&) {
      busyAtBox = waitCursor();
      return false;
    });
    c.request();
    ASSERT_TRUE(busyWhileWaiting.has_value()) << c.name;
    EXPECT_EQ(*busyWhileWaiting, c.busy) << c.name;
    // The cursor must be restored before a box opens, not just by the time the request returns. If
    // no box is shown, the flag keeps its false.
    EXPECT_FALSE(busyAtBox) << c.name;
    EXPECT_FALSE(waitCursor()) << c.name;
    // The feedback cases may leave the form open; closing it gives the next case the same start.
    form->close();
  }
}

TEST_F(FrmWebTest, ClosingDuringAnUploadAbortsIt) {
  ASSERT_TRUE(form->ShowFeedback());
  // The largest size the form accepts, so the upload arrives in many pieces and there is time to
  // close the form during it.
  chosen = QString::fromStdString(file("big.bin", 8388608));
  click("btnSendFile");
  fill("Ann", "", "555", 1);
  // The user closes the form once the upload shows its progress.
  bool closed = false;
  server.onBodyBytes = [&](qint64) {
    // Runs for each piece of the body. Pieces that come before the progress bar shows are passed
    // over, and the flag keeps the form from being closed twice.
    if (closed || !child<QProgressBar>("pbWeb")->isVisible()) return;
    closed = true;
    form->close();
  };
  // The form runs the event loop while it sends, so the hook above closes it inside this call.
  click("btnSend");
  EXPECT_TRUE(closed);
  EXPECT_EQ(posts(), 0u);           // the body never arrived whole
  EXPECT_TRUE(boxes.shown.empty());  // the form is gone: no error box
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(child<QPushButton>("btnSend")->isEnabled());
}

TEST_F(FrmWebTest, VersionCheckRunsWithoutTheForm) {
  server.answer(kFinderPath, {200, "1.40 http://www.orvalis.com/hr.html"});
  std::vector<std::string> opened;
  // Records the address instead of starting a browser; returning true reports that the page was
  // opened.
  form->SetPageOpener([&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  boxes.answers = {true};
  // "1.40" is read as 140, which is above 138, so even the silent check asks, and the prepared yes
  // opens the page named after the version.
  EXPECT_EQ(form->CheckVersion(138, kFinderPath, true, "HandRead Firmware Updater"), 140);
  EXPECT_EQ(opened, std::vector<std::string>{"http://www.orvalis.com/hr.html"});
  EXPECT_FALSE(form->isVisible());

  server.answer(kFinderPath, {200, "1.38 http://www.orvalis.com/hr.html"});
  EXPECT_EQ(form->CheckVersion(138, kFinderPath, true, "HandRead Firmware Updater"), 138);
  EXPECT_EQ(boxes.shown.size(), 1u);  // silent: the same version shows nothing
}

TEST_F(FrmWebTest, MessageBoxKindsAndAnswers) {
  struct BoxCase {
    WebBox box;
    QMessageBox::Icon icon;
    bool yes;
  };
  const BoxCase cases[] = {
      {{"New Version Available", "Visit?", WebBoxKind::Information, true}, QMessageBox::Information, true},
      {{"Version Check Error", "Failed", WebBoxKind::Error, false}, QMessageBox::Critical, false},
      {{"Web Browser Launch Error", "Go to", WebBoxKind::Warning, false}, QMessageBox::Warning, false},
  };
  for (const BoxCase& c : cases) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    // WebMessageBox blocks in its own event loop, so the answer is queued first. The timer fires
    // inside that loop, when the box is already the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      icon = box->icon();
      title = box->windowTitle();
      // The default button is taken as the answer: it means yes for the question and gives false
      // for the two plain notices.
      QAbstractButton* answer = box->defaultButton();
      ASSERT_NE(answer, nullptr);
      answer->click();
    });
    EXPECT_EQ(form->WebMessageBox(c.box), c.yes) << c.box.caption;
    EXPECT_EQ(icon, c.icon) << c.box.caption;
    EXPECT_EQ(title.toStdString(), c.box.caption);
  }
}

}  // namespace
