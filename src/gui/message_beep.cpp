/*
 * Tries PlayMessageSound first; a false result brings Qt's beep instead.
 */
#include "message_beep.h"

#include <QApplication>

void BeepMessage(MessageSound sound) {
  if (!PlayMessageSound(sound)) QApplication::beep();
}
