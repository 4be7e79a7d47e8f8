// Form1 on the Windows common controls: creating and placing the controls,
// the window's messages, the keyboard, and the handlers.
#include "app/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "app/status_text.h"
#include "app/win32/layout.h"
#include "operations/data_transfer.h"
#include "operations/get_files.h"
#include "operations/put_files.h"
#include "text/text_rules.h"

namespace velmora::win32 {
namespace {

constexpr char kWindowClass[] = "VelmoraForm";
constexpr char kPageClass[] = "VelmoraPage";
constexpr char kFontFace[] = "MS Sans Serif";

// The settings keys' fields, in the order of kSettingsKeys.
constexpr std::array<std::string_view, kSettingsKeys.size()> kSettingsFields = {
    "edtSistema", "edtUtente", "EdtLib", "EdtFile", "edtLibDest", "EdtFileDest"};

int WindowDpi(HWND window) {
  // GetDpiForWindow exists from Windows 10 1607 on; before it the system DPI
  // is every window's.
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (get_dpi != nullptr && window != nullptr) {
    if (const UINT dpi = get_dpi(window); dpi != 0) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

int CALLBACK NoteFontFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FontInstalled(const char* face) {
  LOGFONTA wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(screen, &wanted, NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// "MS Sans Serif" at 8 points, or the system's dialog font where it is missing.
HFONT CreateWindowFont(int dpi) {
  LOGFONTA font{};
  if (FontInstalled(kFontFace)) {
    font.lfHeight = -MulDiv(8, dpi, 72);
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, kFontFace, LF_FACESIZE);
  } else {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, dpi, WindowDpi(nullptr));
  }
  return CreateFontIndirectA(&font);
}

std::string WindowTextOf(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The lines of a multi-line field: one final empty line does not count as a
// line; empty lines in the middle do.
std::vector<std::string> FieldLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

DWORD StyleOf(ControlKind kind) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kList = kChild | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                          ES_AUTOVSCROLL | ES_AUTOHSCROLL;
  switch (kind) {
    case ControlKind::kLabel:
      return kChild | SS_LEFT | SS_NOPREFIX;
    case ControlKind::kCredit:
      return kChild | SS_CENTER | SS_NOPREFIX | SS_NOTIFY;
    case ControlKind::kEdit:
      return kChild | WS_TABSTOP | ES_AUTOHSCROLL | ES_UPPERCASE;
    case ControlKind::kPassword:
      return kChild | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD;
    case ControlKind::kList:
      return kList | ES_WANTRETURN;
    case ControlKind::kReadOnlyList:
      return kList | ES_READONLY;
    case ControlKind::kButton:
      return kChild | WS_TABSTOP | BS_PUSHBUTTON;
  }
  return kChild;
}

const char* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
    case ControlKind::kCredit:
      return WC_STATICA;
    case ControlKind::kButton:
      return WC_BUTTONA;
    default:
      return WC_EDITA;
  }
}

bool IsEdit(ControlKind kind) {
  return std::string_view(ClassOf(kind)) == WC_EDITA;
}

// A multi-line edit that lets Tab and Shift+Tab move on to the next control
// instead of typing a tab character.
LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                          DWORD_PTR) {
  LRESULT result = DefSubclassProc(list, message, wparam, lparam);
  if (message == WM_GETDLGCODE && wparam == VK_TAB) {
    result &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
  }
  return result;
}

void RegisterClasses(HINSTANCE instance) {
  WNDCLASSEXA window_class{};
  if (GetClassInfoExA(instance, kWindowClass, &window_class)) return;
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.hIcon = LoadIconA(instance, "IDI_ICON1");
  window_class.lpszClassName = kWindowClass;
  RegisterClassExA(&window_class);
  window_class.hIcon = nullptr;
  window_class.lpszClassName = kPageClass;
  RegisterClassExA(&window_class);
}

}  // namespace

