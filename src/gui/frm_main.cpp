// The main window's components, menus, timers and keys, its first showing
// and its close.
#include "frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include "device_settings_record.h"
#include "gui_event_pump.h"
#include "port_combo_box.h"
#include "timing.h"

namespace {

// The client area below the menu bar.
constexpr int kClientWidth = 313;
constexpr int kClientHeight = 262;
constexpr int kFontPoints = 8;
constexpr int kImageSize = 48;

struct TimerRow {
  WindowTimer timer;
  const char* name;
  int intervalMs;
};

// One row for each QTimer that BuildTimers creates. EnableTimer finds its timer with at(), which
// throws for a value that has no row here, so a new WindowTimer value needs a row as well.
constexpr TimerRow kTimers[] = {
    {WindowTimer::timerStart, "timerStart", 100},
    {WindowTimer::timerEraseWarn, "timerEraseWarn", 500},
    {WindowTimer::tWebCheck, "tWebCheck", 500},
    {WindowTimer::timerConstructorErrors, "timerConstructorErrors", 100},
};

// The label belongs to its parent widget, which deletes it. The object name is what findChild and
// style sheets can find it by.
QLabel* makeLabel(QWidget* parent, const char* name, const char* text, QRect geometry, bool bold) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

}  // namespace

TfrmMain::TfrmMain(SettingsStore& settings, AppEnvironment environment, QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  QFont font = this->font();
  font.setPointSize(kFontPoints);
  setFont(font);
  // Fixed single border with the system menu only: no minimise or maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The widgets, menus, timers and keys must exist before UpdaterApp is created, because it
  // receives this window and works on it through the pointers and maps filled here. The connected
  // lambdas read app_ only when they run, so they can be made while it is still null.
  BuildComponents();
  BuildMenus();
  BuildTimers();
  BuildKeys();
  // The menu bar takes its height from the window, so it is added to the client height. This has
  // to follow BuildMenus, since an empty menu bar would give another size hint.
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  app_ = std::make_unique<UpdaterApp>(*this, settings, std::move(environment));
  // The pump that was installed before is kept, and the destructor puts it back. Windows that
  // overlap in time must therefore go in the reverse order of their creation, or an older window's
  // pump would be restored wrongly.
  previousPump_ = DSSetEventPump(PumpWindowEvents);
}

TfrmMain::~TfrmMain() {
  // The pump is handed back before anything is torn down, so a wait during the teardown no longer
  // uses the one this window installed.
  DSSetEventPump(previousPump_);
  // The port box loses its focus while the widgets go, after this window.
  disconnect(cbCommPort_->lineEdit(), nullptr, this, nullptr);
  // The logic may still reach the window while it goes.
  app_.reset();
}

