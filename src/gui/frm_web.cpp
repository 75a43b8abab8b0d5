/*
 * Gathers a feedback form, checks it and posts it to a web service, and runs the program's version
 * check through the same client_. ShowFeedback tests the service and shows the form, FormShow
 * fills it, and btnSendClick checks the entry, saves the contact details and calls PostFeedback,
 * while the HTTPWork methods move the progress bar. The settings and the feedback information must
 * be set before these steps, which read them from settings_ and info_. uploading_ links sending
 * and closing: while it is set, closing the form aborts the request.
 */
#include "frm_web.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "computer_information.h"
#include "feedback_contacts.h"
#include "feedback_opening.h"
#include "feedback_post.h"
#include "folders.h"
#include "message_beep.h"
#include "message_box_width.h"
#include "orva_log.h"
#include "qt_settings_store.h"
#include "web_codes.h"

namespace {

// The widgets are made without a parent; the layout already belongs to the dialog, so adding them
// makes the dialog their owner. The caption wraps because the form has a fixed width.
QLineEdit* AddEdit(QVBoxLayout* layout, const char* name, const char* label, const char* hint) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setToolTip(hint);
  auto* caption = new QLabel(label);
  caption->setWordWrap(true);
  caption->setBuddy(edit);
  layout->addWidget(caption);
  layout->addWidget(edit);
  return edit;
}

QComboBox* AddList(QVBoxLayout* layout, const char* name, const char* label) {
  auto* list = new QComboBox;
  list->setObjectName(name);
  auto* caption = new QLabel(label);
  caption->setWordWrap(true);
  caption->setBuddy(list);
  layout->addWidget(caption);
  layout->addWidget(list);
  return list;
}

// Warning leaves the switch and shares the last return with any value outside the enumeration.
QMessageBox::Icon IconOf(WebBoxKind kind) {
  switch (kind) {
    case WebBoxKind::Error: return QMessageBox::Critical;
    case WebBoxKind::Information: return QMessageBox::Information;
    case WebBoxKind::Question: return QMessageBox::Question;
    case WebBoxKind::Warning: break;
  }
  return QMessageBox::Warning;
}

// Opens a page in the user's browser, only for an http or https address.
bool OpenInBrowser(const std::string& address) {
  // Strict mode refuses a malformed address, where the default mode would try to repair it.
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // The desktop would hand other schemes to other programs, so a file: address returns false. The
  // scheme is in lower case here, so "HTTPS" passes.
  if (!url.isValid() || (scheme != "http" && scheme != "https")) return false;
  return QDesktopServices::openUrl(url);
}

// The busy cursor while a request the user asked for waits; it goes before
// any box the request's answer brings.
class WaitCursor {
 public:
  // Qt keeps override cursors on a stack, so each one set must be restored exactly once.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { Release(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  // May be called repeatedly: a box releases the cursor early, and the destructor then finds on_
  // false and does not take another holder's cursor off the stack.
  void Release() {
    if (!on_) return;
    on_ = false;
    QApplication::restoreOverrideCursor();
  }

 private:
  bool on_ = true;
};

}  // namespace

TfrmWeb::TfrmWeb(OrvaLog* log, QWidget* mainWindow)
    : QDialog(mainWindow), mainWindow_(mainWindow), log_(log), client_(log) {
  setWindowTitle("Send Feedback to Orvalis");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(383, 492);
  BuildControls();
  // Boxes, pages and the file choice are held as functions, and the code below calls them only
  // through these members.
  showBox_ = [this](const WebBox& box) { return WebMessageBox(box); };
  openPage_ = OpenInBrowser;
  chooseFile_ = [this](const QString& folder) {
    // "*": files without a dot in their name are files too.
    return QFileDialog::getOpenFileName(this, "Send File with Feedback", folder, "Any File Type (*)");
  };
}

