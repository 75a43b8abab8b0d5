// The updater's main window: a short instruction, the port list, Start and
// Close, a status line and a progress bar, with the File, Settings and Help
// menus. Everything it does goes through UpdaterApp; the window only shows
// what the logic sets and passes the user's actions on.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "timing.h"
#include "updater_app.h"
#include "window_operations.h"

class QAction;
class QCloseEvent;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTimer;
class PortComboBox;

class TfrmMain : public QMainWindow, public WindowOperations {
 public:
  // Runs on every modal box and file dialog once it is open; the tests
  // answer the boxes through it. Empty: the user answers.
  using DialogHook = std::function<void(QDialog& dialog)>;

  TfrmMain(SettingsStore& settings, AppEnvironment environment, QWidget* parent = nullptr);
  ~TfrmMain() override;

  UpdaterApp& app() { return *app_; }
  void SetDialogHook(DialogHook hook) { dialogHook_ = std::move(hook); }
  // The Help menu's "Send Feedback to Orvalis..." and "Check for Newer
  // Firmware Version"; empty: the items do nothing.
  void SetFeedbackHook(std::function<void()> hook) { feedbackHook_ = std::move(hook); }
  void SetVersionCheckHook(std::function<void()> hook) { versionCheckHook_ = std::move(hook); }
  // The feedback window is usable exactly while its menu item is enabled:
  // during a run it neither posts nor raises a box inside the run's event pump.
  void FollowFeedbackItem(QWidget* feedbackWindow);
  const std::string& applicationTitle() const { return applicationTitle_; }

  // WindowOperations
  void SetCaption(const std::string& text) override;
  std::string Caption() const override;
  void SetApplicationTitle(const std::string& text) override { applicationTitle_ = text; }
  void SetAboutCaption(const std::string& text) override;
  void SetLabel(WindowLabel label, const std::string& text) override;
  std::string NewSerialNumberText() const override;
  void ShowControl(WindowControl control, bool visible) override;
  void FocusNewSerialNumber() override;
  void PortListClear() override;
  void PortListAdd(const std::string& text) override;
  int PortListSelected() const override;
  void PortListSelect(int index) override;
  int PortListCount() const override;
  void PortListEnable(bool enabled) override;
  void EnableButton(WindowButton button, bool enabled) override;
  void SetDefaultButton(WindowButton button, bool isDefault) override;
  void EnableMenuItem(WindowMenuItem item, bool enabled) override;
  void ShowMenuItem(WindowMenuItem item, bool visible) override;
  void CheckMenuItem(WindowMenuItem item, bool checked) override;
  bool MenuItemChecked(WindowMenuItem item) const override;
  void SetProgress(int position) override;
  void EnableTimer(WindowTimer timer, bool enabled) override;
  void BusyCursor(bool on) override;
  void RepaintAndProcess() override;
  void Beep(MessageKind kind) override;
  void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override;
  AskAnswer Ask(const std::string& text, const std::string& title) override;
  bool ShowCloseGuard(const std::string& text, const std::string& title) override;
  bool OpenFirmwareDialog(std::string* path) override;
  bool SaveFirmwareDialog(std::string* path) override;
  int ChooseBackup(const std::vector<std::string>& backups) override;
  void CloseWindow() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildComponents();
  void BuildMenus();
  void BuildTimers();
  void BuildKeys();
  QAction* AddMenuItem(QMenu* menu, const char* caption, WindowMenuItem item);
  QLabel* LabelOf(WindowLabel label) const;
  QPushButton* ButtonOf(WindowButton button) const;
  // Runs a modal dialog, handing it to the dialog hook once it is open.
  int RunModal(QDialog& dialog);
  // Presses the default button (Enter) or Close (Esc) when it is enabled.
  void PressDefaultButton();
  // A port name was typed into the port box: the app takes a network port
  // into the list.
  void PortTyped();
  void PressCloseButton();

  std::unique_ptr<UpdaterApp> app_;
  std::string applicationTitle_;
  DialogHook dialogHook_;
  std::function<void()> feedbackHook_;
  std::function<void()> versionCheckHook_;

  QLabel* Image1_ = nullptr;
  QLabel* userText1_ = nullptr;
  QLabel* userText2_ = nullptr;
  QLabel* lblConnect_ = nullptr;
  QLabel* commLabel_ = nullptr;
  PortComboBox* cbCommPort_ = nullptr;
  QLabel* Label1_ = nullptr;
  QLabel* statusText_ = nullptr;
  QProgressBar* statusBar_ = nullptr;
  QLabel* newSN_ = nullptr;
  QLineEdit* newSNstr_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QPushButton* btnStart_ = nullptr;
  // The button Enter presses; none while neither is the default.
  std::optional<WindowButton> defaultButton_ = WindowButton::btnStart;

  std::map<WindowMenuItem, QAction*> menuItems_;
  QAction* About1_ = nullptr;
  // Ctrl+Alt+D while the Dump Firmware Image item is hidden (a hidden
  // item's own shortcut does not work).
  QShortcut* dumpShortcut_ = nullptr;
  std::map<WindowTimer, QTimer*> timers_;

  bool busy_ = false;
  // The logic asked the window to close; a close the user asks for goes to
  // the close guard first.
  bool closeAllowed_ = false;
  bool inCloseEvent_ = false;
  bool closed_ = false;
  // The event pump that was installed before this window's.
  EventPumpHook previousPump_;
};