// Creates the controls at fixed pixel positions inside the client widget, which owns them; the
// members are plain pointers that must not be deleted. The window has a fixed size, so no layout
// is used.
void TfrmMain::BuildComponents() {
  auto* client = new QWidget(this);
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);

  Image1_ = makeLabel(client, "Image1", "", QRect(8, 8, kImageSize, kImageSize), false);
  Image1_->setPixmap(QPixmap(":/gui/instrument.png"));
  userText1_ = makeLabel(client, "userText1", "This utility updates instrument firmware to", QRect(64, 8, 241, 16), false);
  userText2_ = makeLabel(client, "userText2", "Instrument x.yy", QRect(64, 26, 224, 34), true);
  userText2_->setWordWrap(true);
  userText2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblConnect_ = makeLabel(client, "lblConnect", "Connect instrument to computer comm port.", QRect(8, 66, 297, 16), true);
  commLabel_ = makeLabel(client, "commLabel", "Use computer comm port:", QRect(8, 86, 297, 16), false);

  cbCommPort_ = new PortComboBox(client);
  cbCommPort_->setObjectName("cbCommPort");
  cbCommPort_->setGeometry(8, 104, 297, 24);
  QFont bold = cbCommPort_->font();
  bold.setBold(true);
  cbCommPort_->setFont(bold);
  cbCommPort_->setToolTip("Pick your comm port from this list, or type a network port "
                          "(rfc2217://HOST:PORT, socket://HOST:PORT).");
  cbCommPort_->SetDropDownHook([this] { app_->cbCommPortDropDown(); });
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so
  // PortListSelect does not run this handler.
  connect(cbCommPort_, &QComboBox::activated, this, [this] { app_->cbCommPortChange(); });
  // A typed name joins the list only through the app, never by itself.
  cbCommPort_->setEditable(true);
  cbCommPort_->setInsertPolicy(QComboBox::NoInsert);
  // The line edit exists only once the box is editable, so this connection must follow
  // setEditable. The signal comes on Enter and also on loss of focus, even when nothing was typed;
  // PortTyped sorts that out.
  connect(cbCommPort_->lineEdit(), &QLineEdit::editingFinished, this, [this] { PortTyped(); });

  Label1_ = makeLabel(client, "Label1", "Status:", QRect(8, 136, 297, 16), true);
  statusText_ = makeLabel(client, "statusText", "", QRect(8, 152, 297, 30), false);
  statusText_->setWordWrap(true);
  statusText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  statusText_->hide();

  statusBar_ = new QProgressBar(client);
  statusBar_->setObjectName("statusBar");
  statusBar_->setGeometry(8, 184, 297, 16);
  statusBar_->setRange(0, 100);
  statusBar_->setValue(0);
  statusBar_->setTextVisible(false);

  newSN_ = makeLabel(client, "newSN", "New Serial Number", QRect(8, 208, 120, 20), false);
  newSN_->hide();
  newSNstr_ = new QLineEdit(client);
  newSNstr_->setObjectName("newSNstr");
  newSNstr_->setGeometry(130, 206, 110, 22);
  // The limit holds for typing and also cuts a longer text that SetLabel puts in.
  newSNstr_->setMaxLength(static_cast<int>(kSerialNumberMaxLength));
  newSNstr_->hide();

  btnClose_ = new QPushButton("Close", client);
  btnClose_->setObjectName("btnClose");
  btnClose_->setGeometry(144, 232, 75, 25);
  connect(btnClose_, &QPushButton::clicked, this, [this] { app_->btnCloseClick(); });
  btnStart_ = new QPushButton("Start", client);
  btnStart_->setObjectName("btnStart");
  btnStart_->setGeometry(230, 232, 75, 25);
  // Must agree with the initial value of defaultButton_, which is what the Enter shortcuts go by.
  btnStart_->setDefault(true);
  connect(btnStart_, &QPushButton::clicked, this, [this] { app_->btnStartClick(); });
}

// Adds an item and records it in menuItems_, where the window operations look it up. Items made
// with plain addAction, such as Exit, cannot be enabled, hidden or checked through a
// WindowMenuItem.
QAction* TfrmMain::AddMenuItem(QMenu* menu, const char* caption, WindowMenuItem item) {
  QAction* action = menu->addAction(QString::fromUtf8(caption));
  menuItems_[item] = action;
  return action;
}