void TfrmWeb::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(2);
  edName = AddEdit(layout, "edName", "Name (required)", "Please enter your first and last name");
  edCompany = AddEdit(layout, "edCompany", "Company Name", "Please enter the name of your company");
  edEmail = AddEdit(layout, "edEmail", "Email Address", "Please enter your email address");
  edTelephone = AddEdit(layout, "edTelephone", "Telephone (include area code)",
                        "Please enter your phone number including area and country codes");
  cbFeedbackType = AddList(layout, "cbFeedbackType", "Type of feedback");
  // The rows are added in table order because cbFeedbackTypeChange uses the list's index to find
  // the row.
  for (const FeedbackTypeRow& row : FeedbackTypes()) cbFeedbackType->addItem(row.item);
  cbRespondVia = AddList(layout, "cbRespondVia", "Please respond via");
  for (const char* item : RespondViaItems()) cbRespondVia->addItem(item);

  lblDescription = new QLabel;
  lblDescription->setObjectName("lblDescription");
  reDescription = new QPlainTextEdit;
  reDescription->setObjectName("reDescription");
  reDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the description, as it leaves every other field.
  reDescription->setTabChangesFocus(true);
  lblDescription->setBuddy(reDescription);
  layout->addWidget(lblDescription);
  layout->addWidget(reDescription, 1);

  auto* fileCaption = new QLabel("Send the following file (file size can be up to 8 MB):");
  fileCaption->setWordWrap(true);
  edSendFile = new QLineEdit;
  edSendFile->setObjectName("edSendFile");
  edSendFile->setReadOnly(true);
  btnSendFile = new QPushButton("...");
  btnSendFile->setObjectName("btnSendFile");
  btnSendFile->setToolTip("Click this button to find the file you want to send.");
  // Otherwise Enter could press this button while it has the focus or comes first in the dialog,
  // in place of Send.
  btnSendFile->setAutoDefault(false);
  fileCaption->setBuddy(edSendFile);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edSendFile, 1);
  fileRow->addWidget(btnSendFile);
  layout->addWidget(fileCaption);
  layout->addLayout(fileRow);

  edEmailTo = AddEdit(layout, "edEmailTo", "Send the feedback to my Orvalis Representative's email address:", "");

  btnSend = new QPushButton("Send");
  btnSend->setObjectName("btnSend");
  btnSend->setToolTip("Click to send this information to Orvalis");
  // Enter in a one-line field presses Send; in the description it starts a new line.
  btnSend->setDefault(true);
  pbWeb = new QProgressBar;
  pbWeb->setObjectName("pbWeb");
  pbWeb->setVisible(false);
  layout->addWidget(btnSend, 0, Qt::AlignRight);
  layout->addWidget(pbWeb);

  // Connected after the lists are filled: adding the first item changes the current index, and the
  // handler would run in the middle of the building.
  connect(cbFeedbackType, &QComboBox::currentIndexChanged, this, [this] { cbFeedbackTypeChange(); });
  connect(btnSendFile, &QPushButton::clicked, this, [this] { btnSendFileClick(); });
  connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
  // The description holds at most 2048 characters.
  connect(reDescription, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = reDescription->toPlainText();
    // This test also ends the recursion, because setPlainText sends textChanged again. With 2050
    // characters the text is cut to 2048, and the nested call finds 2048 and returns.
    if (text.size() <= static_cast<qsizetype>(kFeedbackDescriptionMax)) return;
    reDescription->setPlainText(text.left(static_cast<qsizetype>(kFeedbackDescriptionMax)));
    // setPlainText puts the cursor at the start, so typing would go on in the wrong place.
    reDescription->moveCursor(QTextCursor::End);
  });
}

void TfrmWeb::SetWebSettings(const WebSettings& settings) { settings_ = settings; }

// Called before each request, so changed settings take effect at the next one. PostFeedback is the
// caller that looks at the result.
bool TfrmWeb::UseService() { return client_.SetService(settings_.service); }

