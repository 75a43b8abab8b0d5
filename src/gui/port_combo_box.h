// The port list: a drop-down list that tells its owner before it opens, so
// that the list can be filled afresh with the ports present at that moment.
#pragma once

#include <QComboBox>
#include <functional>

class PortComboBox : public QComboBox {
 public:
  explicit PortComboBox(QWidget* parent) : QComboBox(parent) {}
  void SetDropDownHook(std::function<void()> hook) { dropDownHook_ = std::move(hook); }

  void showPopup() override {
    if (dropDownHook_) dropDownHook_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> dropDownHook_;
};