MainWindow::MainWindow(std::string work_folder, Desktop& desktop, std::function<void()> destroyed)
    : work_folder_(std::move(work_folder)), desktop_(desktop), destroyed_(std::move(destroyed)) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterClasses(instance);
  window_ = CreateWindowExA(WS_EX_CONTROLPARENT, kWindowClass, "Velmora",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            kWindowDesign.width, kWindowDesign.height, nullptr, nullptr, instance,
                            nullptr);
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::WindowProc));
  dpi_ = WindowDpi(window_);
  face_brush_ = GetSysColorBrush(COLOR_BTNFACE);
  CreateControls();
  ApplyFont();

  const int width = Scaled(kWindowDesign.width, dpi_);
  const int height = Scaled(kWindowDesign.height, dpi_);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  const POINT designed{Scaled(kWindowDesign.x, dpi_), Scaled(kWindowDesign.y, dpi_)};
  GetMonitorInfoA(MonitorFromPoint(designed, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const PixelRect place = StartPlace(
      width, height, dpi_, {work.left, work.top, work.right - work.left, work.bottom - work.top});
  SetWindowPos(window_, nullptr, place.x, place.y, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
  ShowPage(kFirstPage);

  AS400Connection1.Client().SetIdleHook([this] { Repaint(); });
  RunHandler([this] { FormCreate(); });
}

MainWindow::~MainWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
}

void MainWindow::CreateControls() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  tabs_ = CreateWindowExA(WS_EX_CONTROLPARENT, WC_TABCONTROLA, "",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                          0, 0, 0, window_, reinterpret_cast<HMENU>(kPgData), instance, nullptr);
  for (std::size_t index = 0; index < kPages.size(); ++index) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    std::string caption(kPages[index].caption);
    item.pszText = caption.data();
    SendMessageA(tabs_, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
    pages_[index] = CreateWindowExA(WS_EX_CONTROLPARENT, kPageClass, "",
                                    WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, tabs_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPages[index].id)),
                                    instance, nullptr);
    SetWindowLongPtrA(pages_[index], GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(pages_[index], GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(&MainWindow::PageProc));
  }
  for (std::size_t index = 0; index < kControls.size(); ++index) {
    const ControlSpec& spec = kControls[index];
    const std::string caption(spec.caption);
    HWND control = CreateWindowExA(
        IsEdit(spec.kind) ? WS_EX_CLIENTEDGE : 0, ClassOf(spec.kind), caption.c_str(),
        StyleOf(spec.kind), 0, 0, 0, 0, pages_[static_cast<std::size_t>(spec.page)],
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
    if (spec.typing_limit > 0) SendMessageA(control, EM_LIMITTEXT, spec.typing_limit, 0);
    if (spec.kind == ControlKind::kPassword) SendMessageA(control, EM_SETPASSWORDCHAR, '*', 0);
    if (spec.kind == ControlKind::kList || spec.kind == ControlKind::kReadOnlyList) {
      // No 32K limit on the lists.
      SendMessageA(control, EM_LIMITTEXT, 0, 0);
      SetWindowSubclass(control, ListProc, 0, 0);
    }
    controls_[index] = control;
  }
  status_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                            0, 0, window_, reinterpret_cast<HMENU>(kStatusLine), instance, nullptr);
}

void MainWindow::ApplyFont() {
  HFONT old = font_;
  font_ = CreateWindowFont(dpi_);
  const auto wparam = reinterpret_cast<WPARAM>(font_);
  SendMessageA(tabs_, WM_SETFONT, wparam, FALSE);
  SendMessageA(status_, WM_SETFONT, wparam, FALSE);
  for (HWND control : controls_) SendMessageA(control, WM_SETFONT, wparam, FALSE);
  if (old != nullptr) DeleteObject(old);
}

void MainWindow::Layout() {
  RECT client{};
  GetClientRect(window_, &client);
  SendMessageA(status_, WM_SIZE, 0, 0);
  RECT status{};
  GetWindowRect(status_, &status);
  const int tabs_height = std::max(0L, client.bottom - (status.bottom - status.top));
  MoveWindow(tabs_, 0, 0, client.right, tabs_height, TRUE);
  RECT page{0, 0, client.right, tabs_height};
  TabCtrl_AdjustRect(tabs_, FALSE, &page);
  const int page_width = std::max(0L, page.right - page.left);
  const int page_height = std::max(0L, page.bottom - page.top);
  for (HWND window : pages_) MoveWindow(window, page.left, page.top, page_width, page_height, TRUE);

  HDC context = GetDC(window_);
  HGDIOBJ old_font = SelectObject(context, font_);
  for (std::size_t index = 0; index < kControls.size(); ++index) {
    const std::string caption(kControls[index].caption);
    SIZE text{};
    GetTextExtentPoint32A(context, caption.c_str(), static_cast<int>(caption.size()), &text);
    const PixelRect place =
        PlaceOnPage(kControls[index], page_width, page_height, dpi_, text.cx, text.cy);
    MoveWindow(controls_[index], place.x, place.y, place.width, place.height, TRUE);
  }
  SelectObject(context, old_font);
  ReleaseDC(window_, context);
}

