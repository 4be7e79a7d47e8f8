// Form1 on the Windows common controls: creating and placing the controls,
// the window's messages and the keyboard, passed on to the form.
#include "app/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/win32/log_window.h"
#include "app/win32/member_chooser.h"
#include "form/window_place.h"

namespace velmora::win32 {
namespace {

constexpr char kWindowClass[] = "VelmoraForm";
constexpr char kPageClass[] = "VelmoraPage";
// The design's face; else, as in the Linux window, the face nearest to its
// widths (Wine without its own fonts has only DejaVu).
constexpr const char* kFontFaces[] = {"MS Sans Serif", "Microsoft Sans Serif",
                                      "DejaVu Sans Condensed"};
constexpr UINT kMenuRemoveCommand = 1;
constexpr UINT kMenuClearCommand = 2;

// Lines in the edit controls end with CR LF, in the form's texts with LF.
std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(from, start)) != std::string_view::npos;
       start = found + from.size()) {
    result.append(text.substr(start, found - start)).append(to);
  }
  return result.append(text.substr(start));
}

using enum ControlId;

bool IsList(ControlKind kind) {
  return kind == ControlKind::kList || kind == ControlKind::kReadOnlyList;
}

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

// The first installed of kFontFaces at 8 points, or the system's dialog font
// where none is.
HFONT CreateWindowFont(int dpi) {
  for (const char* face : kFontFaces) {
    if (!FontInstalled(face)) continue;
    LOGFONTA font{};
    font.lfHeight = -MulDiv(8, dpi, 72);
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&font);
  }
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTA font = metrics.lfMessageFont;
  font.lfHeight = MulDiv(font.lfHeight, dpi, WindowDpi(nullptr));
  return CreateFontIndirectA(&font);
}

std::string WindowTextOf(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

DWORD StyleOf(ControlKind kind) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kList = kChild | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                          ES_AUTOVSCROLL | ES_AUTOHSCROLL;
  switch (kind) {
    case ControlKind::kLabel:
      // A caption that wraps loses its end ("Parola d'ordine" without its
      // colon) when the font's own measure differs from the drawn text's.
      return kChild | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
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
    case ControlKind::kCheckBox:
      return kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
    case ControlKind::kSpinBox:
      return kChild | WS_TABSTOP | ES_NUMBER;
    case ControlKind::kComboBox:
      return kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
    case ControlKind::kChoiceBox:
      return kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    case ControlKind::kProgressBar:
      return kChild;
    case ControlKind::kLink:
      return kChild | WS_TABSTOP;
  }
  return kChild;
}

// A link's caption is the link control's markup.
std::string CaptionOf(ControlKind kind, std::string_view caption) {
  if (kind == ControlKind::kLink) return "<a>" + std::string(caption) + "</a>";
  return std::string(caption);
}

const char* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
    case ControlKind::kCredit:
      return WC_STATICA;
    case ControlKind::kButton:
    case ControlKind::kCheckBox:
      return WC_BUTTONA;
    case ControlKind::kComboBox:
    case ControlKind::kChoiceBox:
      return WC_COMBOBOXA;
    case ControlKind::kProgressBar:
      return PROGRESS_CLASSA;
    case ControlKind::kLink:
      return "SysLink";
    default:
      return WC_EDITA;
  }
}

bool IsEdit(ControlKind kind) {
  return std::string_view(ClassOf(kind)) == WC_EDITA;
}

bool IsComboBox(ControlKind kind) {
  return kind == ControlKind::kComboBox || kind == ControlKind::kChoiceBox;
}

// The controls whose text is their value.
bool IsField(ControlKind kind) {
  return IsEdit(kind) || IsComboBox(kind);
}

HMENU MenuOf(ControlId id) {
  return reinterpret_cast<HMENU>(static_cast<INT_PTR>(CommandId(id)));
}

std::size_t IndexOf(ControlId id) {
  return static_cast<std::size_t>(&SpecOf(id) - kControls.data());
}

