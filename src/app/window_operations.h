// What the updater's logic needs of its main window. The Qt window and the
// recording window of the tests implement it, so one piece of logic drives
// both; orvabsl-cli has no window and calls the update run directly.
#pragma once

#include <string>
#include <vector>

#include "user_boxes.h"

// The window's texts the logic writes.
enum class WindowLabel { userText1, userText2, commLabel, lblConnect, statusText, newSNstr };

// Components the logic shows or hides.
enum class WindowControl { statusText, newSN, newSNstr };

enum class WindowButton { btnStart, btnClose };

enum class WindowMenuItem {
  OpenFirmwareFile1,
  UpdateFirmware1,
  DumpFirmwareImage1,
  PromptforSerialNumber1,
  DontEraseData1,
  ForceFindAllCommPorts1,
  VerboseErrorFile1,
  SendFeedbacktoOrvalis1,
  CheckforUpdates1,
  RestoreSettingsfromBackup1,
};

// Each fires its handler once after its interval when enabled (the handler
// disables its timer first).
enum class WindowTimer { timerStart, timerEraseWarn, tWebCheck, timerConstructorErrors };


class WindowOperations {
 public:
  virtual ~WindowOperations() = default;

  // ---- Texts
  virtual void SetCaption(const std::string& text) = 0;
  virtual std::string Caption() const = 0;
  virtual void SetApplicationTitle(const std::string& text) = 0;
  virtual void SetAboutCaption(const std::string& text) = 0;
  virtual void SetLabel(WindowLabel label, const std::string& text) = 0;
  // The text typed into newSNstr.
  virtual std::string NewSerialNumberText() const = 0;
  virtual void ShowControl(WindowControl control, bool visible) = 0;
  virtual void FocusNewSerialNumber() = 0;

  // ---- Port list
  virtual void PortListClear() = 0;
  virtual void PortListAdd(const std::string& text) = 0;
  virtual int PortListSelected() const = 0;  // -1: nothing selected
  virtual void PortListSelect(int index) = 0;
  virtual int PortListCount() const = 0;
  virtual void PortListEnable(bool enabled) = 0;

  // ---- Buttons and menu items
  virtual void EnableButton(WindowButton button, bool enabled) = 0;
  virtual void SetDefaultButton(WindowButton button, bool isDefault) = 0;
  virtual void EnableMenuItem(WindowMenuItem item, bool enabled) = 0;
  virtual void ShowMenuItem(WindowMenuItem item, bool visible) = 0;
  virtual void CheckMenuItem(WindowMenuItem item, bool checked) = 0;
  virtual bool MenuItemChecked(WindowMenuItem item) const = 0;

  // ---- Progress bar (0 to 100)
  virtual void SetProgress(int position) = 0;

  // ---- Timers, cursor, repaint
  virtual void EnableTimer(WindowTimer timer, bool enabled) = 0;
  virtual void BusyCursor(bool on) = 0;
  // Repaints the window and processes the window events that are waiting.
  virtual void RepaintAndProcess() = 0;
  virtual void Beep(MessageKind kind) = 0;

  // ---- Boxes and dialogs
  // A modal box with the kind's icon and beep and one OK button; returns
  // when the user closed it.
  virtual void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) = 0;
  // A modal box with OK and Cancel and the warning icon.
  virtual AskAnswer Ask(const std::string& text, const std::string& title) = 0;
  // The close guard's box: the warning icon and one OK button. False when it
  // could not be shown.
  virtual bool ShowCloseGuard(const std::string& text, const std::string& title) = 0;
  // The open and save dialogs of the firmware file commands. False when the
  // user cancelled; otherwise *path is the chosen file.
  virtual bool OpenFirmwareDialog(std::string* path) = 0;
  virtual bool SaveFirmwareDialog(std::string* path) = 0;
  // The list of settings backups to restore one from (each line names the
  // file, the instrument, its serial number and the time): the index of the
  // chosen one, or -1 when the user cancelled.
  virtual int ChooseBackup(const std::vector<std::string>& backups) = 0;
  // Closes the window, which ends the program.
  virtual void CloseWindow() = 0;
};