// Gives true only for Yes, so a box with just OK gives false.
bool TfrmWeb::WebMessageBox(const WebBox& box) {
  // A box raised from the open form belongs to the form, and the form gets
  // the keys again once it is closed: a key meant for the form must never
  // reach the main window beneath it (Enter would press Start there).
  QWidget* owner = isVisible() ? this : mainWindow_;
  QMessageBox message(IconOf(box.kind), QString::fromStdString(box.caption), QString::fromStdString(box.text),
                      box.askYesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
  message.setDefaultButton(box.askYesNo ? QMessageBox::Yes : QMessageBox::Ok);
  FitMessageBoxToText(message);
  // Sounds before exec(), which does not return until the box is closed.
  BeepMessage(SoundOf(box.kind));
  const bool yes = message.exec() == QMessageBox::Yes;
  // Tested again because the form may have been closed while the box was open.
  if (owner == this && isVisible()) activateWindow();
  return yes;
}

// A silent check shows no busy cursor, since the user did not ask for it; otherwise the cursor is
// released before the first box. The leading :: picks the free function, as the plain name would
// mean this method.
int32_t TfrmWeb::CheckVersion(uint32_t current, const std::string& finderPath, bool silent,
                              const std::string& productTitle) {
  UseService();
  if (silent) {
    return ::CheckVersion(VersionCheckInput{current, finderPath, silent, productTitle}, client_, showBox_, openPage_);
  }
  WaitCursor wait;
  return ::CheckVersion(VersionCheckInput{current, finderPath, silent, productTitle}, client_,
                        [this, &wait](const WebBox& box) {
                          wait.Release();
                          return showBox_(box);
                        },
                        openPage_);
}

// Stored for later: FormShow takes the registered names from it, btnSendFileClick the folder, and
// PostFeedback the rest of the post. The result is always 1.
int32_t TfrmWeb::SetFeedbackInfo(const FeedbackInfo& info) {
  info_ = info;
  return 1;
}

// Shows the form only if the service can be reached, so that nobody fills in a form that cannot be
// sent. show() does not wait: true means the form is open, not that feedback was sent.
bool TfrmWeb::ShowFeedback() {
  UseService();
  WaitCursor wait;
  const bool reachable = CheckFeedbackService(client_, settings_.siteHost, [this, &wait](const WebBox& box) {
    wait.Release();
    return showBox_(box);
  });
  wait.Release();
  if (reachable) show();
  return reachable;
}

void TfrmWeb::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous event comes from the window system, for example when a minimized window is
  // restored. Filling the form then would wipe what the user has typed.
  if (!event->spontaneous()) FormShow();
}

// Starts each showing afresh: the contact details come from the saved settings, and the
// description, the file and the choices are reset.
void TfrmWeb::FormShow() {
  const FeedbackContacts contacts = LoadFeedbackContacts(QtSettingsStore(kSettingsOrganization, kFeedbackSettingsApplication));
  edName->setText(QString::fromStdString(contacts.name));
  edCompany->setText(QString::fromStdString(contacts.company));
  edTelephone->setText(QString::fromStdString(contacts.phone));
  edEmail->setText(QString::fromStdString(contacts.email));
  // A registered name or company, when there is one, replaces the saved one; an empty one leaves
  // it.
  if (!info_.registeredName.empty()) edName->setText(QString::fromStdString(info_.registeredName));
  if (!info_.registeredCompany.empty()) edCompany->setText(QString::fromStdString(info_.registeredCompany));
  edEmailTo->setText(QString::fromStdString(contacts.emailTo));
  edSendFile->clear();
  chosenPath_.clear();
  reDescription->clear();
  cbRespondVia->setCurrentIndex(kRespondViaEmail);
  cbFeedbackType->setCurrentIndex(0);
  // Called directly because setCurrentIndex sends no signal when the index is already 0, and the
  // label would stay empty on the first showing.
  cbFeedbackTypeChange();
  pbWeb->setVisible(false);
  uploading_ = false;
}

void TfrmWeb::cbFeedbackTypeChange() {
  const FeedbackTypeRow& row = FeedbackTypeAt(cbFeedbackType->currentIndex());
  // Kept for the boxes that report the post as sent or failed.
  typeWord_ = row.word;
  lblDescription->setText(row.label);
}

// Forgets the earlier file first, so cancelling the dialog or picking a file of a refused size
// leaves no file attached.
void TfrmWeb::btnSendFileClick() {
  edSendFile->clear();
  chosenPath_.clear();
  const QString path = chooseFile_(lastFolder_.isEmpty() ? QString::fromStdString(info_.dialogFolder) : lastFolder_);
  if (path.isEmpty()) return;
  const QFileInfo file(path);
  // Remembered even if the file is then refused, so the next try opens in the same folder.
  lastFolder_ = file.absolutePath();
  if (auto problem = FileSizeProblem(file.fileName().toStdString(), file.size())) {
    showBox_(*problem);
    return;
  }
  // The field shows only the name; chosenPath_ holds the full path that is sent.
  edSendFile->setText(file.fileName());
  chosenPath_ = path.toStdString();
}

// A snapshot of the fields as they stand. It is taken once for the check and again for the post.
FeedbackEntry TfrmWeb::Entry() const {
  FeedbackEntry entry;
  entry.name = edName->text().toStdString();
  entry.company = edCompany->text().toStdString();
  entry.email = edEmail->text().toStdString();
  entry.telephone = edTelephone->text().toStdString();
  entry.feedbackType = cbFeedbackType->currentIndex();
  entry.respondVia = cbRespondVia->currentIndex();
  entry.description = reDescription->toPlainText().toStdString();
  entry.emailTo = edEmailTo->text().toStdString();
  entry.sendFile = chosenPath_;
  return entry;
}

