// velmora.exe: the common controls, Form1 as the main window, and the
// message loop until the window closes. The work folder is the executable's.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "app/win32/desktop.h"
#include "app/win32/main_window.h"
#include "text/local_file.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  velmora::win32::SystemDesktop desktop;
  velmora::win32::MainWindow form(velmora::ExecutableFolder(), desktop, [] { PostQuitMessage(0); });
  ShowWindow(form.Handle(), show);
  return velmora::win32::RunMessageLoop(form);
}
