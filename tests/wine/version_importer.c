/* A program that imports version.dll the ordinary way: the DLL is loaded
 * as the program starts, from the program's folder first. It shows that a
 * stand-in planted there is taken when nothing prevents it. */
#include <windows.h>

int main(void) {
  DWORD handle = 0;
  GetFileVersionInfoSizeW(L"kernel32.dll", &handle);
  return 0;
}