void TfrmMain::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  QAction* open = AddMenuItem(file, "&Open Firmware File...", WindowMenuItem::OpenFirmwareFile1);
  open->setObjectName("OpenFirmwareFile1");
  open->setShortcut(QKeySequence("Ctrl+O"));
  open->setEnabled(false);
  connect(open, &QAction::triggered, this, [this] { app_->OpenFirmwareFile1Click(); });
  QAction* update = AddMenuItem(file, "&Update Firmware", WindowMenuItem::UpdateFirmware1);
  update->setObjectName("UpdateFirmware1");
  update->setShortcut(QKeySequence("Ctrl+F"));
  connect(update, &QAction::triggered, this, [this] { app_->UpdateFirmware1Click(); });
  QAction* dump = AddMenuItem(file, "&Dump Firmware Image...", WindowMenuItem::DumpFirmwareImage1);
  dump->setObjectName("DumpFirmwareImage1");
  dump->setShortcut(QKeySequence("Ctrl+Alt+D"));
  dump->setVisible(false);
  connect(dump, &QAction::triggered, this, [this] { app_->DumpFirmwareImage1Click(); });
  // Covers the time while the item is hidden. ShowMenuItem switches it off when the item appears,
  // because two active shortcuts with the same keys are ambiguous to Qt and neither would act.
  dumpShortcut_ = new QShortcut(QKeySequence("Ctrl+Alt+D"), this);
  connect(dumpShortcut_, &QShortcut::activated, this, [this] { app_->DumpFirmwareImage1Click(); });
  QAction* restore =
      AddMenuItem(file, "&Restore Settings from Backup...", WindowMenuItem::RestoreSettingsfromBackup1);
  restore->setObjectName("RestoreSettingsfromBackup1");
  connect(restore, &QAction::triggered, this, [this] { app_->RestoreSettingsfromBackup1Click(); });
  file->addSeparator();
  QAction* exit = file->addAction("&Exit");
  exit->setObjectName("Exit1");
  exit->setShortcut(QKeySequence("Ctrl+Q"));
  // Exit asks the close guard and does not call close() itself; the window closes when the logic
  // answers with CloseWindow.
  connect(exit, &QAction::triggered, this, [this] { app_->ConfirmClose(); });

  // The check marks belong to the logic: a click puts the mark back and lets
  // the handler toggle it.
  const auto checkable = [this](QAction* action, void (UpdaterApp::*handler)()) {
    action->setCheckable(true);
    // Qt has already flipped the mark when triggered arrives. For an unchecked item, checked is
    // true here, the mark goes back to false, and the handler sees the state from before the
    // click. setChecked does not emit triggered, so this cannot call itself.
    connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
      action->setChecked(!checked);
      ((*app_).*handler)();
    });
  };
  QMenu* settings = menuBar()->addMenu("&Settings");
  QAction* verbose = AddMenuItem(settings, "&Verbose Error File", WindowMenuItem::VerboseErrorFile1);
  verbose->setObjectName("VerboseErrorFile1");
  verbose->setCheckable(true);
  verbose->setChecked(true);
  // Shown ticked and greyed, with no handler connected, so a click cannot change it.
  verbose->setEnabled(false);
  QAction* findAll = AddMenuItem(settings, "Force Find All &Comm Ports", WindowMenuItem::ForceFindAllCommPorts1);
  findAll->setObjectName("ForceFindAllCommPorts1");
  checkable(findAll, &UpdaterApp::ForceFindAllCommPorts1Click);
  QAction* dontErase = AddMenuItem(settings, "&Don't Erase Data", WindowMenuItem::DontEraseData1);
  dontErase->setObjectName("DontEraseData1");
  dontErase->setVisible(false);
  checkable(dontErase, &UpdaterApp::DontEraseData1Click);
  QAction* replaceSn = AddMenuItem(settings, "&Replace Serial Number", WindowMenuItem::PromptforSerialNumber1);
  replaceSn->setObjectName("PromptforSerialNumber1");
  replaceSn->setVisible(false);
  checkable(replaceSn, &UpdaterApp::PromptforSerialNumber1Click);

  QMenu* help = menuBar()->addMenu("&Help");
  QAction* helpItem = help->addAction("&Help");
  helpItem->setObjectName("Help2");
  helpItem->setShortcut(QKeySequence(Qt::Key_F1));
  connect(helpItem, &QAction::triggered, this, [this] { app_->Help2Click(); });
  QAction* feedback = AddMenuItem(help, "Send Feedback to Orvalis...", WindowMenuItem::SendFeedbacktoOrvalis1);
  feedback->setObjectName("SendFeedbacktoOrvalis1");
  connect(feedback, &QAction::triggered, this, [this] {
    // The hook is looked up at the click, so it may be set or replaced at any time after
    // construction.
    if (feedbackHook_) feedbackHook_();
  });
  QAction* newer = AddMenuItem(help, "Check for Newer Firmware Version", WindowMenuItem::CheckforUpdates1);
  newer->setObjectName("CheckforUpdates1");
  connect(newer, &QAction::triggered, this, [this] {
    if (versionCheckHook_) versionCheckHook_();
  });
  help->addSeparator();
  About1_ = help->addAction("&About...");
  About1_->setObjectName("About1");
  connect(About1_, &QAction::triggered, this, [this] { app_->About1Click(); });
}

