// The width of the windows' message boxes: wide enough that each line of a
// text stays one line, as far as the screen allows.
#pragma once

class QMessageBox;

// Widens the box's text to its longest line (at most three quarters of the
// screen), so that a long line is not wrapped with a single word left over.
void FitMessageBoxToText(QMessageBox& box);
