// The port list: a drop-down list that tells its owner before it opens, so
// that the list can be filled afresh with the ports present at that moment,
// and that keeps Enter and Esc for itself while it is open.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <functional>

class PortComboBox : public QComboBox {
 public:
  explicit PortComboBox(QWidget* parent) : QComboBox(parent) { view()->installEventFilter(this); }
  void SetDropDownHook(std::function<void()> hook) { dropDownHook_ = std::move(hook); }

  void showPopup() override {
    if (dropDownHook_) dropDownHook_();
    QComboBox::showPopup();
  }

 protected:
  // While the list is dropped down, Enter picks its item and Esc closes it,
  // as in any list: the list claims both keys before the window's own
  // shortcuts for them are asked.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view() && event->type() == QEvent::ShortcutOverride && view()->isVisible()) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) event->accept();
    }
    return QComboBox::eventFilter(watched, event);
  }

 private:
  std::function<void()> dropDownHook_;
};
