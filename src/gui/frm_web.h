// TfrmWeb: the feedback window, which also carries the version check. It is
// created once at start-up and shown for each feedback; the version check
// runs without showing it.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "feedback_form.h"
#include "version_check.h"
#include "web_box.h"
#include "web_client.h"
#include "web_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class OrvaLog;

// Uploads larger than this show the progress bar.
constexpr int64_t kWebProgressThreshold = 2097152;

class TfrmWeb : public QDialog, public WebWorkListener {
 public:
  // `mainWindow` owns the boxes and centres them; `log` gets the failed requests.
  TfrmWeb(OrvaLog* log, QWidget* mainWindow);

  // The service, the default recipient and the site host; set before use.
  void SetWebSettings(const WebSettings& settings);

  // Seams for the boxes, the browser and the file dialog; by default the
  // real message box, the system's browser (http and https only) and the
  // file dialog.
  void SetBoxHandler(ShowWebBox show) { showBox_ = std::move(show); }
  void SetPageOpener(OpenWebPage open) { openPage_ = std::move(open); }
  void SetFileChooser(std::function<QString(const QString& folder)> choose) { chooseFile_ = std::move(choose); }

  // The version check (see CheckVersion in version_check.h).
  int32_t CheckVersion(uint32_t current, const std::string& finderPath, bool silent, const std::string& productTitle);

  // What the main window hands over before each opening; returns 1.
  int32_t SetFeedbackInfo(const FeedbackInfo& info);
  // Shows the form when the service answers; otherwise the internet access box.
  bool ShowFeedback();

  // The web window's message box: true when the user answered Yes.
  bool WebMessageBox(const WebBox& box);

  // The form's handlers.
  void FormShow();
  void cbFeedbackTypeChange();
  void btnSendFileClick();
  void btnSendClick();
  void FormClose();

  // Sends the form: 1 sent, 0 the chosen file could not be attached, -1000 failed.
  int32_t PostFeedback();

  void HTTPWorkBegin(WebWorkMode mode, int64_t expected) override;
  void HTTPWork(WebWorkMode mode, int64_t done) override;
  void HTTPWorkEnd(WebWorkMode mode) override;

 protected:
  void showEvent(QShowEvent* event) override;
  // Every way of closing the form (close box, Esc, close()) ends here.
  void reject() override;

 private:
  void BuildControls();
  FeedbackEntry Entry() const;
  bool UseService();

  QWidget* mainWindow_;
  OrvaLog* log_;
  WebClient client_;
  WebSettings settings_;
  FeedbackInfo info_;
  ShowWebBox showBox_;
  OpenWebPage openPage_;
  std::function<QString(const QString&)> chooseFile_;

  std::string typeWord_;
  std::string lastError_;
  std::string chosenPath_;  // the chosen file's full path; edSendFile shows its name
  QString lastFolder_;      // the folder of the file chosen last; the dialog opens there
  bool uploading_ = false;
  bool settingsNotSavedTold_ = false;  // the user heard once that the contacts were not saved

  QLineEdit* edName;
  QLineEdit* edCompany;
  QLineEdit* edEmail;
  QLineEdit* edTelephone;
  QComboBox* cbFeedbackType;
  QComboBox* cbRespondVia;
  QLabel* lblDescription;
  QPlainTextEdit* reDescription;
  QLineEdit* edSendFile;
  QPushButton* btnSendFile;
  QLineEdit* edEmailTo;
  QPushButton* btnSend;
  QProgressBar* pbWeb;
};