void TfrmWeb::btnSendClick() {
  if (auto problem = CheckFeedbackEntry(Entry())) {
    showBox_(problem->box);
    // The order must match the values of problem->focus, which is used as the index.
    QLineEdit* const focus[] = {edName, edTelephone, edEmailTo, edEmail};
    focus[static_cast<int>(problem->focus)]->setFocus();
    return;
  }
  // The event loop runs during the post, so a second click on an enabled button would start
  // another one.
  btnSend->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QtSettingsStore store(kSettingsOrganization, kFeedbackSettingsApplication);
  const int32_t saved = SaveFeedbackContacts(store, {edName->text().toStdString(), edCompany->text().toStdString(),
                                                     edTelephone->text().toStdString(), edEmail->text().toStdString(),
                                                     edEmailTo->text().toStdString()});
  // A failed save does not stop the post. It is logged each time, but the user is told only once
  // for this form object.
  if (saved < 0) {
    if (log_) log_->LogPrint(kLogFailure, kWebLogTag, "btnSendClick could not save the contact details (error %d)", -saved);
    if (!settingsNotSavedTold_) {
      settingsNotSavedTold_ = true;
      showBox_({"Send Feedback to Orvalis", kSettingsNotSavedText, WebBoxKind::Warning, false});
    }
  }
  // The post is under way from here: closing the form aborts it.
  uploading_ = true;
  const int32_t result = PostFeedback();
  uploading_ = false;
  // The button and the cursor are restored before the result is looked at, so the boxes below
  // appear with the normal cursor.
  btnSend->setEnabled(true);
  QApplication::restoreOverrideCursor();
  if (result == kWebFeedbackSent) {
    // Hidden first, and the events are processed so that it leaves the screen. The box that
    // follows then belongs to the main window, because WebMessageBox finds the form not visible.
    hide();
    QCoreApplication::processEvents();
    showBox_(FeedbackSentBox(typeWord_));
    close();
  } else if (result == kWebPostFailed && isVisible()) {
    // Reached only while the form is still open: a post that failed because the user closed the
    // form brings no box.
    showBox_(FeedbackFailedBox(typeWord_, lastError_));
  }
}

// Gives the result that btnSendClick acts on and puts the reason of a failure into lastError_. An
// unusable service address ends as a failed post before the fields are gathered.
int32_t TfrmWeb::PostFeedback() {
  if (!UseService()) {
    lastError_ = "the web service " + settings_.service + " is not an http or https URL";
    return kWebPostFailed;
  }
  const auto fields = FeedbackFields(info_, Entry(), ProgramFile(), ComputerInformation());
  // Passes this object along, so the HTTPWork methods below can follow the transfer.
  return ::PostFeedback(client_, fields, info_.alwaysAttached, chosenPath_, showBox_, this, &lastError_);
}

void TfrmWeb::HTTPWorkBegin(WebWorkMode mode, int64_t expected) {
  if (mode != WebWorkMode::Write) return;
  // A small upload is over too soon for a bar to be of use; the bar stays hidden then, though its
  // values are still set.
  if (expected > kWebProgressThreshold) pbWeb->setVisible(true);
  // The bar counts in int, so a larger size is cut: 3000000000 becomes 2147483647.
  pbWeb->setMaximum(static_cast<int>(std::min<int64_t>(expected, INT32_MAX)));
  uploading_ = true;
}

// Window messages already run while a request waits in its event loop; a
// nested round of them here would stall the upload's own data feed.
void TfrmWeb::HTTPWork(WebWorkMode mode, int64_t done) {
  // Held at the maximum, because QProgressBar ignores a value beyond its range and the bar would
  // stop short of its end.
  if (mode == WebWorkMode::Write) pbWeb->setValue(static_cast<int>(std::min<int64_t>(done, pbWeb->maximum())));
}

void TfrmWeb::HTTPWorkEnd(WebWorkMode mode) {
  if (mode != WebWorkMode::Write) return;
  pbWeb->setVisible(false);
  // After this, closing the form no longer aborts the client.
  uploading_ = false;
}

// Esc and the window's close button both reach a QDialog through reject, so the abort has its
// place here. It comes before the dialog is hidden.
void TfrmWeb::reject() {
  FormClose();
  QDialog::reject();
}

void TfrmWeb::FormClose() {
  // Guarded by the flag because client_ also serves the version check and the test of the service.
  if (uploading_) client_.Abort();
}
