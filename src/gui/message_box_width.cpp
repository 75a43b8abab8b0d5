/*
 * Measures the text line by line in the label's own font and sets a minimum width only.
 */
#include "message_box_width.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

void FitMessageBoxToText(QMessageBox& box) {
  // The box's own label for its text.
  auto* label = box.findChild<QLabel*>("qt_msgbox_label");
  // A box without that label keeps its width.
  if (!label) return;
  const QFontMetrics metrics(label->font());
  int widest = 0;
  for (const QString& line : box.text().split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  // An area 1920 pixels wide allows 1440; with no screen, the text alone decides.
  const int most = screen ? screen->availableGeometry().width() * 3 / 4 : widest;
  // The label's frame and the advance's rounding.
  label->setMinimumWidth(std::min(widest + 2 * label->margin() + 2, most));
}
