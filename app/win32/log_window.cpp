// The log window on the common controls.
#include "app/win32/log_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "app/win32/desktop.h"
#include "form/window_design.h"
#include "form/window_place.h"

namespace velmora::win32 {
namespace {

constexpr char kLogClass[] = "VelmoraLog";
// One timer for the batched lines: at 250 ms the edit control takes the pending lines at most four
// times a second.
constexpr UINT_PTR kFlushTimer = 1;
constexpr UINT kFlushInterval = 250;  // milliseconds

// The edit control's lines end with CR LF.
std::string WithCrLf(const std::string& line) {
  return line + "\r\n";
}

}  // namespace

// Registers the window class only the first time in the process. Creates the window without
// WS_VISIBLE, so it stays hidden until Open. The two controls start at zero size, and Layout
// places them once the handles exist.
LogWindow::LogWindow(const FormLog& log, HWND owner, HFONT font, int dpi)
    : log_(log), owner_(owner), dpi_(dpi) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA window_class{};
  if (!GetClassInfoExA(instance, kLogClass, &window_class)) {
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &LogWindow::WindowProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.hIcon = ProgramIcon(false);
    window_class.hIconSm = ProgramIcon(true);
    window_class.lpszClassName = kLogClass;
    RegisterClassExA(&window_class);
  }
  window_ = CreateWindowExA(WS_EX_CONTROLPARENT, kLogClass, "Registro", WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, Scaled(560, dpi), Scaled(320, dpi), owner,
                            nullptr, instance, nullptr);
  // Messages sent during CreateWindowExA, such as the first WM_SIZE, find no pointer here and go
  // to DefWindowProcA, which is why the constructor ends with its own Layout.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  edit_ = CreateWindowExA(WS_EX_CLIENTEDGE, WC_EDITA, "",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL |
                              ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY,
                          0, 0, 0, 0, window_, reinterpret_cast<HMENU>(kEdtLog), instance, nullptr);
  // A limit of 0 lifts the edit control's default cap, so a long run's log is not cut off.
  SendMessageA(edit_, EM_LIMITTEXT, 0, 0);
  copy_ = CreateWindowExA(0, WC_BUTTONA, "Copia", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0,
                          window_, reinterpret_cast<HMENU>(kBtnCopy), instance, nullptr);
  SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(copy_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  Layout();
}

LogWindow::~LogWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void LogWindow::Open() {
  // Only the first opening places the window. Later openings leave it wherever the user moved it.
  if (!placed_) {
    placed_ = true;
    // Beside the main window, inside the work area of its screen.
    RECT main{};
    GetWindowRect(owner_, &main);
    RECT own{};
    GetWindowRect(window_, &own);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const ScreenRect place = PlaceInside(
        {static_cast<int>(main.right), static_cast<int>(main.top),
         static_cast<int>(own.right - own.left), static_cast<int>(own.bottom - own.top)},
        {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(window_, nullptr, place.left, place.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The text below is rebuilt from the whole log, so lines still pending would be added twice if
  // they were kept.
  pending_.clear();
  KillTimer(window_, kFlushTimer);
  std::string text;
  for (const std::string& line : log_.Lines()) text += WithCrLf(line);
  SetWindowTextA(edit_, text.c_str());
  // Caret at the end, scrolled into view, so the newest line shows.
  SendMessageA(edit_, EM_SETSEL, text.size(), text.size());
  SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

void LogWindow::Append(const std::string& line) {
  // Lines that arrive while hidden are not kept here; the next Open refills the window from the
  // log.
  if (!IsWindowVisible(window_)) return;
  // Only the first pending line starts the timer; later ones ride on the same tick.
  if (pending_.empty()) SetTimer(window_, kFlushTimer, kFlushInterval, nullptr);
  pending_ += WithCrLf(line);
}

void LogWindow::Flush() {
  // The timer is killed on each call, so each batch flushes once, whether the tick or a caller
  // comes first.
  KillTimer(window_, kFlushTimer);
  if (pending_.empty()) return;
  // An empty selection at the text's end makes EM_REPLACESEL append there; FALSE keeps the
  // insertion out of the undo buffer.
  const auto end = static_cast<WPARAM>(GetWindowTextLengthA(edit_));
  SendMessageA(edit_, EM_SETSEL, end, end);
  SendMessageA(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pending_.c_str()));
  pending_.clear();
}

bool LogWindow::Holds(HWND window) const {
  return window_ != nullptr && window != nullptr && (window == window_ || IsChild(window_, window));
}

bool LogWindow::PreTranslate(MSG& message) {
  if (!Holds(message.hwnd)) return false;
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
    SendMessageA(window_, WM_CLOSE, 0, 0);
    return true;
  }
  // The dialog keyboard moves Tab between the edit control and "Copia", the two WS_TABSTOP
  // children.
  return IsDialogMessageA(window_, &message);
}

void LogWindow::Layout() {
  RECT client{};
  GetClientRect(window_, &client);
  // At 96 DPI with a 544 x 281 client area, the edit control is 544 x 244 and the button sits at
  // 463, 250. std::max keeps the height at zero or more in a tiny window.
  const int gap = Scaled(6, dpi_);
  const int button_width = Scaled(75, dpi_);
  const int button_height = Scaled(25, dpi_);
  MoveWindow(edit_, 0, 0, client.right, std::max(0L, client.bottom - button_height - 2 * gap),
             TRUE);
  MoveWindow(copy_, client.right - button_width - gap, client.bottom - button_height - gap,
             button_width, button_height, TRUE);
}

void LogWindow::CopyToClipboard() const {
  const std::string text = log_.Text();
  std::string crlf;
  for (const char character : text) {
    // The log's LF line ends become CR LF for CF_TEXT.
    if (character == '\n') crlf += '\r';
    crlf += character;
  }
  if (!OpenClipboard(window_)) return;
  EmptyClipboard();
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, crlf.size() + 1); memory != nullptr) {
    std::memcpy(GlobalLock(memory), crlf.c_str(), crlf.size() + 1);
    GlobalUnlock(memory);
    // On success the clipboard owns the memory; only on failure is it freed here.
    if (SetClipboardData(CF_TEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

LRESULT CALLBACK LogWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // self is null until the constructor stores this, so early messages take the default path.
  auto* self = reinterpret_cast<LogWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case WM_SIZE:
        self->Layout();
        return 0;
      case WM_TIMER:
        if (wparam == kFlushTimer) self->Flush();
        return 0;
      case WM_COMMAND:
        if (LOWORD(wparam) == kBtnCopy && HIWORD(wparam) == BN_CLICKED) self->CopyToClipboard();
        return 0;
      case WM_CLOSE:
        // Closing hides it; the main window destroys it.
        ShowWindow(window, SW_HIDE);
        return 0;
      // The last message the window gets: clearing window_ keeps the destructor from destroying it
      // again and makes Holds answer false.
      case WM_NCDESTROY:
        self->window_ = nullptr;
        break;
      default:
        break;
    }
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace velmora::win32
