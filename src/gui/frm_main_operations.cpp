// The window operations the updater's logic drives the main window with:
// texts, the port list, buttons and menu items, the progress bar, timers,
// the busy cursor, and the modal boxes and file dialogs.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "frm_main.h"
#include "message_beep.h"
#include "message_box_width.h"
#include "port_combo_box.h"

namespace {

// Reads the bytes as UTF-8, so texts from the logic must be in that encoding; toStdString gives
// UTF-8 back.
QString qt(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon iconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kWarning: return QMessageBox::Warning;
    case MessageKind::kError: return QMessageBox::Critical;
    case MessageKind::kInformation: return QMessageBox::Information;
    case MessageKind::kQuestion: return QMessageBox::Question;
    case MessageKind::kNone: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void TfrmMain::SetCaption(const std::string& text) { setWindowTitle(qt(text)); }

std::string TfrmMain::Caption() const { return windowTitle().toStdString(); }

void TfrmMain::SetAboutCaption(const std::string& text) { About1_->setText(qt(text)); }

// Gives null for newSNstr, which is a line edit and not a label. SetLabel handles that value
// before it calls here, and a new caller must do the same.
QLabel* TfrmMain::LabelOf(WindowLabel label) const {
  switch (label) {
    case WindowLabel::userText1: return userText1_;
    case WindowLabel::userText2: return userText2_;
    case WindowLabel::commLabel: return commLabel_;
    case WindowLabel::lblConnect: return lblConnect_;
    case WindowLabel::statusText: return statusText_;
    case WindowLabel::newSNstr: break;
  }
  return nullptr;
}

void TfrmMain::SetLabel(WindowLabel label, const std::string& text) {
  if (label == WindowLabel::newSNstr) {
    newSNstr_->setText(qt(text));
  } else {
    LabelOf(label)->setText(qt(text));
  }
}

std::string TfrmMain::NewSerialNumberText() const { return newSNstr_->text().toStdString(); }

void TfrmMain::ShowControl(WindowControl control, bool visible) {
  switch (control) {
    case WindowControl::statusText: statusText_->setVisible(visible); break;
    case WindowControl::newSN: newSN_->setVisible(visible); break;
    case WindowControl::newSNstr: newSNstr_->setVisible(visible); break;
  }
}

void TfrmMain::FocusNewSerialNumber() { newSNstr_->setFocus(Qt::OtherFocusReason); }

// Also empties the edit field, so a name typed but not yet taken over is lost.
void TfrmMain::PortListClear() { cbCommPort_->clear(); }

// Adding to an empty box makes Qt select the new entry, so index 0 can be current without a call
// to PortListSelect.
void TfrmMain::PortListAdd(const std::string& text) { cbCommPort_->addItem(qt(text)); }

// Gives -1 when nothing is selected, as after PortListClear.
int TfrmMain::PortListSelected() const { return cbCommPort_->currentIndex(); }

void TfrmMain::PortListSelect(int index) { cbCommPort_->setCurrentIndex(index); }

int TfrmMain::PortListCount() const { return cbCommPort_->count(); }

void TfrmMain::PortListEnable(bool enabled) { cbCommPort_->setEnabled(enabled); }

// Any value other than btnStart gives the Close button.
QPushButton* TfrmMain::ButtonOf(WindowButton button) const {
  return button == WindowButton::btnStart ? btnStart_ : btnClose_;
}

void TfrmMain::EnableButton(WindowButton button, bool enabled) { ButtonOf(button)->setEnabled(enabled); }

// Keeps defaultButton_ in step with the buttons. The calls may come in either order: if Close is
// made the default first and Start is then cleared, the stored value is already btnClose and
// stays.
void TfrmMain::SetDefaultButton(WindowButton button, bool isDefault) {
  ButtonOf(button)->setDefault(isDefault);
  if (isDefault) {
    defaultButton_ = button;
  } else if (defaultButton_ == button) {
    defaultButton_.reset();
  }
}

// As in the other menu operations, at() throws std::out_of_range for an item that AddMenuItem has
// not recorded.
void TfrmMain::EnableMenuItem(WindowMenuItem item, bool enabled) { menuItems_.at(item)->setEnabled(enabled); }

void TfrmMain::ShowMenuItem(WindowMenuItem item, bool visible) {
  menuItems_.at(item)->setVisible(visible);
  // The item's own shortcut works while it is shown.
  if (item == WindowMenuItem::DumpFirmwareImage1) dumpShortcut_->setEnabled(!visible);
}

// setChecked does not emit triggered, so the logic can set a mark without its click handler
// running.
void TfrmMain::CheckMenuItem(WindowMenuItem item, bool checked) { menuItems_.at(item)->setChecked(checked); }

bool TfrmMain::MenuItemChecked(WindowMenuItem item) const { return menuItems_.at(item)->isChecked(); }

// The bar runs from 0 to 100, and Qt ignores a position outside that range: 101 leaves the bar as
// it was.
void TfrmMain::SetProgress(int position) { statusBar_->setValue(position); }


void TfrmMain::EnableTimer(WindowTimer timer, bool enabled) {
  QTimer* qtimer = timers_.at(timer);
  if (enabled) {
    // Starting a timer that is already running begins its interval anew, which puts the firing
    // off.
    qtimer->start();
  } else {
    qtimer->stop();
  }
}

void TfrmMain::BusyCursor(bool on) {
  // Qt keeps override cursors on a stack. Without this check two calls with true would need two
  // with false, and the wait cursor would stay after the first.
  if (on == busy_) return;
  busy_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TfrmMain::RepaintAndProcess() {
  repaint();
  // This also delivers clicks, keys and timers, so handlers, and through them the logic, can run
  // before this call returns.
  QApplication::processEvents();
}

void TfrmMain::Beep(MessageKind kind) { BeepMessage(SoundOf(kind)); }

// The zero timer fires only inside the event loop that exec() starts, so the hook finds the dialog
// open. The hook is copied, so it may be replaced meanwhile, and a pending call is dropped if the
// dialog is destroyed first.
int TfrmMain::RunModal(QDialog& dialog) {
  if (dialogHook_) {
    DialogHook hook = dialogHook_;
    QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
  }
  return dialog.exec();
}

void TfrmMain::ShowMessage(const std::string& text, const std::string& title, MessageKind kind) {
  QMessageBox box(iconOf(kind), qt(title), qt(text), QMessageBox::Ok, this);
  box.setDefaultButton(QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  FitMessageBoxToText(box);
  // The sound must come before RunModal, which returns only when the box is closed.
  Beep(kind);
  RunModal(box);
}

AskAnswer TfrmMain::Ask(const std::string& text, const std::string& title) {
  QMessageBox box(QMessageBox::Warning, qt(title), qt(text), QMessageBox::Ok | QMessageBox::Cancel, this);
  FitMessageBoxToText(box);
  // Esc and the title bar's close count as the Cancel button, so only a press of OK gives kOk.
  return RunModal(box) == QMessageBox::Ok ? AskAnswer::kOk : AskAnswer::kCancel;
}

bool TfrmMain::ShowCloseGuard(const std::string& text, const std::string& title) {
  QMessageBox box(QMessageBox::Warning, qt(title), qt(text), QMessageBox::Ok, this);
  // Makes Esc and the title bar's close count as OK, so they give true as well. False is left for
  // a box that ends without a button.
  box.setEscapeButton(QMessageBox::Ok);
  FitMessageBoxToText(box);
  return RunModal(box) == QMessageBox::Ok;
}

bool TfrmMain::OpenFirmwareDialog(std::string* path) {
  QFileDialog dialog(this, "Please select a firmware file", QDir::currentPath(),
                     "Firmware File (*.txt);;Any File (*)");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix("txt");
  // With the native dialog off, the dialog consists of Qt widgets that a dialog hook can reach.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setSizeGripEnabled(true);
  // The list is checked too, because front() needs an entry. On false the caller's path is
  // unchanged.
  if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = dialog.selectedFiles().front().toStdString();
  return true;
}

int TfrmMain::ChooseBackup(const std::vector<std::string>& backups) {
  QInputDialog dialog(this);
  dialog.setObjectName("ChooseBackup");
  dialog.setWindowTitle("Restore Settings");
  dialog.setLabelText("Choose the settings backup to write to the instrument on the selected port:");
  QStringList items;
  for (const std::string& backup : backups) items << QString::fromStdString(backup);
  dialog.setComboBoxItems(items);
  dialog.setComboBoxEditable(false);
  dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
  if (RunModal(dialog) != QDialog::Accepted) return -1;
  // The choice is found again by its text, so of two equal names the first index is returned:
  // choosing the third of "a", "b", "a" gives 0. An empty list gives -1, the same as a cancel.
  return static_cast<int>(items.indexOf(dialog.textValue()));
}

bool TfrmMain::SaveFirmwareDialog(std::string* path) {
  QFileDialog dialog(this, "Save Firmware Image");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Added only to a name without an extension: "image" becomes "image.txt", while "image.bin"
  // stays.
  dialog.setDefaultSuffix("txt");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = dialog.selectedFiles().front().toStdString();
  return true;
}