HWND MainWindow::Control(int id) const {
  if (id == kPgData) return tabs_;
  if (id == kStatusLine) return status_;
  for (std::size_t index = 0; index < kPages.size(); ++index) {
    if (kPages[index].id == id) return pages_[index];
  }
  const ControlSpec* spec = FindControl(id);
  return spec == nullptr ? nullptr : controls_[static_cast<std::size_t>(spec - kControls.data())];
}

HWND MainWindow::Control(std::string_view name) const {
  if (name == "PgData") return tabs_;
  if (name == "StatusLine") return status_;
  for (std::size_t index = 0; index < kPages.size(); ++index) {
    if (kPages[index].name == name) return pages_[index];
  }
  const ControlSpec* spec = FindControl(name);
  return spec == nullptr ? nullptr : controls_[static_cast<std::size_t>(spec - kControls.data())];
}

std::string MainWindow::Text(std::string_view name) const {
  return WindowTextOf(Control(name));
}

void MainWindow::SetText(std::string_view name, const std::string& text) {
  HWND field = Control(name);
  // The edit control turns whatever it is given into capitals, text set by
  // the program too; without the style for the moment it keeps the text.
  const LONG_PTR style = GetWindowLongPtrA(field, GWL_STYLE);
  if (style & ES_UPPERCASE) SetWindowLongPtrA(field, GWL_STYLE, style & ~ES_UPPERCASE);
  SetWindowTextA(field, text.c_str());
  if (style & ES_UPPERCASE) SetWindowLongPtrA(field, GWL_STYLE, style);
}

std::string MainWindow::StatusText() const {
  return WindowTextOf(status_);
}

int MainWindow::CurrentPage() const {
  return static_cast<int>(SendMessageA(tabs_, TCM_GETCURSEL, 0, 0));
}

void MainWindow::ShowPage(int page) {
  SendMessageA(tabs_, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  for (std::size_t index = 0; index < pages_.size(); ++index) {
    ShowWindow(pages_[index], static_cast<int>(index) == page ? SW_SHOW : SW_HIDE);
  }
  HWND shown = pages_[static_cast<std::size_t>(page)];
  if (HWND first = GetNextDlgTabItem(shown, nullptr, FALSE); first != nullptr) SetFocus(first);
}

bool MainWindow::PreTranslate(MSG& message) {
  if (window_ == nullptr || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
    return false;
  }
  if (message.message == WM_KEYDOWN) {
    const bool control = GetKeyState(VK_CONTROL) & 0x8000;
    const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    if (message.wParam == VK_TAB && control) {
      const int count = static_cast<int>(kPages.size());
      ShowPage((CurrentPage() + (shift ? count - 1 : 1)) % count);
      return true;
    }
    // Enter on a focused button presses it, as Space does.
    HWND focus = GetFocus();
    if (message.wParam == VK_RETURN && focus != nullptr && IsChild(window_, focus)) {
      char kind[16] = {};
      GetClassNameA(focus, kind, sizeof kind);
      if (lstrcmpiA(kind, WC_BUTTONA) == 0) {
        SendMessageA(focus, BM_CLICK, 0, 0);
        return true;
      }
    }
  }
  return IsDialogMessageA(window_, &message);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return self->OnMessage(message, wparam, lparam);
}

LRESULT CALLBACK MainWindow::PageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(page, GWLP_USERDATA));
  LRESULT result = 0;
  if (self != nullptr && self->HandleFromPage(page, message, wparam, lparam, result)) return result;
  return DefWindowProcA(page, message, wparam, lparam);
}

bool MainWindow::HandleFromPage(HWND, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  HWND credit = Control(kLabel6);
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wparam), HIWORD(wparam));
      return true;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) != credit) return false;
      SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0, 0, 255));
      SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
      result = reinterpret_cast<LRESULT>(face_brush_);
      return true;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wparam) != credit) return false;
      SetCursor(LoadCursor(nullptr, IDC_HAND));
      result = TRUE;
      return true;
    default:
      return false;
  }
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lparam)->code == TCN_SELCHANGE) ShowPage(CurrentPage());
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = {Scaled(kWindowDesign.width, dpi_),
                                Scaled(kWindowDesign.height, dpi_)};
      return 0;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wparam);
      ApplyFont();
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      Close();
      return 0;
    case WM_NCDESTROY: {
      HWND window = window_;
      window_ = nullptr;
      LRESULT result = DefWindowProcA(window, message, wparam, lparam);
      if (destroyed_) destroyed_();
      return result;
    }
    default:
      return DefWindowProcA(window_, message, wparam, lparam);
  }
}

void MainWindow::Command(int id, int code) {
  if (code == BN_CLICKED) {
    switch (id) {
      case kButton1:
        return Button1Click();
      case kButton2:
        return Button2Click();
      case kButton3:
        return Button3Click();
      case kButton4:
        return Button4Click();
      case kButton5:
        return Button5Click();
      default:
        break;
    }
  }
  if (id == kLabel6 && code == STN_CLICKED) Label6Click();
}