void RegisterClasses(HINSTANCE instance) {
  WNDCLASSEXA window_class{};
  if (GetClassInfoExA(instance, kWindowClass, &window_class)) return;
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.hIcon = ProgramIcon(false);
  window_class.hIconSm = ProgramIcon(true);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExA(&window_class);
  window_class.hIcon = nullptr;
  window_class.hIconSm = nullptr;
  window_class.lpszClassName = kPageClass;
  RegisterClassExA(&window_class);
}

}  // namespace

MainWindow::MainWindow(std::string work_folder, Desktop& desktop, std::function<void()> destroyed)
    : desktop_(desktop), destroyed_(std::move(destroyed)), form_(std::move(work_folder), *this) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterClasses(instance);
  window_ = CreateWindowExA(WS_EX_CONTROLPARENT, kWindowClass, "Velmora",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            kWindowDesign.width, kWindowDesign.height, nullptr, nullptr, instance,
                            nullptr);
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::WindowProc));
  dpi_ = WindowDpi(window_);
  // The window menu, under the title bar's icon or Alt+Space, ends with
  // "Informazioni".
  HMENU window_menu = GetSystemMenu(window_, FALSE);
  AppendMenuA(window_menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(window_menu, MF_STRING, kAboutCommand, kAboutCaption);
  CreateControls();
  ApplyFont();
  log_ = std::make_unique<LogWindow>(form_.Log(), window_, font_, dpi_);

  // At the designed place, moved inside the work area of its screen.
  const int width = Scaled(kWindowDesign.width, dpi_);
  const int height = Scaled(kWindowDesign.height, dpi_);
  const POINT designed{Scaled(kWindowDesign.x, dpi_), Scaled(kWindowDesign.y, dpi_)};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromPoint(designed, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const ScreenRect place =
      PlaceInside({designed.x, designed.y, width, height},
                  {work.left, work.top, work.right - work.left, work.bottom - work.top});
  SetWindowPos(window_, nullptr, place.left, place.top, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
  ShowPage(kFirstPage);
  form_.FormCreate();
}

MainWindow::~MainWindow() {
  log_.reset();
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
}

void MainWindow::CreateControls() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  tabs_ = CreateWindowExA(WS_EX_CONTROLPARENT, WC_TABCONTROLA, "",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                          0, 0, 0, window_, MenuOf(kPgData), instance, nullptr);
  for (std::size_t index = 0; index < kPages.size(); ++index) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    std::string caption(kPages[index].caption);
    item.pszText = caption.data();
    SendMessageA(tabs_, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
    pages_[index] = CreateWindowExA(WS_EX_CONTROLPARENT, kPageClass, "",
                                    WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, tabs_,
                                    MenuOf(kPages[index].id), instance, nullptr);
    SetWindowLongPtrA(pages_[index], GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(pages_[index], GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(&MainWindow::PageProc));
  }
  for (std::size_t index = 0; index < kControls.size(); ++index) {
    const ControlSpec& spec = kControls[index];
    const std::string caption = CaptionOf(spec.kind, spec.caption);
    HWND control = CreateWindowExA(IsEdit(spec.kind) ? WS_EX_CLIENTEDGE : 0, ClassOf(spec.kind),
                                   caption.c_str(), StyleOf(spec.kind), 0, 0, 0, 0,
                                   pages_[static_cast<std::size_t>(spec.page)], MenuOf(spec.id),
                                   instance, nullptr);
    if (spec.typing_limit > 0) SendMessageA(control, EM_LIMITTEXT, spec.typing_limit, 0);
    if (spec.kind == ControlKind::kPassword) SendMessageA(control, EM_SETPASSWORDCHAR, '*', 0);
    if (IsList(spec.kind)) {
      // No 32K limit on the lists.
      SendMessageA(control, EM_LIMITTEXT, 0, 0);
      SetWindowSubclass(control, &MainWindow::ListProc, 0, reinterpret_cast<DWORD_PTR>(this));
    }
    for (const std::string_view choice : spec.choices) {
      const std::string item(choice);
      SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    // A choice box shows its first choice until another is picked.
    if (spec.kind == ControlKind::kChoiceBox) SendMessageA(control, CB_SETCURSEL, 0, 0);
    if (spec.kind == ControlKind::kSpinBox) {
      // The arrows beside the number, which keep it within the range.
      spin_arrows_ = CreateWindowExA(
          0, UPDOWN_CLASSA, "",
          WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0,
          pages_[static_cast<std::size_t>(spec.page)], nullptr, instance, nullptr);
      SendMessageA(spin_arrows_, UDM_SETRANGE32, spec.minimum, spec.maximum);
      SendMessageA(spin_arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control), 0);
      SendMessageA(spin_arrows_, UDM_SETPOS32, 0, spec.minimum);
    }
    controls_[index] = control;
  }
  DragAcceptFiles(Control(kEdtFilesDest), TRUE);
  status_ =
      CreateWindowExA(0, STATUSCLASSNAMEA, "",
                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP | SBARS_TOOLTIPS, 0,
                      0, 0, 0, window_, MenuOf(kStatusLine), instance, nullptr);
  // On the status bar, after its text.
  INITCOMMONCONTROLSEX link{sizeof link, ICC_LINK_CLASS};
  InitCommonControlsEx(&link);
  for (std::size_t index = 0; index < kStatusParts.size(); ++index) {
    const StatusPartSpec& part = kStatusParts[index];
    const std::string caption = CaptionOf(part.kind, part.caption);
    parts_[index] =
        CreateWindowExA(0, ClassOf(part.kind), caption.c_str(), StyleOf(part.kind) & ~WS_VISIBLE, 0,
                        0, 0, 0, window_, MenuOf(part.id), instance, nullptr);
    SetWindowPos(parts_[index], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  // The progress bar says how far in words, and its tip says it whole.
  HWND progress = Control(kPrgAvanzamento);
  SetWindowSubclass(progress, &MainWindow::ProgressProc, 0, 0);
  progress_tip_ = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0,
                                  window_, nullptr, instance, nullptr);
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(progress);
  tool.lpszText = const_cast<char*>("");
  SendMessageA(progress_tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// The bar as the control draws it, and its text over it, centred and cut
// with an ellipsis when it does not fit; drawn off the screen first, so that
// the bar does not flicker.
LRESULT CALLBACK MainWindow::ProgressProc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam,
                                          UINT_PTR, DWORD_PTR) {
  if (message != WM_PAINT) return DefSubclassProc(bar, message, wparam, lparam);
  PAINTSTRUCT paint{};
  HDC screen = BeginPaint(bar, &paint);
  RECT client{};
  GetClientRect(bar, &client);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  DefSubclassProc(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                  PRF_CLIENT | PRF_ERASEBKGND);
  const std::string text = WindowTextOf(bar);
  HGDIOBJ old_font =
      SelectObject(memory, reinterpret_cast<HFONT>(SendMessageA(bar, WM_GETFONT, 0, 0)));
  SetBkMode(memory, TRANSPARENT);
  SetTextColor(memory, GetSysColor(COLOR_BTNTEXT));
  RECT room = client;
  DrawTextA(memory, text.c_str(), static_cast<int>(text.size()), &room,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(memory, old_font);
  BitBlt(screen, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(bar, &paint);
  return 0;
}

void MainWindow::ApplyFont() {
  HFONT old = font_;
  font_ = CreateWindowFont(dpi_);
  const auto wparam = reinterpret_cast<WPARAM>(font_);
  for (HWND control : {tabs_, status_}) SendMessageA(control, WM_SETFONT, wparam, 0);
  for (HWND control : parts_) SendMessageA(control, WM_SETFONT, wparam, 0);
  // Captions as narrowly padded as they can be read, so that the five tabs
  // fit the window's designed width with no scroll arrows.
  SendMessageA(tabs_, TCM_SETPADDING, 0, MAKELPARAM(Scaled(3, dpi_), Scaled(2, dpi_)));
  for (HWND control : controls_) SendMessageA(control, WM_SETFONT, wparam, FALSE);
  // A label whose caption would reach under the control beside it is drawn
  // narrower: the fields keep their designed places.
  caption_fonts_.clear();
  for (std::size_t index = 0; index < kControls.size(); ++index) {
    const ControlSpec& spec = kControls[index];
    if (spec.kind != ControlKind::kLabel) continue;
    const SIZE text = CaptionExtent(font_, spec.caption);
    const int room = Scaled(CaptionRoom(spec, MulDiv(text.cy, 96, dpi_)), dpi_);
    if (OwnedFont narrowed = NarrowedToFit(font_, spec.caption, room)) {
      SendMessageA(controls_[index], WM_SETFONT, reinterpret_cast<WPARAM>(narrowed.get()), FALSE);
      caption_fonts_.push_back(std::move(narrowed));
    }
  }
  if (old != nullptr) DeleteObject(old);
}

void MainWindow::Layout() {
  RECT client{};
  GetClientRect(window_, &client);
  SendMessageA(status_, WM_SIZE, 0, 0);
  RECT status{};
  GetWindowRect(status_, &status);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&status), 2);
  // The status line: its text, then the parts shown, right to left from the
  // grip.
  HDC measure = GetDC(window_);
  HGDIOBJ measure_font = SelectObject(measure, font_);
  const int gap = Scaled(2, dpi_);
  int right = static_cast<int>(client.right) - GetSystemMetrics(SM_CXVSCROLL);
  const int top = static_cast<int>(status.top) + Scaled(2, dpi_);
  const int height = std::max(0, static_cast<int>(status.bottom - status.top) - Scaled(3, dpi_));
  // The status bar draws its text centred on its parts' rows.
  RECT text_part{};
  SendMessageA(status_, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&text_part));
  for (std::size_t index = kStatusParts.size(); index-- > 0;) {
    const StatusPartSpec& part = kStatusParts[index];
    const bool shown = PartShown(part);
    ShowWindow(parts_[index], shown ? SW_SHOWNA : SW_HIDE);
    if (!shown) continue;
    const std::string caption(part.caption);
    SIZE text{};
    GetTextExtentPoint32A(measure, caption.c_str(), static_cast<int>(caption.size()), &text);
    const int width = part.width == 0 ? text.cx + 2 * gap : Scaled(part.width, dpi_);
    right -= width + gap;
    if (part.kind == ControlKind::kLink) {
      // The link's text on the status text's line.
      const int middle = static_cast<int>(status.top + (text_part.top + text_part.bottom) / 2);
      MoveWindow(parts_[index], right + gap, middle - text.cy / 2, text.cx, text.cy, TRUE);
      continue;
    }
    MoveWindow(parts_[index], right, top, width, height, TRUE);
  }
  SelectObject(measure, measure_font);
  ReleaseDC(window_, measure);
  const int text_parts[] = {std::max(0, right - gap), -1};
  SendMessageA(status_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(text_parts));

  const int tabs_height = std::max(0L, status.top);
  MoveWindow(tabs_, 0, 0, client.right, tabs_height, TRUE);
  RECT page{0, 0, client.right, tabs_height};
  TabCtrl_AdjustRect(tabs_, FALSE, &page);
  const int page_width = std::max(0L, page.right - page.left);
  const int page_height = std::max(0L, page.bottom - page.top);
  for (HWND window : pages_) MoveWindow(window, page.left, page.top, page_width, page_height, TRUE);

  for (std::size_t index = 0; index < kControls.size(); ++index) {
    const ControlSpec& spec = kControls[index];
    HWND control = controls_[index];
    // In the control's own font, which is narrower for some labels.
    const SIZE text = CaptionExtent(
        reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), spec.caption);
    const PixelRect place = PlaceOnPage(spec, page_width, page_height, dpi_, text.cx, text.cy);
    if (IsComboBox(spec.kind)) {
      // The height given is the closed box's and its list's; the closed
      // box takes the height its font needs.
      MoveWindow(control, place.x, place.y, place.width, place.height + Scaled(120, dpi_), TRUE);
      continue;
    }
    // The arrows take the right end of the number's place.
    if (spec.kind == ControlKind::kSpinBox) {
      const int arrows = GetSystemMetrics(SM_CXVSCROLL);
      MoveWindow(control, place.x, place.y, place.width - arrows, place.height, TRUE);
      MoveWindow(spin_arrows_, place.x + place.width - arrows, place.y, arrows, place.height, TRUE);
      continue;
    }
    MoveWindow(control, place.x, place.y, place.width, place.height, TRUE);
  }
}

HWND MainWindow::Control(ControlId id) const {
  if (id == kPgData) return tabs_;
  if (id == kStatusLine) return status_;
  for (std::size_t index = 0; index < kStatusParts.size(); ++index) {
    if (kStatusParts[index].id == id) return parts_[index];
  }
  for (std::size_t index = 0; index < kPages.size(); ++index) {
    if (kPages[index].id == id) return pages_[index];
  }
  if (static_cast<int>(id) < static_cast<int>(kControls.front().id)) return nullptr;
  return controls_[IndexOf(id)];
}

HWND MainWindow::LogHandle() const {
  return log_->Handle();
}

HWND MainWindow::Field(ControlId control) const {
  if (!IsField(SpecOf(control).kind)) throw std::out_of_range("not a field");
  return controls_[IndexOf(control)];
}

std::string MainWindow::FieldText(ControlId control) const {
  return Replaced(WindowTextOf(Field(control)), "\r\n", "\n");
}

void MainWindow::SetFieldText(ControlId control, const std::string& text) {
  HWND field = Field(control);
  if (SpecOf(control).kind == ControlKind::kChoiceBox) {
    // Only one of its choices; another text leaves the choice as it is.
    const LRESULT found = SendMessageA(field, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.c_str()));
    if (found != CB_ERR) SendMessageA(field, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    return;
  }
  // The edit control turns whatever it is given into capitals, text set by
  // the program too; without the style for the moment it keeps the text.
  const LONG_PTR style = GetWindowLongPtrA(field, GWL_STYLE);
  if (style & ES_UPPERCASE) SetWindowLongPtrA(field, GWL_STYLE, style & ~ES_UPPERCASE);
  SetWindowTextA(field, Replaced(text, "\n", "\r\n").c_str());
  if (style & ES_UPPERCASE) SetWindowLongPtrA(field, GWL_STYLE, style);
}

HWND MainWindow::CheckBox(ControlId control) const {
  if (SpecOf(control).kind != ControlKind::kCheckBox) throw std::out_of_range("not a check box");
  return controls_[IndexOf(control)];
}

bool MainWindow::IsChecked(ControlId control) const {
  return SendMessageA(CheckBox(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::SetChecked(ControlId control, bool checked) {
  SendMessageA(CheckBox(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::string MainWindow::Title() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return ProgramTitle(path);
}

void MainWindow::ShowError(const std::string& text) {
  desktop_.ShowError(window_, Title(), text);
}

void MainWindow::ShowInformation(const std::string& text) {
  desktop_.ShowInformation(window_, Title(), text);
}

void MainWindow::ShowWarnings(const std::vector<std::string>& warnings) {
  desktop_.ShowWarnings(window_, Title(), warnings);
}

// The whole text is the tip the status bar shows when it does not fit.
void MainWindow::ShowStatus(const std::string& text) {
  SendMessageA(status_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(status_, SB_SETTIPTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void MainWindow::ShowProgress(const ProgressBar& bar) {
  HWND progress = Control(kPrgAvanzamento);
  SetCount(bar.text);
  const LONG_PTR style = GetWindowLongPtrA(progress, GWL_STYLE);
  const bool unknown = bar.total == 0;
  // Moving back and forth when how far is not known.
  if (((style & PBS_MARQUEE) != 0) != unknown) {
    SetWindowLongPtrA(progress, GWL_STYLE, unknown ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    SendMessageA(progress, PBM_SETMARQUEE, unknown, 0);
  }
  if (unknown) return;
  // In thousandths, so that a byte count fits the bar's range.
  SendMessageA(progress, PBM_SETRANGE32, 0, 1000);
  SendMessageA(progress, PBM_SETPOS,
               static_cast<WPARAM>(std::min(bar.done, bar.total) * 1000 / bar.total), 0);
}

void MainWindow::SetCount(const std::string& count) {
  HWND progress = Control(kPrgAvanzamento);
  SetWindowTextA(progress, count.c_str());
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(progress);
  tool.lpszText = const_cast<char*>(count.c_str());
  SendMessageA(progress_tip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  InvalidateRect(progress, nullptr, FALSE);
}

void MainWindow::ShowFolderLink(bool shown) {
  folder_link_ = shown;
  Layout();
}

void MainWindow::ShowResume(bool shown) {
  resume_ = shown;
  Layout();
}

bool MainWindow::PartShown(const StatusPartSpec& part) const {
  switch (part.shown) {
    case StatusPartShown::kAlways:
      return true;
    case StatusPartShown::kBusy:
      return busy_;
    case StatusPartShown::kFolder:
      return folder_link_;
    case StatusPartShown::kResume:
      return resume_;
  }
  return false;
}

void MainWindow::FocusControl(ControlId control) {
  ShowPage(PageOf(control));
  SetFocus(Control(control));
}

std::string MainWindow::StatusText() const {
  char text[1024] = {};
  if (LOWORD(SendMessageA(status_, SB_GETTEXTLENGTHA, 0, 0)) < sizeof text) {
    SendMessageA(status_, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  }
  return text;
}

std::vector<std::string> MainWindow::ChooseFiles() {
  return desktop_.ChooseFiles(window_);
}

std::vector<std::string> MainWindow::ChooseMembers(const std::vector<MemberRow>& rows,
                                                   const std::string& subtitle) {
  return ChooseMembersIn(window_, font_, dpi_, Title() + kTitleSeparator + subtitle, rows);
}

void MainWindow::OpenAddress(const std::string& address) {
  desktop_.OpenUrl(address);
}

bool MainWindow::OpenFolder(const std::string& folder) {
  return desktop_.OpenFolder(folder);
}

// Paint, timer and other window messages are handled; user input is thrown
// away, not kept for later, but for Esc, which cancels, the close requests of
// Alt+F4 and the title bar's close button, the status bar's buttons, the
// mouse's moves over the status line and the progress bar (which bring up
// their tips) and the log window, which is not busy. With every control disabled no window has the
// focus, and Windows then sends the keys to the active window as system keys.
void MainWindow::LetWindowPaint() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    const UINT kind = message.message;
    if (kind == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (log_->Holds(message.hwnd)) {
      if (!log_->PreTranslate(message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      continue;
    }
    if (kind >= WM_KEYFIRST && kind <= WM_KEYLAST) {
      const bool pressed = kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN;
      if (pressed && message.wParam == VK_ESCAPE) form_.Cancel();
      if (kind == WM_SYSKEYDOWN && message.wParam == VK_F4) form_.FormCloseQuery();
      continue;
    }
    if (kind == WM_NCLBUTTONDOWN && message.hwnd == window_ && message.wParam == HTCLOSE) {
      form_.FormCloseQuery();
      continue;
    }
    const bool mouse = (kind >= WM_MOUSEFIRST && kind <= WM_MOUSELAST) ||
                       (kind >= WM_NCMOUSEMOVE && kind <= WM_NCXBUTTONDBLCLK);
    const bool status_button =
        message.hwnd == Control(kBtnAnnulla) || message.hwnd == Control(kBtnRegistro);
    const bool over_status = kind == WM_MOUSEMOVE &&
                             (message.hwnd == status_ || message.hwnd == Control(kPrgAvanzamento));
    if (mouse && !status_button && !over_status) continue;
    DispatchMessageA(&message);
  }
}

// Every field and button is drawn disabled as well as taking no input; the
// status bar's "Annulla" and "Registro" stay usable.
void MainWindow::SetBusy(bool busy) {
  busy_ = busy;
  if (busy) {
    focus_before_busy_ = GetFocus();
    SendMessageA(Control(kPrgAvanzamento), PBM_SETPOS, 0, 0);
    SetCount({});
  }
  for (HWND control : controls_) EnableWindow(control, !busy);
  EnableWindow(spin_arrows_, !busy);
  EnableWindow(tabs_, !busy);
  Layout();
  SetCursor(LoadCursor(nullptr, busy ? IDC_WAIT : IDC_ARROW));
  if (busy) return;
  log_->Flush();
  if (focus_before_busy_ != nullptr && IsWindow(focus_before_busy_)) SetFocus(focus_before_busy_);
}

// Posted, so that the window closes once the handler that asks has returned.
void MainWindow::Close() {
  if (window_ != nullptr) PostMessageA(window_, WM_CLOSE, 0, 0);
}

// Outside an operation lines come singly, and are shown at once.
void MainWindow::AppendLog(const std::string& line) {
  if (!log_) return;
  log_->Append(line);
  if (!busy_) log_->Flush();
}

namespace {

// The work area of the screen that holds most of place, or is nearest it.
ScreenRect WorkAreaOf(const RECT& place) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

}  // namespace

// A maximised or minimised window's own place is the one it goes back to,
// which Windows keeps in the work area's coordinates.
ScreenRect MainWindow::WindowPlace() const {
  RECT outer{};
  GetWindowRect(window_, &outer);
  if (IsZoomed(window_) || IsIconic(window_)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window_, &placement);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    outer = placement.rcNormalPosition;
    OffsetRect(&outer, monitor.rcWork.left - monitor.rcMonitor.left,
               monitor.rcWork.top - monitor.rcMonitor.top);
  }
  return {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
}

void MainWindow::PlaceWindow(const ScreenRect& place) {
  const ScreenRect sized{place.left, place.top,
                         std::max(place.width, Scaled(kWindowDesign.width, dpi_)),
                         std::max(place.height, Scaled(kWindowDesign.height, dpi_))};
  const RECT asked{sized.left, sized.top, sized.left + sized.width, sized.top + sized.height};
  const ScreenRect inside = PlaceInside(sized, WorkAreaOf(asked));
  SetWindowPos(window_, nullptr, inside.left, inside.top, inside.width, inside.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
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
    // Enter on a focused push button presses it, as Space does; a check box
    // keeps its state, as on the Qt window.
    HWND focus = GetFocus();
    if (message.wParam == VK_RETURN && focus != nullptr && IsChild(window_, focus)) {
      char kind[16] = {};
      GetClassNameA(focus, kind, sizeof kind);
      const LONG_PTR type = GetWindowLongPtrA(focus, GWL_STYLE) & BS_TYPEMASK;
      if (lstrcmpiA(kind, WC_BUTTONA) == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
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
  if (self != nullptr && self->OnPageMessage(message, wparam, lparam, result)) return result;
  return DefWindowProcA(page, message, wparam, lparam);
}

// The lists let Tab and Shift+Tab move on to the next control instead of
// typing a tab character, and keep their text unselected when tabbed into;
// the Put Files list has its menu and takes files dropped on it.
LRESULT CALLBACK MainWindow::ListProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam,
                                      UINT_PTR, DWORD_PTR self_data) {
  auto* self = reinterpret_cast<MainWindow*>(self_data);
  const bool files = list == self->Control(kEdtFilesDest);
  if (files && message == WM_CONTEXTMENU) {
    self->ShowFilesMenu({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    return 0;
  }
  if (files && message == WM_DROPFILES) {
    self->AddDroppedFiles(reinterpret_cast<HDROP>(wparam));
    return 0;
  }
  LRESULT result = DefSubclassProc(list, message, wparam, lparam);
  if (message == WM_GETDLGCODE) {
    // Tabbing into a list places the caret and keeps the list as it is: a
    // list selected whole would be replaced by the next name typed.
    result &= ~DLGC_HASSETSEL;
    if (wparam == VK_TAB) result &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
  }
  return result;
}

void MainWindow::ShowFilesMenu(POINT at) {
  HWND list = Control(kEdtFilesDest);
  if (at.x == -1 && at.y == -1) {
    // From the keyboard: at the list's top left corner.
    at = {0, 0};
    ClientToScreen(list, &at);
  }
  const bool empty = GetWindowTextLengthA(list) == 0;
  HMENU menu = CreatePopupMenu();
  const std::string remove(kMenuRemove);
  const std::string clear(kMenuClear);
  AppendMenuA(menu, MF_STRING | (empty ? MF_GRAYED : 0), kMenuRemoveCommand, remove.c_str());
  AppendMenuA(menu, MF_STRING | (empty ? MF_GRAYED : 0), kMenuClearCommand, clear.c_str());
  const auto chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (chosen == kMenuClearCommand) form_.ClearFiles();
  if (chosen != kMenuRemoveCommand) return;
  DWORD start = 0;
  DWORD end = 0;
  SendMessageA(list, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto first = static_cast<std::size_t>(SendMessageA(list, EM_LINEFROMCHAR, start, 0));
  auto last = static_cast<std::size_t>(SendMessageA(list, EM_LINEFROMCHAR, end, 0));
  // A selection that ends at the start of a line leaves that line alone.
  if (last > first && static_cast<DWORD>(SendMessageA(list, EM_LINEINDEX, last, 0)) == end) --last;
  form_.RemoveFiles(first, last);
}

void MainWindow::AddDroppedFiles(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    std::string path(DragQueryFileA(drop, index, nullptr, 0) + 1, '\0');
    path.resize(DragQueryFileA(drop, index, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(path);
  }
  DragFinish(drop);
  form_.AddFiles(paths);
}

bool MainWindow::ColourCredit(HWND control, HDC context, LRESULT& result) const {
  if (control != Control(kLabel6) && control != Control(kLblCartella)) return false;
  SetTextColor(context, RGB(0, 0, 255));
  SetBkColor(context, GetSysColor(COLOR_BTNFACE));
  result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  return true;
}

bool MainWindow::OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wparam), HIWORD(wparam));
      return true;
    case WM_CTLCOLORSTATIC:
      return ColourCredit(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam), result);
    case WM_SETCURSOR:
      if (busy_ || reinterpret_cast<HWND>(wparam) != Control(kLabel6)) return false;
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
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const NMHDR*>(lparam);
      if (notice->code == TCN_SELCHANGE) ShowPage(CurrentPage());
      // A click on "Apri cartella", or Enter or Space while it has the focus.
      if (notice->hwndFrom == Control(kLblCartella) &&
          (notice->code == NM_CLICK || notice->code == NM_RETURN)) {
        form_.OpenFolderClick();
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      LRESULT result = 0;
      if (ColourCredit(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam), result)) {
        return result;
      }
      break;
    }
    case WM_SETCURSOR:
      if (!busy_) break;
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
      return TRUE;
    case WM_WINDOWPOSCHANGING: {
      // The designed size is the smallest, whoever sizes the window.
      auto* place = reinterpret_cast<WINDOWPOS*>(lparam);
      if ((place->flags & SWP_NOSIZE) == 0) {
        place->cx = std::max(place->cx, Scaled(kWindowDesign.width, dpi_));
        place->cy = std::max(place->cy, Scaled(kWindowDesign.height, dpi_));
      }
      break;
    }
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
      // The same size at the new DPI sends no WM_SIZE; the captions still
      // have new sizes.
      Layout();
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits are the system's own.
      if ((wparam & 0xFFF0) == kAboutCommand) {
        form_.AboutClick();
        return 0;
      }
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_NCDESTROY: {
      HWND window = window_;
      window_ = nullptr;
      const LRESULT result = DefWindowProcA(window, message, wparam, lparam);
      if (destroyed_) destroyed_();
      return result;
    }
    default:
      break;
  }
  return DefWindowProcA(window_, message, wparam, lparam);
}

void MainWindow::Command(int id, int code) {
  // Esc, through the dialog keyboard.
  if (id == IDCANCEL && code == BN_CLICKED) return form_.Cancel();
  const auto control = static_cast<ControlId>(id - CommandId(ControlId{}));
  if (code == BN_CLICKED) {
    switch (control) {
      case kButton1:
        return form_.Button1Click();
      case kButton2:
        return form_.Button2Click();
      case kButton3:
        return form_.Button3Click();
      case kButton4:
        return form_.Button4Click();
      case kButton5:
        return form_.Button5Click();
      case kBtnElenca:
        return form_.BtnElencaClick();
      case kBtnRegistro:
        return log_->Open();
      case kBtnAnnulla:
        return form_.Cancel();
      case kBtnRiprendi:
        return form_.ResumeClick();
      default:
        break;
    }
  }
  if ((control == kCmbFormato || control == kCmbFormatoS) && code == CBN_SELCHANGE) {
    return form_.FormatoChange(control);
  }
  if (control == kLabel6 && code == STN_CLICKED) form_.Label6Click();
}

// The window closes even when the settings cannot be saved, so that an
// unwritable settings file cannot keep it open.
void MainWindow::OnClose() {
  if (!form_.FormCloseQuery()) return;
  form_.FormClose();
  DestroyWindow(window_);
}

int RunMessageLoop(MainWindow& window) {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (window.PreTranslate(message) || window.LogWindow1().PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace velmora::win32