void TfrmMain::FollowFeedbackItem(QWidget* feedbackWindow) {
  QAction* item = menuItems_.at(WindowMenuItem::SendFeedbacktoOrvalis1);
  // The current state is copied first because enabledChanged reports only later changes. As
  // receiver, the feedback window ends the connection when it is destroyed.
  feedbackWindow->setEnabled(item->isEnabled());
  connect(item, &QAction::enabledChanged, feedbackWindow, &QWidget::setEnabled);
}

// Creates the timers without starting them; EnableTimer does that. Each fires once per start, so a
// repeated action has to enable its timer again.
void TfrmMain::BuildTimers() {
  for (const TimerRow& row : kTimers) {
    auto* timer = new QTimer(this);
    timer->setObjectName(row.name);
    timer->setSingleShot(true);
    timer->setInterval(row.intervalMs);
    const WindowTimer which = row.timer;
    connect(timer, &QTimer::timeout, this, [this, which] { app_->OnTimer(which); });
    timers_[row.timer] = timer;
  }
}

void TfrmMain::BuildKeys() {
  // Buttons of a plain window do not take Enter and Esc by themselves.
  // Where a port name is being typed Enter ends it instead.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
      // Focus alone is not enough: while the text is unchanged, Enter still presses the default
      // button.
      if (cbCommPort_->lineEdit()->hasFocus() && cbCommPort_->lineEdit()->isModified()) {
        PortTyped();
      } else {
        PressDefaultButton();
      }
    });
  }
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          [this] { PressCloseButton(); });
}

void TfrmMain::PortTyped() {
  // Only what the user typed; the box's own text changes with the selection.
  QLineEdit* edit = cbCommPort_->lineEdit();
  if (!edit->isModified()) return;
  // The mark is cleared before the app is called. Enter followed by a loss of focus, or a box the
  // app opens, can end the editing again, and the same name would otherwise be passed on twice.
  edit->setModified(false);
  app_->cbCommPortTyped(edit->text().toStdString());
}

void TfrmMain::PressDefaultButton() {
  // With no default button set, Enter does nothing.
  if (!defaultButton_) return;
  QPushButton* button = ButtonOf(*defaultButton_);
  if (button->isEnabled()) button->click();
}

void TfrmMain::PressCloseButton() {
  if (btnClose_->isEnabled()) btnClose_->click();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A spontaneous event comes from the window system, for example when a minimised window is
  // restored. Centring and FormShow are left to shows made by the program, and run again if it
  // hides and shows the window.
  if (event->spontaneous()) return;
  if (QScreen* screen = this->screen()) {
    // The frame includes the title bar and borders, so the whole window is centred in the part of
    // the screen left free by task bars.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  app_->FormShow();
}

// There are two ways in. A close by the user finds closeAllowed_ false and asks ConfirmClose; if
// the logic agrees, it calls CloseWindow, which sets the flag, and this same event is accepted. A
// close started by the logic calls CloseWindow first, which sets the flag and then calls close(),
// so the guard is not asked here. In both cases FormClose runs before the event is accepted.
void TfrmMain::closeEvent(QCloseEvent* event) {
  // A further close event after the window has closed is accepted at once, so FormClose does not
  // run twice.
  if (closed_) {
    event->accept();
    return;
  }
  if (!closeAllowed_) {
    // The title bar's close, Alt+F4 and the system menu: the close guard
    // decides, and asks for the close itself when it may go ahead.
    inCloseEvent_ = true;
    app_->ConfirmClose();
    inCloseEvent_ = false;
  }
  if (!closeAllowed_) {
    event->ignore();
    return;
  }
  // Set before FormClose, so that a close event arriving while it runs takes the early return
  // above.
  closed_ = true;
  app_->FormClose();
  event->accept();
}

// Gives the permission that closeEvent checks, and starts the close unless one is already being
// handled. Calling close() from inside closeEvent would enter the handler a second time.
void TfrmMain::CloseWindow() {
  closeAllowed_ = true;
  // Inside closeEvent the event itself is accepted.
  if (!inCloseEvent_) close();
}
