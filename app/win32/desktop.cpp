// The error box, the shell's "open" and the file chooser of Windows.
#include "app/win32/desktop.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstring>

namespace velmora::win32 {

std::vector<std::string> ChosenPaths(const char* answer) {
  std::vector<std::string> names;
  for (const char* name = answer; *name != '\0'; name += std::strlen(name) + 1) {
    names.emplace_back(name);
  }
  if (names.size() <= 1) return names;
  std::string folder = names.front();
  if (folder.back() != '\\') folder += '\\';
  std::vector<std::string> paths;
  for (std::size_t index = 1; index < names.size(); ++index) paths.push_back(folder + names[index]);
  return paths;
}

HICON ProgramIcon(bool small) {
  const int size = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  return static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), "IDI_ICON1", IMAGE_ICON, size, size, LR_SHARED));
}

namespace {

// The program's icon on the title bar of a message box, which the box
// itself does not take: set as the box is activated, for the thread's
// next box only.
class BoxIcon {
 public:
  BoxIcon() { hook_ = SetWindowsHookExA(WH_CBT, &BoxIcon::Hook, nullptr, GetCurrentThreadId()); }
  ~BoxIcon() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  }
  BoxIcon(const BoxIcon&) = delete;
  BoxIcon& operator=(const BoxIcon&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
      auto* box = reinterpret_cast<HWND>(wparam);
      SendMessageA(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(true)));
      SendMessageA(box, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(false)));
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  HHOOK hook_ = nullptr;
};

constexpr char kWarningsClass[] = "VelmoraWarnings";

// Puts text on the clipboard for owner.
void CopyText(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1); memory != nullptr) {
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    if (SetClipboardData(CF_TEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

// GWLP_USERDATA holds the warnings one a line, for "Copia".
LRESULT CALLBACK WarningsProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && LOWORD(wparam) == kWarningsCopy) {
    CopyText(window,
             *reinterpret_cast<const std::string*>(GetWindowLongPtrA(window, GWLP_USERDATA)));
    return 0;
  }
  if ((message == WM_COMMAND && LOWORD(wparam) == IDOK) ||
      (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) || message == WM_CLOSE) {
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

void SystemDesktop::ShowError(HWND owner, const std::string& title, const std::string& text) {
  const BoxIcon icon;
  MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

void SystemDesktop::ShowInformation(HWND owner, const std::string& title, const std::string& text) {
  const BoxIcon icon;
  MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}

// A window of its own, modal as a message box is: a message box neither
// scrolls nor keeps a long list inside the screen.
void SystemDesktop::ShowWarnings(HWND owner, const std::string& title,
                                 const std::vector<std::string>& warnings) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA window_class{};
  if (!GetClassInfoExA(instance, kWarningsClass, &window_class)) {
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &WarningsProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.hIcon = ProgramIcon(false);
    window_class.hIconSm = ProgramIcon(true);
    window_class.lpszClassName = kWarningsClass;
    RegisterClassExA(&window_class);
  }
  // Each warning a paragraph, which the field wraps at its width, with an
  // empty line after it so that where one ends shows.
  std::string text;
  std::string lines;
  for (const std::string& warning : warnings) {
    if (!text.empty()) text += "\r\n\r\n";
    text += warning;
    lines += warning + "\r\n";
  }
  RECT over{};
  GetWindowRect(owner, &over);
  HWND box = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kWarningsClass,
                             title.c_str(), WS_CAPTION | WS_SYSMENU | WS_POPUP, over.left + 20,
                             over.top + 40, 460, 240, owner, nullptr, instance, nullptr);
  SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&lines));
  auto* font = reinterpret_cast<HFONT>(SendMessageA(owner, WM_GETFONT, 0, 0));
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HWND icon = CreateWindowExA(0, WC_STATICA, "", WS_CHILD | WS_VISIBLE | SS_ICON, 12, 12, 32, 32,
                              box, nullptr, instance, nullptr);
  SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_WARNING)), 0);
  HWND list = CreateWindowExA(
      WS_EX_CLIENTEDGE, WC_EDITA, text.c_str(),
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
      56, 12, 380, 150, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kWarningsList)), instance,
      nullptr);
  HWND copy = CreateWindowExA(
      0, WC_BUTTONA, "Copia", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 281, 172, 75, 25, box,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kWarningsCopy)), instance, nullptr);
  HWND ok =
      CreateWindowExA(0, WC_BUTTONA, "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                      361, 172, 75, 25, box, reinterpret_cast<HMENU>(IDOK), instance, nullptr);
  for (HWND control : {list, copy, ok})
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOWNORMAL);
  SetFocus(ok);
  MSG message{};
  while (IsWindow(box)) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
      // The program is ending: the box goes, and the loop that ends it
      // still sees the quit.
      DestroyWindow(box);
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (IsDialogMessageA(box, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  EnableWindow(owner, TRUE);
  SetActiveWindow(owner);
}

void SystemDesktop::OpenUrl(const std::string& url) {
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool SystemDesktop::OpenFolder(const std::string& folder) {
  // ShellExecute's answer is above 32 when it has opened what it was given.
  const auto answer = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return answer > 32;
}

std::vector<std::string> SystemDesktop::ChooseFiles(HWND owner) {
  // "File Sorgente", its patterns, and the double NUL that ends the list.
  static constexpr char kFilter[] =
      "File Sorgente\0"
      "*.CLP;*.CLLE;*.PF;*.RPGLE;*.CL;*.LF;*.RPG;"
      "*.CMD;*.PNLGRP;*.REXX;*.SQLRPGLE;*.SQLRPG;*.BND;*.DSPF;*.PRTF;"
      "\0";
  static_assert(sizeof kFilter == sizeof "File Sorgente" + sizeof kSourcePatterns + 1);
  std::vector<char> names(kChoiceNameRoom + 1, '\0');
  first_chosen_.copy(names.data(), std::min(first_chosen_.size(), kChoiceNameRoom - 1));
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = kFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = names.data();
  dialog.nMaxFile = static_cast<DWORD>(kChoiceNameRoom);
  dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
  // Cancel, or names that do not fit the room (FNERR_BUFFERTOOSMALL), add
  // nothing and show nothing.
  if (!GetOpenFileNameA(&dialog)) return {};
  std::vector<std::string> paths = ChosenPaths(names.data());
  if (!paths.empty()) first_chosen_ = paths.front();
  return paths;
}

}  // namespace velmora::win32
