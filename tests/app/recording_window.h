// A window for the updater's logic that records what the logic does to it
// and answers its questions from a script: the tests' stand-in for the Qt
// window.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "window_operations.h"

struct RecordedBox {
  std::string title;
  std::string text;
  int kind;  // MessageKind, or -1 for Ask, -2 for the close guard
};

class RecordingWindow : public WindowOperations {
 public:
  std::string caption;
  std::map<WindowLabel, std::string> labels;
  std::set<WindowControl> visible;
  std::vector<std::string> portItems;
  int selected = -1;
  bool portListEnabled = true;
  std::map<WindowButton, bool> buttonEnabled{{WindowButton::btnStart, true}, {WindowButton::btnClose, true}};
  WindowButton defaultButton = WindowButton::btnStart;
  std::map<WindowMenuItem, bool> menuEnabled;
  std::set<WindowMenuItem> menuVisible;
  std::set<WindowMenuItem> menuChecked;
  std::set<WindowTimer> timers;
  int progress = 0;
  // Every position the bar took, in order.
  std::vector<int> progressTrail;
  bool busy = false;
  bool closed = false;
  bool focusOnNewSerialNumber = false;
  std::vector<RecordedBox> boxes;
  // Answers for Ask, in order; OK when the script is empty.
  std::deque<AskAnswer> answers;
  // What the close guard answers (false: the box could not be shown).
  bool guardAnswer = true;
  std::string openPath;
  std::string savePath;
  std::vector<std::string> backupList;
  int backupChoice = 0;
  // Runs on every repaint (a test's stand-in for the user acting meanwhile).
  std::function<void()> onRepaint;
  int repaints = 0;

  // The titles of the boxes shown, in order.
  std::vector<std::string> Titles() const;

  void SetCaption(const std::string& text) override { caption = text; }
  std::string Caption() const override { return caption; }
  void SetApplicationTitle(const std::string& text) override { applicationTitle = text; }
  void SetAboutCaption(const std::string& text) override { aboutCaption = text; }
  void SetLabel(WindowLabel label, const std::string& text) override { labels[label] = text; }
  std::string NewSerialNumberText() const override;
  void ShowControl(WindowControl control, bool show) override;
  void FocusNewSerialNumber() override { focusOnNewSerialNumber = true; }
  void PortListClear() override { portItems.clear(); selected = -1; }
  void PortListAdd(const std::string& text) override { portItems.push_back(text); }
  int PortListSelected() const override { return selected; }
  void PortListSelect(int index) override { selected = index; }
  int PortListCount() const override { return static_cast<int>(portItems.size()); }
  void PortListEnable(bool enabled) override { portListEnabled = enabled; }
  void EnableButton(WindowButton button, bool enabled) override { buttonEnabled[button] = enabled; }
  void SetDefaultButton(WindowButton button, bool isDefault) override;
  void EnableMenuItem(WindowMenuItem item, bool enabled) override { menuEnabled[item] = enabled; }
  void ShowMenuItem(WindowMenuItem item, bool show) override;
  void CheckMenuItem(WindowMenuItem item, bool checked) override;
  bool MenuItemChecked(WindowMenuItem item) const override { return menuChecked.count(item) != 0; }
  void SetProgress(int position) override;
  void EnableTimer(WindowTimer timer, bool enabled) override;
  void BusyCursor(bool on) override { busy = on; }
  void RepaintAndProcess() override;
  void Beep(MessageKind kind) override { beeps.push_back(static_cast<int>(kind)); }
  void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override;
  AskAnswer Ask(const std::string& text, const std::string& title) override;
  bool ShowCloseGuard(const std::string& text, const std::string& title) override;
  bool OpenFirmwareDialog(std::string* path) override;
  bool SaveFirmwareDialog(std::string* path) override;
  // Picks `backupChoice` (-1: cancels) and keeps the list shown.
  int ChooseBackup(const std::vector<std::string>& backups) override {
    backupList = backups;
    return backupChoice;
  }
  void CloseWindow() override { closed = true; }

  std::string applicationTitle;
  std::string aboutCaption;
  std::vector<int> beeps;
};
