// velmora.exe: the common controls, Form1 as the main window, and the
// message loop until the window closes. The work folder is the executable's,
// or the one VELMORA_WORK_DIR names.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdlib>

#include "app/win32/desktop.h"
#include "app/win32/main_window.h"
#include "form/window_design.h"
#include "text/local_file.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS |
                                                     ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  velmora::win32::SystemDesktop desktop;
  velmora::win32::MainWindow form(
      velmora::WorkFolderOf(std::getenv("VELMORA_WORK_DIR"), velmora::ExecutableFolder()), desktop,
      [] { PostQuitMessage(0); });
  ShowWindow(form.Handle(), show);
  return velmora::win32::RunMessageLoop(form);
}
