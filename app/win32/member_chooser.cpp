// The member chooser as a dialog box made from code: an empty template, the
// controls created when it starts, a list view that asks for its texts
// (LVS_OWNERDATA), so that thousands of members cost nothing to refilter.
#include "app/win32/member_chooser.h"

#include <commctrl.h>

#include <algorithm>
#include <set>

#include "app/win32/desktop.h"
#include "form/window_design.h"
#include "form/window_place.h"

namespace velmora::win32 {
namespace {

constexpr int kLabelId = 200;

struct Chooser {
  MemberChooser chooser;
  HWND owner;
  HFONT font;
  int dpi;
  std::string title;
  std::vector<std::size_t> shown;
  std::vector<std::string> chosen;
};

// A dialog without controls, menu, class or title; its size is set when it
// starts. The template must be DWORD aligned.
struct alignas(DWORD) EmptyTemplate {
  DLGTEMPLATE header;
  WORD menu;
  WORD window_class;
  WORD title;
};

Chooser& StateOf(HWND dialog) {
  return *reinterpret_cast<Chooser*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::string WindowTextOf(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

HWND Child(HWND dialog, const char* window_class, const std::string& caption, DWORD style, int id,
           DWORD extended = 0) {
  HWND child = CreateWindowExA(
      extended, window_class, caption.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(StateOf(dialog).font), FALSE);
  return child;
}

// The rows selected, as indices into the chooser's rows.
std::vector<std::size_t> Selected(HWND list, const Chooser& state) {
  std::vector<std::size_t> selected;
  for (int at = -1; (at = ListView_GetNextItem(list, at, LVNI_SELECTED)) != -1;) {
    if (static_cast<std::size_t>(at) < state.shown.size()) {
      selected.push_back(state.shown[static_cast<std::size_t>(at)]);
    }
  }
  return selected;
}

// Shows the rows anew after a change of filter or sort; the rows selected
// that are still shown stay selected.
void Refresh(HWND dialog) {
  Chooser& state = StateOf(dialog);
  HWND list = GetDlgItem(dialog, kChooserListId);
  const std::vector<std::size_t> before = Selected(list, state);
  const std::set<std::size_t> selected(before.begin(), before.end());
  state.shown = state.chooser.Shown();
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemCountEx(list, static_cast<int>(state.shown.size()), 0);
  for (std::size_t at = 0; at < state.shown.size(); ++at) {
    if (selected.contains(state.shown[at])) {
      ListView_SetItemState(list, static_cast<int>(at), LVIS_SELECTED, LVIS_SELECTED);
    }
  }
  InvalidateRect(list, nullptr, TRUE);
}

void ShowSortMark(HWND list, const MemberChooser& chooser) {
  HWND header = ListView_GetHeader(list);
  for (std::size_t column = 0; column < kChooserColumns.size(); ++column) {
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, static_cast<int>(column), &item);
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (chooser.SortColumn() == column) item.fmt |= chooser.Ascending() ? HDF_SORTUP : HDF_SORTDOWN;
    Header_SetItem(header, static_cast<int>(column), &item);
  }
}

void Layout(HWND dialog) {
  const Chooser& state = StateOf(dialog);
  RECT client{};
  GetClientRect(dialog, &client);
  const int margin = Scaled(8, state.dpi);
  const int gap = Scaled(6, state.dpi);
  const int field = Scaled(21, state.dpi);
  const int button_width = Scaled(75, state.dpi);
  const int button_height = Scaled(25, state.dpi);
  HWND label = GetDlgItem(dialog, kLabelId);
  const std::string caption = WindowTextOf(label);
  HDC context = GetDC(dialog);
  HGDIOBJ old = SelectObject(context, state.font);
  SIZE text{};
  GetTextExtentPoint32A(context, caption.c_str(), static_cast<int>(caption.size()), &text);
  SelectObject(context, old);
  ReleaseDC(dialog, context);
  const int width = static_cast<int>(client.right);
  const int height = static_cast<int>(client.bottom);
  MoveWindow(label, margin, margin + (field - text.cy) / 2, text.cx, text.cy, TRUE);
  const int filter_left = margin + text.cx + gap;
  MoveWindow(GetDlgItem(dialog, kChooserFilterId), filter_left, margin,
             std::max(0, width - margin - filter_left), field, TRUE);
  const int list_top = margin + field + gap;
  const int buttons_top = height - margin - button_height;
  MoveWindow(GetDlgItem(dialog, kChooserListId), margin, list_top, std::max(0, width - 2 * margin),
             std::max(0, buttons_top - gap - list_top), TRUE);
  MoveWindow(GetDlgItem(dialog, IDCANCEL), width - margin - button_width, buttons_top, button_width,
             button_height, TRUE);
  MoveWindow(GetDlgItem(dialog, IDOK), width - margin - 2 * button_width - gap, buttons_top,
             button_width, button_height, TRUE);
}

// Centred over the main window, moved inside the work area of its screen.
void Place(HWND dialog) {
  const Chooser& state = StateOf(dialog);
  const int width = Scaled(kChooserWidth, state.dpi);
  const int height = Scaled(kChooserHeight, state.dpi);
  RECT owner{};
  GetWindowRect(state.owner, &owner);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromWindow(state.owner, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const ScreenRect place =
      PlaceInside({static_cast<int>(owner.left + owner.right - width) / 2,
                   static_cast<int>(owner.top + owner.bottom - height) / 2, width, height},
                  {work.left, work.top, work.right - work.left, work.bottom - work.top});
  SetWindowPos(dialog, nullptr, place.left, place.top, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each column as wide as its caption with the sort mark beside it, and as
// its widest cell; the last also takes the room the others leave.
void SizeColumns(HWND list, const Chooser& state) {
  HDC context = GetDC(list);
  HGDIOBJ old = SelectObject(context, state.font);
  const auto width_of = [&](const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(context, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  // The list view's own padding of a cell and of a header item, and the sort
  // mark's room beside a caption.
  const int cell_padding = Scaled(14, state.dpi);
  const int header_padding = Scaled(14, state.dpi) + Scaled(18, state.dpi);
  int used = 0;
  RECT client{};
  GetClientRect(list, &client);
  for (std::size_t column = 0; column < kChooserColumns.size(); ++column) {
    int width = width_of(std::string(kChooserColumns[column].caption)) + header_padding;
    for (const MemberRow& row : state.chooser.Rows()) {
      width = std::max(width, width_of(CellText(row, column)) + cell_padding);
    }
    if (column + 1 == kChooserColumns.size()) {
      width =
          std::max(width, static_cast<int>(client.right) - used - GetSystemMetrics(SM_CXVSCROLL));
    }
    ListView_SetColumnWidth(list, static_cast<int>(column), width);
    used += width;
  }
  SelectObject(context, old);
  ReleaseDC(list, context);
}

void Create(HWND dialog) {
  Chooser& state = StateOf(dialog);
  SetWindowTextA(dialog, state.title.c_str());
  SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(true)));
  SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(false)));
  Child(dialog, WC_STATICA, std::string(kChooserFilterCaption), SS_LEFTNOWORDWRAP | SS_NOPREFIX,
        kLabelId);
  Child(dialog, WC_EDITA, "", WS_TABSTOP | ES_AUTOHSCROLL, kChooserFilterId, WS_EX_CLIENTEDGE);
  HWND list =
      Child(dialog, WC_LISTVIEWA, "", WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
            kChooserListId, WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  for (std::size_t column = 0; column < kChooserColumns.size(); ++column) {
    std::string caption(kChooserColumns[column].caption);
    LVCOLUMNA spec{};
    spec.mask = LVCF_TEXT | LVCF_FMT;
    spec.fmt = kChooserColumns[column].right_aligned ? LVCFMT_RIGHT : LVCFMT_LEFT;
    spec.pszText = caption.data();
    SendMessageA(list, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&spec));
  }
  Child(dialog, WC_BUTTONA, std::string(kChooserAddCaption), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
  Child(dialog, WC_BUTTONA, std::string(kChooserCancelCaption), WS_TABSTOP | BS_PUSHBUTTON,
        IDCANCEL);
  Refresh(dialog);
  Place(dialog);
  Layout(dialog);
  SizeColumns(list, state);
  SetFocus(GetDlgItem(dialog, kChooserFilterId));
}

// The text of a cell the list view asks for, in its own width of character.
void GiveText(const Chooser& state, NMHDR* asked) {
  if (asked->code == LVN_GETDISPINFOA) {
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(asked)->item;
    if ((item.mask & LVIF_TEXT) == 0 || item.cchTextMax <= 0) return;
    const std::string& text =
        CellText(state.chooser.Rows()[state.shown.at(static_cast<std::size_t>(item.iItem))],
                 static_cast<std::size_t>(item.iSubItem));
    lstrcpynA(item.pszText, text.c_str(), item.cchTextMax);
    return;
  }
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(asked)->item;
  if ((item.mask & LVIF_TEXT) == 0 || item.cchTextMax <= 0) return;
  const std::string& text =
      CellText(state.chooser.Rows()[state.shown.at(static_cast<std::size_t>(item.iItem))],
               static_cast<std::size_t>(item.iSubItem));
  const int written = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                          item.pszText, item.cchTextMax - 1);
  item.pszText[std::max(0, written)] = L'\0';
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      Create(dialog);
      return FALSE;
    case WM_SIZE:
      Layout(dialog);
      return TRUE;
    case WM_GETMINMAXINFO: {
      if (GetWindowLongPtrA(dialog, DWLP_USER) == 0) return FALSE;
      const Chooser& state = StateOf(dialog);
      reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {Scaled(kChooserWidth, state.dpi),
                                                               Scaled(kChooserHeight, state.dpi)};
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* notice = reinterpret_cast<NMHDR*>(lparam);
      if (notice->idFrom != kChooserListId) return FALSE;
      Chooser& state = StateOf(dialog);
      if (notice->code == LVN_GETDISPINFOA || notice->code == LVN_GETDISPINFOW) {
        GiveText(state, notice);
        return TRUE;
      }
      // Ctrl+A selects every row shown.
      if (notice->code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN*>(lparam)->wVKey == 'A' &&
          (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
        ListView_SetItemState(notice->hwndFrom, -1, LVIS_SELECTED, LVIS_SELECTED);
        return TRUE;
      }
      if (notice->code == LVN_COLUMNCLICK) {
        state.chooser.SortBy(
            static_cast<std::size_t>(reinterpret_cast<NMLISTVIEW*>(lparam)->iSubItem));
        ShowSortMark(notice->hwndFrom, state.chooser);
        Refresh(dialog);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND: {
      Chooser& state = StateOf(dialog);
      const int id = LOWORD(wparam);
      if (id == kChooserFilterId && HIWORD(wparam) == EN_CHANGE) {
        state.chooser.SetFilter(WindowTextOf(GetDlgItem(dialog, kChooserFilterId)));
        Refresh(dialog);
        return TRUE;
      }
      if (id == IDOK) {
        state.chosen =
            state.chooser.ChosenNames(Selected(GetDlgItem(dialog, kChooserListId), state));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

std::vector<std::string> ChooseMembersIn(HWND owner, HFONT font, int dpi, const std::string& title,
                                         const std::vector<MemberRow>& rows) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  Chooser state{MemberChooser(rows), owner, font, dpi, title, {}, {}};
  EmptyTemplate empty{};
  empty.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME;
  const INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &empty.header, owner,
                                                 &ChooserProc, reinterpret_cast<LPARAM>(&state));
  if (answer != IDOK) return {};
  return state.chosen;
}

}  // namespace velmora::win32
