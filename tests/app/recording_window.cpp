/*
 * Keeps what the updater's logic does to its window in plain fields that a test reads afterwards,
 * and answers questions from fields the test fills beforehand. Messages, questions and the close
 * guard go into one shared list, which preserves their order. Shown controls, menu items, checks
 * and running timers are sets, so repeating a call changes nothing.
 */
#include "recording_window.h"

std::vector<std::string> RecordingWindow::Titles() const {
  std::vector<std::string> titles;
  for (const RecordedBox& box : boxes) titles.push_back(box.title);
  return titles;
}

std::string RecordingWindow::NewSerialNumberText() const {
  // Reads the same entry that SetLabel fills, so a test enters a number by setting that label.
  auto found = labels.find(WindowLabel::newSNstr);
  return found == labels.end() ? std::string() : found->second;
}

void RecordingWindow::ShowControl(WindowControl control, bool show) {
  if (show) {
    visible.insert(control);
  } else {
    visible.erase(control);
  }
}

void RecordingWindow::SetDefaultButton(WindowButton button, bool isDefault) {
  if (isDefault) {
    defaultButton = button;
  } else if (defaultButton == button) {
    // Taking the default from the button that holds it hands it to the other one. Doing so to a
    // button that is not the default changes nothing.
    defaultButton = button == WindowButton::btnStart ? WindowButton::btnClose : WindowButton::btnStart;
  }
}

void RecordingWindow::ShowMenuItem(WindowMenuItem item, bool show) {
  if (show) {
    menuVisible.insert(item);
  } else {
    menuVisible.erase(item);
  }
}

void RecordingWindow::CheckMenuItem(WindowMenuItem item, bool checked) {
  if (checked) {
    menuChecked.insert(item);
  } else {
    menuChecked.erase(item);
  }
}

void RecordingWindow::SetProgress(int position) {
  progress = position;
  // Only repeats in a row are dropped: 0, 10, 10, 0 is kept as 0, 10, 0.
  if (progressTrail.empty() || progressTrail.back() != position) progressTrail.push_back(position);
}

void RecordingWindow::EnableTimer(WindowTimer timer, bool enabled) {
  if (enabled) {
    timers.insert(timer);
  } else {
    timers.erase(timer);
  }
}

void RecordingWindow::RepaintAndProcess() {
  ++repaints;
  // Calling an empty std::function throws, hence the test.
  if (onRepaint) onRepaint();
}

void RecordingWindow::ShowMessage(const std::string& text, const std::string& title, MessageKind kind) {
  boxes.push_back({title, text, static_cast<int>(kind)});
}

AskAnswer RecordingWindow::Ask(const std::string& text, const std::string& title) {
  // Recorded before an answer is taken, so the question is listed even when the script is empty.
  boxes.push_back({title, text, -1});
  if (answers.empty()) return AskAnswer::kOk;
  AskAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

bool RecordingWindow::ShowCloseGuard(const std::string& text, const std::string& title) {
  boxes.push_back({title, text, -2});
  return guardAnswer;
}

bool RecordingWindow::OpenFirmwareDialog(std::string* path) {
  // An empty openPath plays a cancelled dialog and leaves the caller's path untouched.
  if (openPath.empty()) return false;
  *path = openPath;
  return true;
}

bool RecordingWindow::SaveFirmwareDialog(std::string* path) {
  if (savePath.empty()) return false;
  *path = savePath;
  return true;
}