// The window closes even when the settings cannot be saved, so that an
// unwritable settings file cannot keep it open.
void MainWindow::Close() {
  RunHandler([this] { FormClose(); });
  DestroyWindow(window_);
}

void MainWindow::FormCreate() {
  LoadSettings(work_folder_, *this);
}

void MainWindow::FormClose() {
  if (AS400Connection1.Connected()) AS400Connection1.Disconnect();
  SaveSettings(work_folder_, *this);
}

void MainWindow::Button1Click() {
  RunOperation("Get Files", [this] {
    const std::string lib = Text("EdtLib");
    const std::string file = Text("EdtFile");
    const GetFilesResult result = GetFiles(AS400Connection1, Login(), work_folder_, lib, file,
                                           FieldLines(Text("edtMemberList")), Status());
    return "Get Files: " + Counted(result.member_count, "membro", "membri") + " in " + lib +
           kPathSeparator + file;
  });
}

// Between files the window repaints; once it has been closed, which also
// closed the connection, the list ends there.
void MainWindow::Button2Click() {
  RunOperation("Put Files", [this] {
    const std::string lib = Text("edtLibDest");
    const std::string file = Text("EdtFileDest");
    const PutFilesResult result = PutFiles(
        AS400Connection1, Login(), FieldLines(Text("edtFilesDest")), lib, file, Status(), [this] {
          Repaint();
          return window_ != nullptr;
        });
    return "Put Files: " + Counted(static_cast<int>(result.members.size()), "membro", "membri") +
           " in " + lib + "/" + file;
  });
}

void MainWindow::Button3Click() {
  RunOperation("GetData", [this] {
    const std::string lib = Text("EdtLibData");
    const std::string file = Text("EdtFileData");
    const DataTransferResult result =
        GetData(AS400Connection1, Login(), work_folder_, lib, file, Status());
    return "GetData: " + Counted(result.line_count, "riga", "righe") + " in " +
           DataFilePath("", lib, file);
  });
}

void MainWindow::Button4Click() {
  RunHandler([this] {
    std::string text = Text("edtFilesDest");
    if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
    for (const std::string& path : desktop_.ChooseFiles(window_)) text += path + "\r\n";
    SetText("edtFilesDest", text);
  });
}

void MainWindow::Button5Click() {
  RunOperation("SetData", [this] {
    const std::string lib = Text("EdtLibSData");
    const std::string file = Text("EdtFileSData");
    const DataTransferResult result =
        SetData(AS400Connection1, Login(), work_folder_, lib, file, Status());
    return "SetData: " + Counted(result.line_count, "riga", "righe") + " in " + result.member_path;
  });
}

void MainWindow::Label6Click() {
  RunHandler([this] { desktop_.OpenUrl(kHomePage); });
}

HostLogin MainWindow::Login() const {
  return {Text("edtSistema"), Text("edtUtente"), Text("edtPassword")};
}

ProgressSink MainWindow::Status() {
  return [this](const Progress& progress) { SetStatus(velmora::StatusText(progress)); };
}

void MainWindow::SetStatus(const std::string& text) {
  SendMessageA(status_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void MainWindow::RunOperation(const std::string& name,
                              const std::function<std::string()>& operation) {
  RunHandler([&] {
    try {
      SetStatus(operation());
    } catch (...) {
      SetStatus(name + ": non riuscito");
      throw;
    }
  });
}

void MainWindow::RunHandler(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ShowError(error.what());
  }
}

void MainWindow::ShowError(const std::string& message) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  desktop_.ShowError(window_, ProgramTitle(path), MessageForDisplay(message));
}

void MainWindow::Repaint() {
  MSG message;
  // User input is thrown away, not kept for later.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
  }
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT) ||
         PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    DispatchMessageA(&message);
  }
}

std::string MainWindow::FieldText(std::string_view key) const {
  const auto found = std::find(kSettingsKeys.begin(), kSettingsKeys.end(), key);
  return Text(kSettingsFields.at(static_cast<std::size_t>(found - kSettingsKeys.begin())));
}

void MainWindow::SetFieldText(std::string_view key, const std::string& text) {
  const auto found = std::find(kSettingsKeys.begin(), kSettingsKeys.end(), key);
  SetText(kSettingsFields.at(static_cast<std::size_t>(found - kSettingsKeys.begin())), text);
}

int RunMessageLoop(MainWindow& window) {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (window.PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace velmora::win32
