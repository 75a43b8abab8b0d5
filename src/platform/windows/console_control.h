// What the console's control events (Ctrl-C, Ctrl-Break, closing the
// console) do to a program that counts presses or has set the console's code
// page (console.h).
#pragma once

#include <windows.h>

// The handler the console calls: TRUE when the event was taken (a counted
// press), FALSE when it goes on to the system's handler, which ends the
// program; the console's code page is put back before that.
BOOL WINAPI OnConsoleControl(DWORD event);
