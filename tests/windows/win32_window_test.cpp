// The native window driven through window messages, as a user's typing and
// clicks reach it: the controls by their IDs with captions, places and
// sizes; capitals and the user field's limit; settings loaded at start and
// saved on close; GetData and Get Files against the substitute host, whose
// address window_under_wine.py gives in VELMORA_TEST_HOST; and the host's
// words in the error box, recorded instead of shown. The work folder is the
// folder of this program, as it is for velmora.exe.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/win32/caption_font.h"
#include "app/win32/desktop.h"
#include "app/win32/log_window.h"
#include "app/win32/main_window.h"
#include "app/win32/member_chooser.h"
#include "form/window_design.h"
#include "operations/member_record.h"
#include "tests/support/temp_dir.h"
#include "text/local_file.h"
#include "text/sha256.h"

namespace velmora::win32 {
namespace {

using enum ControlId;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

struct ShownError {
  std::string title;
  std::string text;
};

class RecordingDesktop final : public Desktop {
 public:
  void ShowError(HWND, const std::string& title, const std::string& text) override {
    errors.push_back({title, text});
  }
  void ShowInformation(HWND, const std::string& title, const std::string& text) override {
    informations.push_back({title, text});
  }
  void ShowWarnings(HWND, const std::string& title,
                    const std::vector<std::string>& shown) override {
    warnings.push_back({title, shown});
  }
  void OpenUrl(const std::string& url) override { urls.push_back(url); }
  bool OpenFolder(const std::string& folder) override {
    folders.push_back(folder);
    return opens;
  }
  std::vector<std::string> ChooseFiles(HWND) override { return chosen; }

  struct ShownWarnings {
    std::string title;
    std::vector<std::string> lines;
  };

  std::vector<ShownError> errors;
  std::vector<ShownError> informations;
  std::vector<ShownWarnings> warnings;
  std::vector<std::string> urls;
  std::vector<std::string> folders;
  std::vector<std::string> chosen;
  // What OpenFolder answers: whether the system had something to open with.
  bool opens = true;
};

std::string TextOf(HWND window, std::size_t room = 256) {
  std::string text(room, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(room))));
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The place of a control relative to its parent's client area.
PixelRect PlaceOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void Type(HWND control, std::string_view text) {
  for (const char character : text) {
    SendMessageA(control, WM_CHAR, static_cast<unsigned char>(character), 1);
  }
}

void Click(HWND button) {
  SendMessageA(button, BM_CLICK, 0, 0);
}

std::string ProfileValue(const std::string& path, const char* key) {
  char value[256] = {};
  GetPrivateProfileStringA("PARAMS", key, "<missing>", value, sizeof value, path.c_str());
  return value;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveLocalFiles();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
  }
  void TearDown() override {
    window_.reset();
    RemoveLocalFiles();
  }

  MainWindow& Open() {
    window_ = std::make_unique<MainWindow>(folder_, desktop_);
    ShowWindow(window_->Handle(), SW_SHOWNORMAL);
    return *window_;
  }

  // Makes the pages exactly as large as the places were designed for.
  void SizePagesToDesign(MainWindow& window, int extra_width = 0, int extra_height = 0) {
    const PixelRect page = PlaceOf(window.Control(kTabSheet2));
    RECT outer{};
    GetWindowRect(window.Handle(), &outer);
    const int dpi = Dpi(window);
    SetWindowPos(
        window.Handle(), nullptr, 0, 0,
        outer.right - outer.left + Scaled(kPageDesignWidth, dpi) - page.width + extra_width,
        outer.bottom - outer.top + Scaled(kPageDesignHeight, dpi) - page.height + extra_height,
        SWP_NOMOVE | SWP_NOZORDER);
  }

  static int Dpi(MainWindow& window) {
    HDC context = GetDC(window.Handle());
    const int dpi = GetDeviceCaps(context, LOGPIXELSY);
    ReleaseDC(window.Handle(), context);
    return dpi;
  }

  void RemoveLocalFiles() {
    DeleteFileA(SettingsFile().c_str());
    for (const char* path :
         {"MYLIB\\QRPGLESRC\\ORD001.RPGLE", "MYLIB\\QRPGLESRC\\ORD001.TEXT",
          "MYLIB\\QRPGLESRC\\NOTYPE", "MYLIB\\QRPGLESRC\\CUSTINQ.RPGLE",
          "MYLIB\\QRPGLESRC\\.velmora\\record", "MYLIB\\CUSTOMERS.DATA", "MYLIB\\LARGE.DATA"}) {
      DeleteFileA((folder_ + path).c_str());
    }
    RemoveDirectoryA((folder_ + "MYLIB\\QRPGLESRC\\.velmora").c_str());
    RemoveDirectoryA((folder_ + "MYLIB\\QRPGLESRC").c_str());
    RemoveDirectoryA((folder_ + "MYLIB").c_str());
    std::error_code failure;
    std::filesystem::remove_all(folder_ + "BIGLIB", failure);
  }

  std::string SettingsFile() const { return folder_ + "Velmora.ini"; }

  static std::string Host(const char* variable = "VELMORA_TEST_HOST") {
    const char* host = std::getenv(variable);
    return host == nullptr ? "" : host;
  }
  // A host that takes the connection and never greets.
  static std::string SilentHost() { return Host("VELMORA_TEST_SILENT_HOST"); }

  void LogOnAs(MainWindow& window, const std::string& password) {
    LogOnAt(window, Host(), password);
  }
  void LogOnAt(MainWindow& window, const std::string& host, const std::string& password) {
    window.SetText(kEdtSistema, host);
    Type(window.Control(kEdtUtente), "devuser");
    Type(window.Control(kEdtPassword), password);
  }

  const std::string folder_ = ExecutableFolder();
  RecordingDesktop desktop_;
  std::unique_ptr<MainWindow> window_;
};

// The window class that stands for each kind of the design's controls.
const char* WindowClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
    case ControlKind::kCredit:
      return "Static";
    case ControlKind::kButton:
    case ControlKind::kCheckBox:
      return "Button";
    case ControlKind::kComboBox:
    case ControlKind::kChoiceBox:
      return "ComboBox";
    case ControlKind::kProgressBar:
      return "msctls_progress32";
    default:
      return "Edit";
  }
}

// The caption's size in the window's font, which a label without a size takes.
SIZE CaptionSize(HWND control) {
  const std::string caption = TextOf(control);
  HDC context = GetDC(control);
  HGDIOBJ old =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(context, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(context, old);
  ReleaseDC(control, context);
  return size;
}

// Where the control lies: a spin box's number and the arrows at its right
// end together; a combo box's closed height is the system's own for its
// font, so it is compared as designed.
PixelRect OuterPlaceOf(HWND control, const ControlSpec& spec, int dpi) {
  PixelRect place = PlaceOf(control);
  if (spec.kind == ControlKind::kSpinBox) {
    HWND arrows = GetWindow(control, GW_HWNDNEXT);
    EXPECT_EQ(ClassOf(arrows), UPDOWN_CLASSA);
    const PixelRect beside = PlaceOf(arrows);
    EXPECT_LE(beside.x, place.x + place.width);
    place.width = beside.x + beside.width - place.x;
  }
  if (spec.kind == ControlKind::kComboBox || spec.kind == ControlKind::kChoiceBox) {
    place.height = Scaled(spec.place.height, dpi);
  }
  return place;
}

TEST_F(WindowTest, EveryControlOfTheDesignIsThereWithItsKindCaptionPlaceAndLimits) {
  MainWindow& window = Open();
  const int dpi = Dpi(window);
  for (const auto& [width, height] : {std::pair{0, 0}, std::pair{100, 60}}) {
    SizePagesToDesign(window, width, height);
    const PixelRect page = PlaceOf(window.Control(kTabSheet2));
    for (const ControlSpec& spec : kControls) {
      SCOPED_TRACE(std::string(spec.name));
      HWND control = window.Control(spec.id);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(GetParent(control), window.Control(kPages[static_cast<std::size_t>(spec.page)].id));
      EXPECT_EQ(GetDlgCtrlID(control), CommandId(spec.id));
      EXPECT_EQ(ClassOf(control), WindowClassOf(spec.kind));
      // A spin box's text is its number, a combo box's its choice.
      const bool combo =
          spec.kind == ControlKind::kComboBox || spec.kind == ControlKind::kChoiceBox;
      if (!combo && spec.kind != ControlKind::kSpinBox) {
        EXPECT_EQ(TextOf(control), spec.caption);
      }
      const SIZE text = CaptionSize(control);
      EXPECT_EQ(OuterPlaceOf(control, spec, dpi),
                PlaceOnPage(spec, page.width, page.height, dpi, text.cx, text.cy));
      const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
      const bool stop = spec.kind != ControlKind::kLabel && spec.kind != ControlKind::kCredit;
      EXPECT_EQ((style & WS_TABSTOP) != 0, stop);
      if (spec.typing_limit != 0) {
        EXPECT_EQ(SendMessageA(control, EM_GETLIMITTEXT, 0, 0), spec.typing_limit);
      }
      if (spec.kind == ControlKind::kSpinBox) {
        int low = 0;
        int high = 0;
        SendMessageA(GetWindow(control, GW_HWNDNEXT), UDM_GETRANGE32,
                     reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
        EXPECT_EQ(low, spec.minimum);
        EXPECT_EQ(high, spec.maximum);
        EXPECT_EQ(TextOf(control), std::to_string(spec.minimum));
      }
      if (combo) {
        EXPECT_EQ(style & 3, spec.kind == ControlKind::kComboBox ? CBS_DROPDOWN : CBS_DROPDOWNLIST);
        ASSERT_EQ(SendMessageA(control, CB_GETCOUNT, 0, 0),
                  static_cast<LRESULT>(spec.choices.size()));
        for (std::size_t index = 0; index < spec.choices.size(); ++index) {
          char choice[64] = {};
          SendMessageA(control, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(choice));
          EXPECT_EQ(choice, spec.choices[index]);
        }
      }
    }
  }

  const LONG_PTR password = GetWindowLongPtrA(window.Control(kEdtPassword), GWL_STYLE);
  EXPECT_TRUE(password & ES_PASSWORD);
  EXPECT_FALSE(password & ES_UPPERCASE);
  EXPECT_TRUE(GetWindowLongPtrA(window.Control(kEdtLib), GWL_STYLE) & ES_UPPERCASE);
  for (ControlId box :
       {kChkPassivo, kChkTLS, kChkDateSorgente, kChkSoloModificati, kChkSoloModificatiDest}) {
    const LONG_PTR style = GetWindowLongPtrA(window.Control(box), GWL_STYLE);
    EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX);
  }
  const LONG_PTR files = GetWindowLongPtrA(window.Control(kEdtFilesDest), GWL_STYLE);
  EXPECT_TRUE(files & ES_READONLY);
  for (LONG_PTR list : {files, GetWindowLongPtrA(window.Control(kEdtMemberList), GWL_STYLE)}) {
    EXPECT_EQ(list & (ES_MULTILINE | WS_HSCROLL | WS_VSCROLL),
              ES_MULTILINE | WS_HSCROLL | WS_VSCROLL);
  }
  // The designed places themselves, for a few of them.
  SizePagesToDesign(window);
  EXPECT_EQ(PlaceOf(window.Control(kBtnElenca)),
            (PixelRect{Scaled(80, dpi), Scaled(298, dpi), Scaled(75, dpi), Scaled(25, dpi)}));
  EXPECT_EQ(PlaceOf(window.Control(kEdtCCSID)).y, Scaled(190, dpi));
  EXPECT_EQ(PlaceOf(window.Control(kChkDateSorgente)),
            (PixelRect{Scaled(90, dpi), Scaled(218, dpi), Scaled(171, dpi), Scaled(17, dpi)}));
  EXPECT_EQ(TextOf(window.Control(kChkDateSorgente)), "Date sorgente");
  EXPECT_EQ(PlaceOf(window.Control(kChkSoloModificati)),
            (PixelRect{Scaled(162, dpi), Scaled(302, dpi), Scaled(110, dpi), Scaled(17, dpi)}));
}

TEST_F(WindowTest, FiveTabsInOrderWithGetFilesShownAtStart) {
  MainWindow& window = Open();
  HWND tabs = window.Control(kPgData);
  ASSERT_EQ(ClassOf(tabs), WC_TABCONTROLA);
  ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 5);
  const char* captions[] = {"AS400", "Get Files", "Put Files", "GetData", "SetData"};
  for (int index = 0; index < 5; ++index) {
    char caption[32] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = sizeof caption;
    SendMessageA(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(caption, captions[index]);
  }
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindowVisible(window.Control(kTabSheet2)));
  EXPECT_FALSE(IsWindowVisible(window.Control(kTabSheet1)));
  EXPECT_EQ(GetFocus(), window.Control(kEdtLib));
  EXPECT_EQ(TextOf(window.Handle()), "Velmora");
}

TEST_F(WindowTest, ResizedWindowKeepsButtonsAtTheBottomAndGrowsTheLists) {
  MainWindow& window = Open();
  SizePagesToDesign(window);
  const PixelRect button = PlaceOf(window.Control(kButton1));
  const PixelRect list = PlaceOf(window.Control(kEdtMemberList));
  const PixelRect credit = PlaceOf(window.Control(kLabel6));
  SizePagesToDesign(window, 100, 60);
  EXPECT_EQ(PlaceOf(window.Control(kButton1)),
            (PixelRect{button.x, button.y + 60, button.width, button.height}));
  EXPECT_EQ(PlaceOf(window.Control(kEdtMemberList)),
            (PixelRect{list.x, list.y, list.width + 100, list.height + 60}));
  EXPECT_EQ(PlaceOf(window.Control(kLabel6)).y, credit.y + 60);
  // Its caption is wider than its designed 26 pixels, so it started wider.
  EXPECT_LT(Scaled(26, Dpi(window)), credit.width);
  EXPECT_EQ(PlaceOf(window.Control(kLabel6)).width, Scaled(26, Dpi(window)) + 100);

  // The designed size is the smallest.
  SetWindowPos(window.Handle(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  RECT outer{};
  GetWindowRect(window.Handle(), &outer);
  EXPECT_GE(outer.right - outer.left, Scaled(kWindowDesign.width, Dpi(window)));
  EXPECT_GE(outer.bottom - outer.top, Scaled(kWindowDesign.height, Dpi(window)));
}

TEST_F(WindowTest, TypedLettersBecomeCapitalsAndTheUserStopsAtTen) {
  MainWindow& window = Open();
  Type(window.Control(kEdtUtente), "devuser1234xyz");
  EXPECT_EQ(window.Text(kEdtUtente), "DEVUSER123");
  Type(window.Control(kEdtLib), "mylib");
  EXPECT_EQ(window.Text(kEdtLib), "MYLIB");
  Type(window.Control(kEdtPassword), "Secret1");
  EXPECT_EQ(window.Text(kEdtPassword), "Secret1");
  Type(window.Control(kEdtMemberList), "ord001\rcustinq");
  EXPECT_EQ(window.Text(kEdtMemberList), "ord001\ncustinq");

  // Text the program puts in is kept as it is.
  window.SetText(kEdtUtente, "longusername12");
  EXPECT_EQ(window.Text(kEdtUtente), "longusername12");
}

TEST_F(WindowTest, SettingsLoadAtStartAndAreSavedOnClose) {
  WriteFileBytes(SettingsFile(),
                 "[PARAMS]\r\nSistema=host1\r\nUtente=longusername12\r\nLib=SRCLIB\r\n"
                 "Passivo=1\r\nDateSorgente=1\r\n");
  MainWindow& window = Open();
  EXPECT_EQ(SendMessageA(window.Control(kChkPassivo), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(window.Control(kChkTLS), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(window.Control(kChkDateSorgente), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(window.Text(kEdtSistema), "host1");
  EXPECT_EQ(window.Text(kEdtUtente), "longusername12");
  EXPECT_EQ(window.Text(kEdtLib), "SRCLIB");
  EXPECT_EQ(ProfileValue(SettingsFile(), "Sistema"), "host1");
  EXPECT_EQ(ProfileValue(SettingsFile(), "FileDest"), "");

  Type(window.Control(kEdtFileDest), "qclsrc");
  Type(window.Control(kEdtPassword), "Secret1");
  Click(window.Control(kChkPassivo));
  Click(window.Control(kChkTLS));
  Click(window.Control(kChkDateSorgente));
  SendMessageA(window.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_EQ(ProfileValue(SettingsFile(), "Passivo"), "0");
  EXPECT_EQ(ProfileValue(SettingsFile(), "TLS"), "1");
  EXPECT_EQ(ProfileValue(SettingsFile(), "DateSorgente"), "0");
  EXPECT_EQ(ProfileValue(SettingsFile(), "FileDest"), "QCLSRC");
  EXPECT_EQ(ProfileValue(SettingsFile(), "Lib"), "SRCLIB");
  EXPECT_EQ(ReadFileBytes(SettingsFile()).find("Secret1"), std::string::npos);
  EXPECT_TRUE(desktop_.errors.empty());
}

// The GetData and SetData fields, both lists and the window's place and size
// come back at the next start; a place the screen no longer holds comes back
// inside its work area.
TEST_F(WindowTest, TheRememberedFieldsListsAndPlaceComeBackAtTheNextStart) {
  MainWindow& first = Open();
  first.SetText(kEdtLibData, "DATALIB");
  first.SetText(kEdtFileSData, "ORDERS");
  first.SetText(kEdtMemberList, "ORD001\nCUSTINQ");
  const std::string members = first.Text(kEdtMemberList);
  RECT place{};
  GetWindowRect(first.Handle(), &place);
  OffsetRect(&place, 17, 23);
  place.right += 40;
  place.bottom += 30;
  SetWindowPos(first.Handle(), nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageA(first.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(ProfileValue(SettingsFile(), "Finestra"),
            PlaceText({place.left, place.top, place.right - place.left, place.bottom - place.top}));

  MainWindow& next = Open();
  EXPECT_EQ(next.Text(kEdtLibData), "DATALIB");
  EXPECT_EQ(next.Text(kEdtFileSData), "ORDERS");
  EXPECT_EQ(next.Text(kEdtMemberList), members);
  RECT again{};
  GetWindowRect(next.Handle(), &again);
  EXPECT_TRUE(EqualRect(&again, &place));
  SendMessageA(next.Handle(), WM_CLOSE, 0, 0);

  WriteFileBytes(SettingsFile(), "[PARAMS]\r\nFinestra=30000,-5000,10,10\r\n");
  MainWindow& moved = Open();
  RECT inside{};
  GetWindowRect(moved.Handle(), &inside);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromWindow(moved.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  RECT both{};
  IntersectRect(&both, &inside, &monitor.rcWork);
  EXPECT_TRUE(EqualRect(&both, &inside));
  EXPECT_GE(inside.right - inside.left, Scaled(kWindowDesign.width, Dpi(moved)));
  EXPECT_GE(inside.bottom - inside.top, Scaled(kWindowDesign.height, Dpi(moved)));
}

// One format for GetData and SetData: a pick on either tab's box shows on
// the other's, and it goes to Formato.
TEST_F(WindowTest, TheFormatPickedOnOneDataTabIsTheOthersAndIsSaved) {
  WriteFileBytes(SettingsFile(), "[PARAMS]\r\nFormato=CSV\r\n");
  MainWindow& window = Open();
  EXPECT_EQ(window.Text(kCmbFormato), "CSV");
  EXPECT_EQ(window.Text(kCmbFormatoS), "CSV");
  EXPECT_EQ(TextOf(window.Control(kLabel15)), "Formato:");
  window.ShowPage(4);
  SendMessageA(window.Control(kCmbFormatoS), WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(window.Text(kCmbFormatoS), "Testo");
  EXPECT_EQ(window.Text(kCmbFormato), "Testo");
  window.ShowPage(3);
  SendMessageA(window.Control(kCmbFormato), WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(window.Text(kCmbFormatoS), "CSV");
  // A text that is none of its choices leaves a choice box as it is.
  window.SetText(kCmbFormato, "csv");
  EXPECT_EQ(window.Text(kCmbFormato), "CSV");
  SendMessageA(window.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(ProfileValue(SettingsFile(), "Formato"), "CSV");
  EXPECT_TRUE(desktop_.errors.empty());
}

TEST_F(WindowTest, TheCcsidAndConnectionsBoxesComeFromTheFileAndGoBackAsNumbers) {
  WriteFileBytes(SettingsFile(), "[PARAMS]\r\nCCSID=1252\r\nConnessioni=4\r\n");
  MainWindow& window = Open();
  EXPECT_EQ(window.Text(kEdtCCSID), "1252 Windows");
  EXPECT_EQ(window.Text(kEdtConnessioni), "4");

  const HWND ccsid = window.Control(kEdtCCSID);
  SendMessageA(ccsid, CB_SETCURSEL,
               static_cast<WPARAM>(SendMessageA(ccsid, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>("1208 UTF-8"))),
               0);
  const HWND connections = window.Control(kEdtConnessioni);
  SendMessageA(connections, EM_SETSEL, 0, -1);
  Type(connections, "6");
  SendMessageA(window.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_EQ(ProfileValue(SettingsFile(), "CCSID"), "1208");
  EXPECT_EQ(ProfileValue(SettingsFile(), "Connessioni"), "6");
  EXPECT_TRUE(desktop_.errors.empty());
}

TEST_F(WindowTest, GetDataWritesTheMemberBesideTheExecutable) {
  ASSERT_FALSE(Host().empty()) << "run by window_under_wine.py";
  MainWindow& window = Open();
  LogOnAs(window, "Secret1");
  window.ShowPage(3);
  Type(window.Control(kEdtLibData), "mylib");
  Type(window.Control(kEdtFileData), "customers");
  Click(window.Control(kButton3));
  ASSERT_TRUE(desktop_.errors.empty()) << desktop_.errors.front().text;
  EXPECT_EQ(ReadFileBytes(folder_ + "MYLIB\\CUSTOMERS.DATA"),
            "000001 ROSSI MARIO\r\n\xc8"
            "2 VERDI\r\n");
  EXPECT_EQ(window.StatusText(), "GetData: 2 righe in MYLIB\\CUSTOMERS.DATA");

  // The log window shows the dialogue, the password as ****.
  Click(window.Control(kBtnRegistro));
  ASSERT_TRUE(IsWindowVisible(window.LogHandle()));
  const std::string log = TextOf(GetDlgItem(window.LogHandle(), kEdtLog), 65536);
  EXPECT_NE(log.find("PASS ****"), std::string::npos) << log;
  EXPECT_NE(log.find("RETR MYLIB/CUSTOMERS.CUSTOMERS"), std::string::npos) << log;
  EXPECT_EQ(log.find("Secret1"), std::string::npos) << log;
}

TEST_F(WindowTest, GetFilesWritesTheMembersAndTheirDescriptions) {
  ASSERT_FALSE(Host().empty()) << "run by window_under_wine.py";
  MainWindow& window = Open();
  LogOnAs(window, "Secret1");
  Type(window.Control(kEdtLib), "mylib");
  Type(window.Control(kEdtFile), "qrpglesrc");
  Type(window.Control(kEdtMemberList), "ORD001\rNOTYPE\r");
  Click(window.Control(kButton1));
  ASSERT_TRUE(desktop_.errors.empty()) << desktop_.errors.front().text;
  const std::string folder = folder_ + "MYLIB\\QRPGLESRC\\";
  EXPECT_EQ(ReadFileBytes(folder + "ORD001.RPGLE"), "     C                   EVAL      X = 1\r\n");
  EXPECT_EQ(ReadFileBytes(folder + "ORD001.TEXT"), "Order entry\r\n");
  EXPECT_EQ(ReadFileBytes(folder + "NOTYPE"), "SOME TEXT\r\n");
  EXPECT_EQ(window.StatusText(), "Get Files: 2 membri in MYLIB\\QRPGLESRC");
}

// What the member chooser showed, seen from a timer that runs inside its
// modal loop, and what it was told: a filter, a sort by name twice, every
// row shown selected, then "Aggiungi" or "Annulla".
struct ChooserVisit {
  HWND owner = nullptr;
  int answer = IDOK;
  bool seen = false;
  std::string title;
  bool icon = false;
  std::vector<std::string> captions;
  std::vector<std::string> states;   // the Stato column, before the filter
  std::vector<std::string> records;  // the Record column, before the filter
  std::vector<std::string> filtered;
  std::vector<std::string> sorted;
  // The columns that cut their caption, with the sort mark's room, or a cell.
  std::vector<std::string> cut;
  int selected = 0;  // rows that Ctrl+A selected
};
ChooserVisit* chooser_visit = nullptr;

BOOL CALLBACK NoteChooser(HWND window, LPARAM found) {
  if (ClassOf(window) != "#32770" || GetWindow(window, GW_OWNER) != chooser_visit->owner ||
      !IsWindowVisible(window)) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

std::vector<std::string> ListColumn(HWND list, int column) {
  std::vector<std::string> cells;
  for (int row = 0; row < ListView_GetItemCount(list); ++row) {
    char text[64] = {};
    ListView_GetItemText(list, row, column, text, sizeof text);
    cells.emplace_back(text);
  }
  return cells;
}

void CALLBACK ActInTheChooser(HWND, UINT, UINT_PTR timer, DWORD) {
  ChooserVisit& visit = *chooser_visit;
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &NoteChooser, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr) return;
  KillTimer(nullptr, timer);
  visit.seen = true;
  visit.title = TextOf(dialog);
  visit.icon = SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0) != 0;
  HWND list = GetDlgItem(dialog, kChooserListId);
  HWND header = ListView_GetHeader(list);
  for (int column = 0; column < Header_GetItemCount(header); ++column) {
    char text[64] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    Header_GetItem(header, column, &item);
    visit.captions.emplace_back(text);
  }
  visit.states = ListColumn(list, 0);
  visit.records = ListColumn(list, 3);
  Type(GetDlgItem(dialog, kChooserFilterId), "en");
  visit.filtered = ListColumn(list, 1);
  // Two clicks on the "Membro" header.
  RECT first{};
  Header_GetItemRect(header, 1, &first);
  const LPARAM at = MAKELPARAM((first.left + first.right) / 2, (first.top + first.bottom) / 2);
  for (int click = 0; click < 2; ++click) {
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(header, WM_LBUTTONUP, 0, at);
  }
  visit.sorted = ListColumn(list, 1);
  // Each column but the last, which takes what is left, holds its caption
  // beside the sort mark (about 16 pixels) and every cell, each with the
  // list view's own margins (about 12 pixels).
  for (std::size_t column = 0; column + 1 < visit.captions.size(); ++column) {
    const int width = ListView_GetColumnWidth(list, static_cast<int>(column));
    bool whole = ListView_GetStringWidth(list, visit.captions[column].c_str()) + 12 + 16 <= width;
    for (const std::string& cell : ListColumn(list, static_cast<int>(column))) {
      whole = whole && ListView_GetStringWidth(list, cell.c_str()) + 12 <= width;
    }
    if (!whole) visit.cut.push_back(visit.captions[column]);
  }
  // Ctrl+A, with Ctrl down in the thread's key state as a key press leaves it.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  const BYTE control = keys[VK_CONTROL];
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SetFocus(list);
  SendMessageA(list, WM_KEYDOWN, 'A', 1);
  SendMessageA(list, WM_KEYUP, 'A', 0xC0000001);
  keys[VK_CONTROL] = control;
  SetKeyboardState(keys);
  visit.selected = ListView_GetSelectedCount(list);
  Click(GetDlgItem(dialog, visit.answer));
}

TEST_F(WindowTest, ElencaFiltersSortsAndAddsTheChosenMembersWithoutDuplicates) {
  ASSERT_FALSE(Host().empty()) << "run by window_under_wine.py";
  MainWindow& window = Open();
  LogOnAs(window, "Secret1");
  Type(window.Control(kEdtLib), "mylib");
  Type(window.Control(kEdtFile), "qrpglesrc");
  window.SetText(kEdtMemberList, "ord001\n");
  // ORD001 as fetched, CUSTINQ edited since, NOTYPE never fetched.
  const std::string folder = folder_ + "MYLIB\\QRPGLESRC\\";
  const std::string fetched = "     C                   EVAL      X = 1\r\n";
  WriteFileBytes(folder + "ORD001.RPGLE", fetched);
  WriteFileBytes(folder + "CUSTINQ.RPGLE", "A\r\nB\r\nC edited\r\n");
  SaveRecord(
      folder,
      {"MYLIB/QRPGLESRC",
       {{"CUSTINQ", "CUSTINQ.RPGLE", "2026-03-14 10:15:20", "3", Sha256Hex("A\r\nB\r\nC\r\n"), 9},
        {"ORD001", "ORD001.RPGLE", "2026-03-14 10:15:20", "1", Sha256Hex(fetched),
         fetched.size()}}});
  for (const int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    ChooserVisit visit;
    visit.owner = window.Handle();
    visit.answer = answer;
    chooser_visit = &visit;
    SetTimer(nullptr, 0, 10, &ActInTheChooser);
    Click(window.Control(kBtnElenca));
    chooser_visit = nullptr;

    ASSERT_TRUE(desktop_.errors.empty()) << desktop_.errors.front().text;
    ASSERT_TRUE(visit.seen);
    // The system's code page's em dash.
    EXPECT_EQ(visit.title, "win32_window_test \x97 MYLIB/QRPGLESRC \x97 3 membri");
    EXPECT_TRUE(visit.icon);
    EXPECT_EQ(visit.captions, (std::vector<std::string>{"Stato", "Membro", "Tipo", "Record",
                                                        "Modificato", "Descrizione"}));
    EXPECT_EQ(visit.states,
              (std::vector<std::string>{"modificato in locale", "solo sull'host", "uguale"}));
    EXPECT_EQ(visit.records, (std::vector<std::string>{"3", "1", "1"}));
    EXPECT_EQ(visit.filtered, (std::vector<std::string>{"CUSTINQ", "ORD001"}));
    EXPECT_EQ(visit.sorted, (std::vector<std::string>{"ORD001", "CUSTINQ"}));
    EXPECT_TRUE(visit.cut.empty()) << ::testing::PrintToString(visit.cut);
    EXPECT_EQ(visit.selected, 2);
    EXPECT_EQ(window.StatusText(), "Elenca: 3 membri in MYLIB/QRPGLESRC");
    EXPECT_EQ(window.Text(kEdtMemberList), "ord001\nCUSTINQ");
  }
}

TEST_F(WindowTest, WrongPasswordShowsTheHostsWordsInTheErrorBox) {
  ASSERT_FALSE(Host().empty()) << "run by window_under_wine.py";
  MainWindow& window = Open();
  LogOnAs(window, "wrong");
  window.ShowPage(3);
  Type(window.Control(kEdtLibData), "mylib");
  Type(window.Control(kEdtFileData), "customers");
  Click(window.Control(kButton3));
  ASSERT_EQ(desktop_.errors.size(), 1u);
  // The host's reply text, line end included: it ends in a character below
  // '.', so no period is added.
  EXPECT_EQ(desktop_.errors[0].text, "Log on attempt by user DEVUSER rejected.\r\n");
  EXPECT_EQ(desktop_.errors[0].title, "win32_window_test");
  EXPECT_FALSE(FileExists(folder_ + "MYLIB\\CUSTOMERS.DATA"));
}

TEST_F(WindowTest, CreditLabelOpensTheHomePage) {
  MainWindow& window = Open();
  SendMessageA(window.Control(kTabSheet1), WM_COMMAND, MAKEWPARAM(CommandId(kLabel6), STN_CLICKED),
               reinterpret_cast<LPARAM>(window.Control(kLabel6)));
  EXPECT_EQ(desktop_.urls, std::vector<std::string>{kHomePage});
}

// The window menu ends with "Informazioni", which tells the project's
// version in a box.
TEST_F(WindowTest, InformazioniInTheWindowMenuTellsTheVersion) {
  MainWindow& window = Open();
  HMENU menu = GetSystemMenu(window.Handle(), FALSE);
  const int last = GetMenuItemCount(menu) - 1;
  ASSERT_GT(last, 0);
  char caption[64] = {};
  GetMenuStringA(menu, static_cast<UINT>(last), caption, sizeof caption, MF_BYPOSITION);
  EXPECT_STREQ(caption, "Informazioni");
  EXPECT_EQ(GetMenuItemID(menu, last), kAboutCommand);
  SendMessageA(window.Handle(), WM_SYSCOMMAND, kAboutCommand, 0);
  ASSERT_EQ(desktop_.informations.size(), 1u);
  EXPECT_EQ(desktop_.informations[0].title, "win32_window_test");
  EXPECT_EQ(desktop_.informations[0].text,
            "Velmora " VELMORA_PROJECT_VERSION "\nhttps://velmora.invalid/");
}

// A key pressed in the message loop, as the program's loop sees it.
bool Press(MainWindow& window, HWND focus, WPARAM key) {
  SetFocus(focus);
  MSG message{focus, WM_KEYDOWN, key, 1, static_cast<DWORD>(GetMessageTime()), {}};
  return window.PreTranslate(message);
}

void HandlePendingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

TEST_F(WindowTest,
       TabRunsFromThePasswordThroughTheBoxesAndTheCcsidToTheDatesBoxAndEnterLeavesABoxAlone) {
  MainWindow& window = Open();
  window.ShowPage(0);
  EXPECT_TRUE(Press(window, window.Control(kEdtUtente), VK_TAB));
  EXPECT_EQ(GetFocus(), window.Control(kEdtPassword));
  EXPECT_TRUE(Press(window, window.Control(kEdtPassword), VK_TAB));
  EXPECT_EQ(GetFocus(), window.Control(kChkPassivo));
  EXPECT_TRUE(Press(window, window.Control(kChkPassivo), VK_TAB));
  EXPECT_EQ(GetFocus(), window.Control(kChkTLS));
  EXPECT_TRUE(Press(window, window.Control(kChkTLS), VK_TAB));
  EXPECT_EQ(GetFocus(), window.Control(kEdtConnessioni));
  EXPECT_TRUE(Press(window, window.Control(kEdtConnessioni), VK_TAB));
  // The combo box's own edit takes the focus.
  EXPECT_EQ(GetParent(GetFocus()), window.Control(kEdtCCSID));
  EXPECT_TRUE(Press(window, GetFocus(), VK_TAB));
  EXPECT_EQ(GetFocus(), window.Control(kChkDateSorgente));
  Press(window, window.Control(kChkTLS), VK_RETURN);
  HandlePendingMessages();
  EXPECT_EQ(SendMessageA(window.Control(kChkTLS), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(desktop_.errors.empty());
}

TEST_F(WindowTest, TabLeavesTheMemberListAndEnterPressesTheFocusedButton) {
  MainWindow& window = Open();
  Type(window.Control(kEdtMemberList), "ORD001");
  EXPECT_TRUE(Press(window, window.Control(kEdtMemberList), VK_TAB));
  EXPECT_EQ(GetFocus(), window.Control(kButton1));
  EXPECT_EQ(window.Text(kEdtMemberList), "ORD001");

  // Enter on Esegui runs Get Files, which finds the library empty and sends nothing.
  EXPECT_TRUE(Press(window, window.Control(kButton1), VK_RETURN));
  ASSERT_EQ(desktop_.errors.size(), 1u);
  EXPECT_EQ(desktop_.errors[0].text, "Indicare Libreria nella scheda Get Files.");
  // The empty field has the focus after the message.
  EXPECT_EQ(GetFocus(), window.Control(kEdtLib));
}

TEST_F(WindowTest, AllFiveTabsFitTheDesignedWidthAndTabReachesRegistro) {
  MainWindow& window = Open();
  HWND tabs = window.Control(kPgData);
  RECT strip{};
  GetClientRect(tabs, &strip);
  for (int index = 0; index < static_cast<int>(kPages.size()); ++index) {
    RECT item{};
    SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    EXPECT_LE(item.right, strip.right) << index;
  }
  // One row, and no scroll arrows.
  EXPECT_EQ(SendMessageA(tabs, TCM_GETROWCOUNT, 0, 0), 1);
  HWND arrows = FindWindowExA(tabs, nullptr, UPDOWN_CLASSA, nullptr);
  EXPECT_TRUE(arrows == nullptr || !IsWindowVisible(arrows));

  // From the Get Files page's last button to its check box, then on to the
  // status bar's button.
  EXPECT_TRUE(Press(window, window.Control(kBtnElenca), VK_TAB));
  EXPECT_EQ(GetFocus(), window.Control(kChkSoloModificati));
  EXPECT_TRUE(Press(window, window.Control(kChkSoloModificati), VK_TAB));
  EXPECT_EQ(GetFocus(), window.Control(kBtnRegistro));
  EXPECT_TRUE(IsWindowVisible(window.Control(kBtnRegistro)));
}

// The nearest control to the right of control among its siblings whose rows
// meet its own; null when there is none.
HWND NeighbourToTheRight(HWND control) {
  const PixelRect place = PlaceOf(control);
  HWND nearest = nullptr;
  int nearest_x = 0;
  for (HWND other = GetWindow(GetParent(control), GW_CHILD); other != nullptr;
       other = GetWindow(other, GW_HWNDNEXT)) {
    const PixelRect beside = PlaceOf(other);
    const bool same_rows = beside.y < place.y + place.height && place.y < beside.y + beside.height;
    if (other == control || !same_rows || beside.x < place.x) continue;
    if (nearest == nullptr || beside.x < nearest_x) {
      nearest = other;
      nearest_x = beside.x;
    }
  }
  return nearest;
}

TEST_F(WindowTest, NoLabelIsClippedOrReachesTheControlBesideIt) {
  MainWindow& window = Open();
  SizePagesToDesign(window);
  for (const ControlSpec& spec : kControls) {
    if (spec.kind != ControlKind::kLabel) continue;
    SCOPED_TRACE(std::string(spec.name));
    HWND label = window.Control(spec.id);
    const std::string caption = TextOf(label);
    HDC context = GetDC(label);
    HGDIOBJ old =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
    RECT drawn{};
    DrawTextA(context, caption.c_str(), -1, &drawn, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(context, old);
    ReleaseDC(label, context);
    const PixelRect place = PlaceOf(label);
    EXPECT_GE(place.width, drawn.right - drawn.left);
    EXPECT_FALSE(GetWindowLongPtrA(label, GWL_STYLE) & SS_CENTER);
    // The caption in the label's own font ends before the next control on
    // its rows begins.
    if (HWND beside = NeighbourToTheRight(label)) {
      EXPECT_LE(place.x + CaptionSize(label).cx, PlaceOf(beside).x)
          << "covered by control " << GetDlgCtrlID(beside);
    }
  }
}

TEST(NarrowedToFit, BringsTheCaptionWithinTheRoomAtTheSameHeightNoNarrowerThanNeeded) {
  LOGFONTA shape{};
  shape.lfHeight = -11;
  shape.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(shape.lfFaceName, "MS Shell Dlg", LF_FACESIZE);
  const OwnedFont font(CreateFontIndirectA(&shape));
  ASSERT_NE(font, nullptr);
  const std::string_view caption = "Parola d'ordine:";
  const SIZE full = CaptionExtent(font.get(), caption);
  for (const int room : {full.cx, full.cx + 10}) {
    EXPECT_EQ(NarrowedToFit(font.get(), caption, room), nullptr) << room;
  }
  for (const int room : {full.cx - 1, full.cx * 9 / 10, full.cx * 3 / 4, full.cx / 2}) {
    SCOPED_TRACE(room);
    const OwnedFont narrowed = NarrowedToFit(font.get(), caption, room);
    ASSERT_NE(narrowed, nullptr);
    const SIZE extent = CaptionExtent(narrowed.get(), caption);
    EXPECT_LE(extent.cx, room);
    EXPECT_EQ(extent.cy, full.cy);
    LOGFONTA made{};
    GetObjectA(narrowed.get(), sizeof made, &made);
    EXPECT_STREQ(made.lfFaceName, shape.lfFaceName);
    EXPECT_EQ(made.lfHeight, shape.lfHeight);
    // A character wider would no longer fit.
    made.lfWidth += 1;
    const OwnedFont wider(CreateFontIndirectA(&made));
    EXPECT_GT(CaptionExtent(wider.get(), caption).cx, room);
  }
}

TEST_F(WindowTest, TheLogWindowHasTheIconAndOpensBesideTheMainWindow) {
  MainWindow& window = Open();
  EXPECT_NE(GetClassLongPtrA(window.Handle(), GCLP_HICON), 0u);
  EXPECT_NE(GetClassLongPtrA(window.LogHandle(), GCLP_HICON), 0u);
  Click(window.Control(kBtnRegistro));
  ASSERT_TRUE(IsWindowVisible(window.LogHandle()));
  RECT main{};
  GetWindowRect(window.Handle(), &main);
  RECT log{};
  GetWindowRect(window.LogHandle(), &log);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromWindow(window.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  EXPECT_EQ(log.top, std::max(work.top, std::min(main.top, work.bottom - (log.bottom - log.top))));
  EXPECT_EQ(log.left,
            std::max(work.left, std::min(main.right, work.right - (log.right - log.left))));
  // Esc in its text closes it, as in the Linux window.
  HWND text = FindWindowExA(window.LogHandle(), nullptr, WC_EDITA, nullptr);
  ASSERT_NE(text, nullptr);
  // As the program's message loop hands a key to the main window, then to
  // the log.
  SetFocus(text);
  MSG escape{text, WM_KEYDOWN, VK_ESCAPE, 1, static_cast<DWORD>(GetMessageTime()), {}};
  EXPECT_FALSE(window.PreTranslate(escape));
  EXPECT_TRUE(window.LogWindow1().PreTranslate(escape));
  EXPECT_FALSE(IsWindowVisible(window.LogHandle()));
  EXPECT_TRUE(IsWindowVisible(window.Handle()));
}

// What the busy window looked like, seen from a timer that runs while the
// form waits for the host; then "Annulla" is clicked.
struct BusyLook {
  MainWindow* window = nullptr;
  bool seen = false;
  bool all_disabled = true;
  bool annulla_shown = false;
  bool progress_shown = false;
};
BusyLook* busy_look = nullptr;

void CALLBACK LookAtTheBusyWindow(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  BusyLook& look = *busy_look;
  look.seen = true;
  for (const ControlSpec& spec : kControls) {
    look.all_disabled = look.all_disabled && !IsWindowEnabled(look.window->Control(spec.id));
  }
  HWND annulla = look.window->Control(kBtnAnnulla);
  look.annulla_shown = IsWindowVisible(annulla) && IsWindowEnabled(annulla);
  look.progress_shown = IsWindowVisible(look.window->Control(kPrgAvanzamento));
  PostMessageA(annulla, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(annulla, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

TEST_F(WindowTest, EveryFieldAndButtonIsDrawnDisabledWhileBusyAndAnnullaCancels) {
  ASSERT_FALSE(SilentHost().empty()) << "run by window_under_wine.py";
  MainWindow& window = Open();
  LogOnAt(window, SilentHost(), "Secret1");
  window.ShowPage(3);
  Type(window.Control(kEdtLibData), "mylib");
  Type(window.Control(kEdtFileData), "customers");
  BusyLook look{&window};
  busy_look = &look;
  SetTimer(nullptr, 0, 1, &LookAtTheBusyWindow);
  Click(window.Control(kButton3));
  busy_look = nullptr;

  EXPECT_TRUE(look.seen);
  EXPECT_TRUE(look.all_disabled);
  EXPECT_TRUE(look.annulla_shown);
  EXPECT_TRUE(look.progress_shown);
  EXPECT_EQ(window.StatusText(), "GetData: annullato");
  EXPECT_TRUE(desktop_.errors.empty());
  for (const ControlSpec& spec : kControls) {
    EXPECT_TRUE(IsWindowEnabled(window.Control(spec.id))) << spec.name;
  }
  EXPECT_FALSE(IsWindowVisible(window.Control(kBtnAnnulla)));
  EXPECT_FALSE(IsWindowVisible(window.Control(kPrgAvanzamento)));
}

TEST_F(WindowTest, APutFilesWithALongLineEndsWithTheWarningBox) {
  ASSERT_FALSE(Host().empty()) << "run by window_under_wine.py";
  const std::string local = folder_ + "LONG.RPGLE";
  WriteFileBytes(local, std::string(120, 'L') + "\r\nSHORT\r\n");
  MainWindow& window = Open();
  LogOnAs(window, "Secret1");
  window.ShowPage(2);
  Type(window.Control(kEdtLibDest), "newlib");
  Type(window.Control(kEdtFileDest), "qrpglesrc");
  desktop_.chosen = {local};
  Click(window.Control(kButton4));
  Click(window.Control(kButton2));
  DeleteFileA(local.c_str());

  ASSERT_TRUE(desktop_.errors.empty()) << desktop_.errors.front().text;
  ASSERT_EQ(desktop_.warnings.size(), 1u);
  EXPECT_EQ(desktop_.warnings[0].title, "win32_window_test");
  EXPECT_EQ(
      desktop_.warnings[0].lines,
      std::vector<std::string>{"LONG.RPGLE: 1 riga oltre i 100 caratteri, troncata dall'host"});
  EXPECT_EQ(window.StatusText(), "1 avviso \xB7 1 membro in NEWLIB/QRPGLESRC");
  char tip[256] = {};
  SendMessageA(window.Control(kStatusLine), SB_GETTIPTEXTA, MAKEWPARAM(0, sizeof tip),
               reinterpret_cast<LPARAM>(tip));
  EXPECT_EQ(std::string(tip), window.StatusText());
}

// The processor time the program has used so far, all its threads', in seconds.
double ProcessorSeconds() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                               time.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

struct Cost {
  double wall = 0;       // seconds
  double processor = 0;  // seconds of the program's threads
};

// Get Files of the 200 members of BIGLIB/QRPGLESRC; what it cost.
Cost GetFilesOfTwoHundred(MainWindow& window) {
  std::string list;
  for (int number = 1; number <= 200; ++number) {
    char name[8];
    std::snprintf(name, sizeof name, "M%03d\n", number);
    list += name;
  }
  window.SetText(kEdtLib, "BIGLIB");
  window.SetText(kEdtFile, "QRPGLESRC");
  window.SetText(kEdtMemberList, list);
  LARGE_INTEGER frequency{};
  LARGE_INTEGER start{};
  LARGE_INTEGER end{};
  QueryPerformanceFrequency(&frequency);
  const double processor = ProcessorSeconds();
  QueryPerformanceCounter(&start);
  Click(window.Control(kButton1));
  QueryPerformanceCounter(&end);
  return {
      static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart),
      ProcessorSeconds() - processor};
}

// A benchmark figure rather than a test of speed: the times are printed, and
// only the log's completeness is checked.
TEST_F(WindowTest, AnOpenLogWindowGetsEveryLineOfAGetFilesOfTwoHundredMembers) {
  ASSERT_FALSE(Host().empty()) << "run by window_under_wine.py";
  MainWindow& window = Open();
  LogOnAs(window, "Secret1");
  const Cost closed = GetFilesOfTwoHundred(window);
  ASSERT_TRUE(desktop_.errors.empty()) << desktop_.errors.front().text;
  Click(window.Control(kBtnRegistro));
  const Cost open = GetFilesOfTwoHundred(window);
  ASSERT_TRUE(desktop_.errors.empty()) << desktop_.errors.front().text;
  std::printf(
      "Get Files of 200 members: log closed %.3f s, log open %.3f s, ratio %.2f; "
      "processor closed %.3f s, open %.3f s, ratio %.2f\n",
      closed.wall, open.wall, open.wall / closed.wall, closed.processor, open.processor,
      open.processor / closed.processor);

  HWND edit = GetDlgItem(window.LogHandle(), kEdtLog);
  const std::string shown = TextOf(edit, static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1);
  std::string expected;
  for (const std::string& line : window.Form().Log().Lines()) expected += line + "\r\n";
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(window.StatusText(), "Get Files: 200 membri in BIGLIB\\QRPGLESRC");
}

TEST_F(WindowTest, DroppedFilesAreAddedToThePutFilesList) {
  MainWindow& window = Open();
  desktop_.chosen = {"C:\\src\\A.RPGLE"};
  Click(window.Control(kButton4));
  constexpr char kNames[] = "C:\\drop\\B.CLLE\0C:\\drop\\C.PF\0";
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof kNames);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), kNames, sizeof kNames);
  GlobalUnlock(memory);
  SendMessageA(window.Control(kEdtFilesDest), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  EXPECT_EQ(window.Text(kEdtFilesDest), "C:\\src\\A.RPGLE\nC:\\drop\\B.CLLE\nC:\\drop\\C.PF");
  // Typing does not reach it.
  Type(window.Control(kEdtFilesDest), "x");
  EXPECT_EQ(window.Text(kEdtFilesDest), "C:\\src\\A.RPGLE\nC:\\drop\\B.CLLE\nC:\\drop\\C.PF");
}

TEST_F(WindowTest, InputDuringAnOperationIsDiscardedAndEscCancelsIt) {
  ASSERT_FALSE(SilentHost().empty()) << "run by window_under_wine.py";
  MainWindow& window = Open();
  LogOnAt(window, SilentHost(), "Secret1");
  window.ShowPage(3);
  Type(window.Control(kEdtLibData), "mylib");
  Type(window.Control(kEdtFileData), "customers");
  // Typed and clicked while the host is waited for, then Esc.
  PostMessageA(window.Control(kEdtLibData), WM_CHAR, 'z', 1);
  PostMessageA(window.Control(kButton3), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(window.Control(kButton3), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  PostMessageA(window.Control(kEdtFileData), WM_KEYDOWN, VK_ESCAPE, 1);
  Click(window.Control(kButton3));
  HandlePendingMessages();
  EXPECT_TRUE(desktop_.errors.empty());
  EXPECT_EQ(window.StatusText(), "GetData: annullato");
  EXPECT_EQ(window.Text(kEdtLibData), "MYLIB");
  EXPECT_TRUE(IsWindowEnabled(window.Control(kPgData)));
}

TEST_F(WindowTest, CloseRequestDuringAnOperationClosesOnceItHasEnded) {
  ASSERT_FALSE(SilentHost().empty()) << "run by window_under_wine.py";
  MainWindow& window = Open();
  LogOnAt(window, SilentHost(), "Secret1");
  window.ShowPage(3);
  Type(window.Control(kEdtLibData), "mylib");
  Type(window.Control(kEdtFileData), "customers");
  PostMessageA(window.Handle(), WM_CLOSE, 0, 0);
  Click(window.Control(kButton3));
  HandlePendingMessages();
  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_EQ(ProfileValue(SettingsFile(), "Sistema"), SilentHost());
}

// Where the host keeps its files, as window_under_wine.py tells it.
std::string HostRoot() {
  const char* root = std::getenv("VELMORA_TEST_HOST_ROOT");
  return root == nullptr ? "" : root;
}

double SecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// The records of MYLIB/LARGE on the host, about 60 MB, with the given line
// ends: at loopback speed its transfer lasts long enough for a click.
std::string LargeMember(const std::string& line_end) {
  std::string text;
  text.reserve(1'500'000 * (40 + line_end.size()));
  for (int record = 0; record < 1'500'000; ++record) {
    text += "R" + std::to_string(10'000'000 + record) + std::string(31, ' ') + line_end;
  }
  return text;
}

// What a full-speed transfer showed, seen from a timer that runs whenever the
// window takes its messages: when Annulla was first painted, and when it was
// clicked, as the system posts a click, once the bytes were flowing.
struct FullSpeedVisit {
  MainWindow* window = nullptr;
  LARGE_INTEGER start{};
  double drawn_after = -1;  // seconds from the start
  double clicked_after = -1;
  bool annulla_shown = false;
  bool progress_shown = false;
};
FullSpeedVisit* full_speed_visit = nullptr;

LRESULT CALLBACK NoteAnnullasPaint(HWND button, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR, DWORD_PTR) {
  FullSpeedVisit* visit = full_speed_visit;
  if (message == WM_PAINT && visit != nullptr && visit->drawn_after < 0) {
    visit->drawn_after = SecondsSince(visit->start);
  }
  return DefSubclassProc(button, message, wparam, lparam);
}

void CALLBACK ClickAnnullaOnceTheBytesFlow(HWND, UINT, UINT_PTR timer, DWORD) {
  FullSpeedVisit& visit = *full_speed_visit;
  const std::string status = visit.window->StatusText();
  if (status.starts_with("0 byte") || status.find(" MB") == std::string::npos) return;
  KillTimer(nullptr, timer);
  visit.clicked_after = SecondsSince(visit.start);
  HWND annulla = visit.window->Control(kBtnAnnulla);
  visit.annulla_shown = IsWindowVisible(annulla) && IsWindowEnabled(annulla);
  visit.progress_shown = IsWindowVisible(visit.window->Control(kPrgAvanzamento));
  PostMessageA(annulla, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(annulla, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// GetData and SetData of a large member at full speed over loopback:
// Annulla is drawn while the bytes flow and takes a click. GetData stops and
// leaves the local file as it was; SetData lets the member under way go
// whole, since a member cut in the middle would be lost on the host, and
// says so. The times are printed, not checked.
TEST_F(WindowTest, AnnullaIsDrawnAndTakesAClickDuringAFullSpeedTransfer) {
  ASSERT_FALSE(HostRoot().empty()) << "run by window_under_wine.py";
  MainWindow& window = Open();
  LogOnAs(window, "Secret1");
  window.SetText(kEdtLibData, "MYLIB");
  window.SetText(kEdtFileData, "LARGE");
  window.SetText(kEdtLibSData, "MYLIB");
  window.SetText(kEdtFileSData, "LARGE");
  const std::string local = folder_ + "MYLIB\\LARGE.DATA";
  CreateDirectoryA((folder_ + "MYLIB").c_str(), nullptr);
  const std::string large_local = LargeMember("\r\n");
  struct Transfer {
    const char* name;
    int page;
    ControlId button;
    std::string before;  // the local file
    std::string status;
  };
  const Transfer transfers[] = {
      {"GetData", 3, kButton3, "OLD\r\n", "GetData: annullato"},
      {"SetData", 4, kButton5, large_local,
       "SetData: 1500000 righe in MYLIB/LARGE.LARGE, inviate per intero: l'annullamento e' "
       "giunto durante l'invio"},
  };
  HWND annulla = window.Control(kBtnAnnulla);
  ASSERT_TRUE(SetWindowSubclass(annulla, &NoteAnnullasPaint, 1, 0));
  for (const Transfer& run : transfers) {
    SCOPED_TRACE(run.name);
    WriteFileBytes(local, run.before);
    window.ShowPage(run.page);
    FullSpeedVisit visit{&window};
    full_speed_visit = &visit;
    QueryPerformanceCounter(&visit.start);
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, &ClickAnnullaOnceTheBytesFlow);
    Click(window.Control(run.button));
    KillTimer(nullptr, timer);
    const double ended_after = SecondsSince(visit.start);
    full_speed_visit = nullptr;

    ASSERT_TRUE(desktop_.errors.empty()) << desktop_.errors.front().text;
    ASSERT_GE(visit.clicked_after, 0);
    EXPECT_GE(visit.drawn_after, 0);
    EXPECT_LE(visit.drawn_after, visit.clicked_after);
    EXPECT_TRUE(visit.annulla_shown);
    EXPECT_TRUE(visit.progress_shown);
    EXPECT_EQ(window.StatusText(), run.status);
    EXPECT_TRUE(ReadFileBytes(local) == run.before);
    std::printf(
        "%s at full speed: Annulla drawn after %.3f s, clicked after %.3f s, the run ended "
        "%.3f s after the click\n",
        run.name, visit.drawn_after, visit.clicked_after, ended_after - visit.clicked_after);
  }
  RemoveWindowSubclass(annulla, &NoteAnnullasPaint, 1);
  const std::string member = ReadFileBytes(HostRoot() + "MYLIB\\LARGE\\LARGE.MBR");
  EXPECT_EQ(std::count(member.begin(), member.end(), '\n'), 1'500'000);
  EXPECT_TRUE(member.ends_with("R11499999\n")) << member.substr(member.size() - 60);
}

// Esc during a Get Files of 200 members, pressed from a timer once members
// are being fetched: first in the open log, which it closes; then as Windows
// delivers a key while every control is disabled: with no window holding the
// focus, a system key to the active window.
struct EscapeVisit {
  MainWindow* window = nullptr;
  int presses = 0;
  bool log_closed = false;
};
EscapeVisit* escape_visit = nullptr;

void CALLBACK PressEscapeInTheLogThenTheWindow(HWND, UINT, UINT_PTR timer, DWORD) {
  EscapeVisit& visit = *escape_visit;
  if (visit.window->StatusText().find("/200 ") == std::string::npos) return;
  HWND log = visit.window->LogHandle();
  if (visit.presses++ == 0) {
    HWND text = GetDlgItem(log, kEdtLog);
    SetFocus(text);
    PostMessageA(text, WM_KEYDOWN, VK_ESCAPE, 1);
    return;
  }
  KillTimer(nullptr, timer);
  visit.log_closed = !IsWindowVisible(log);
  PostMessageA(visit.window->Handle(), WM_SYSKEYDOWN, VK_ESCAPE, 1);
}

// The names of the regular files in a folder.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::error_code failure;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST_F(WindowTest, EscClosesTheLogAndCancelsAGetFilesStartedByMouseOrKeyboard) {
  ASSERT_FALSE(Host().empty()) << "run by window_under_wine.py";
  std::string list;
  for (int number = 1; number <= 200; ++number) {
    char name[8];
    std::snprintf(name, sizeof name, "M%03d\n", number);
    list += name;
  }
  for (const bool by_keyboard : {false, true}) {
    SCOPED_TRACE(by_keyboard ? "Enter on Esegui" : "a click on Esegui");
    RemoveLocalFiles();
    MainWindow& window = Open();
    LogOnAs(window, "Secret1");
    window.SetText(kEdtLib, "BIGLIB");
    window.SetText(kEdtFile, "QRPGLESRC");
    window.SetText(kEdtMemberList, list);
    Click(window.Control(kBtnRegistro));
    ASSERT_TRUE(IsWindowVisible(window.LogHandle()));
    EscapeVisit visit{&window};
    escape_visit = &visit;
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, &PressEscapeInTheLogThenTheWindow);
    if (by_keyboard) {
      EXPECT_TRUE(Press(window, window.Control(kButton1), VK_RETURN));
    } else {
      Click(window.Control(kButton1));
    }
    KillTimer(nullptr, timer);
    escape_visit = nullptr;

    ASSERT_TRUE(desktop_.errors.empty()) << desktop_.errors.front().text;
    EXPECT_EQ(visit.presses, 2);
    EXPECT_TRUE(visit.log_closed);
    EXPECT_TRUE(IsWindowVisible(window.Handle()));
    const std::string status = window.StatusText();
    const std::string lead = "Get Files: annullato dopo ";
    const std::string tail = " di 200 membri";
    ASSERT_TRUE(status.starts_with(lead) && status.ends_with(tail)) << status;
    const std::size_t written =
        std::stoul(status.substr(lead.size(), status.size() - lead.size() - tail.size()));
    EXPECT_LT(written, 200u);
    // The members written before the cancel, each with its description, and nothing else.
    std::vector<std::string> expected;
    for (std::size_t number = 1; number <= written; ++number) {
      char name[8];
      std::snprintf(name, sizeof name, "M%03zu", number);
      expected.insert(expected.end(), {name, std::string(name) + ".TEXT"});
    }
    std::vector<std::string> files = FilesIn(folder_ + "BIGLIB\\QRPGLESRC");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, expected);
    for (const ControlSpec& spec : kControls) {
      EXPECT_TRUE(IsWindowEnabled(window.Control(spec.id))) << spec.name;
    }
  }
}

// What the warnings box showed, seen from a timer inside its modal loop:
// its field's text, style and lines, the widest of them drawn in the field's
// font, and what "Copia" put on the clipboard; then OK.
struct WarningsVisit {
  HWND owner = nullptr;
  bool seen = false;
  std::string text;
  LONG_PTR style = 0;
  int lines = 0;
  int widest = 0;  // pixels
  int room = 0;    // the width the field formats its text in
  std::string copied;
};
WarningsVisit* warnings_visit = nullptr;

BOOL CALLBACK NoteWarningsBox(HWND window, LPARAM found) {
  if (GetWindow(window, GW_OWNER) != warnings_visit->owner || !IsWindowVisible(window) ||
      GetDlgItem(window, kWarningsList) == nullptr) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT); data != nullptr) {
    text = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

void CALLBACK ReadTheWarningsBox(HWND, UINT, UINT_PTR timer, DWORD) {
  WarningsVisit& visit = *warnings_visit;
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &NoteWarningsBox, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return;
  KillTimer(nullptr, timer);
  visit.seen = true;
  HWND field = GetDlgItem(box, kWarningsList);
  visit.text = TextOf(field, 4096);
  visit.style = GetWindowLongPtrA(field, GWL_STYLE);
  visit.lines = static_cast<int>(SendMessageA(field, EM_GETLINECOUNT, 0, 0));
  RECT room{};
  SendMessageA(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
  visit.room = room.right - room.left;
  HDC context = GetDC(field);
  HGDIOBJ old =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0)));
  for (int line = 0; line < visit.lines; ++line) {
    const auto start = static_cast<WPARAM>(SendMessageA(field, EM_LINEINDEX, line, 0));
    const auto length = static_cast<int>(SendMessageA(field, EM_LINELENGTH, start, 0));
    std::string shown(static_cast<std::size_t>(std::max(length, 2)), '\0');
    *reinterpret_cast<WORD*>(shown.data()) = static_cast<WORD>(shown.size());
    SendMessageA(field, EM_GETLINE, line, reinterpret_cast<LPARAM>(shown.data()));
    SIZE extent{};
    GetTextExtentPoint32A(context, shown.c_str(), length, &extent);
    visit.widest = std::max(visit.widest, static_cast<int>(extent.cx));
  }
  SelectObject(context, old);
  ReleaseDC(field, context);
  Click(GetDlgItem(box, kWarningsCopy));
  visit.copied = ClipboardText();
  Click(GetDlgItem(box, IDOK));
}

TEST_F(WindowTest, TheWarningsBoxWrapsEachWarningAtItsWidthAndCopiesThem) {
  MainWindow& window = Open();
  const std::vector<std::string> warnings = {
      "ORD001.RPGLE: 3 caratteri senza corrispondenza nel CCSID 280 dell'host, sostituiti: "
      "righe 12, 40 e 233; il membro sull'host non e' uguale al file locale",
      "LONG.RPGLE: 1 riga oltre i 100 caratteri, troncata dall'host",
      "CUSTINQ.RPGLE: 7 caratteri senza corrispondenza nel CCSID 280 dell'host, sostituiti: "
      "righe 1, 2, 3, 5, 8, 13 e 21; il membro sull'host non e' uguale al file locale"};
  WarningsVisit visit;
  visit.owner = window.Handle();
  warnings_visit = &visit;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, &ReadTheWarningsBox);
  SystemDesktop().ShowWarnings(window.Handle(), "Velmora", warnings);
  KillTimer(nullptr, timer);
  warnings_visit = nullptr;

  ASSERT_TRUE(visit.seen);
  EXPECT_EQ(visit.text, warnings[0] + "\r\n\r\n" + warnings[1] + "\r\n\r\n" + warnings[2]);
  // No horizontal scrolling: the field wraps.
  EXPECT_FALSE(visit.style & (WS_HSCROLL | ES_AUTOHSCROLL));
  EXPECT_TRUE(visit.style & ES_MULTILINE);
  // Three paragraphs and the two empty lines between them, and more: the
  // long ones take several lines each, none wider than the field.
  EXPECT_GT(visit.lines, 5);
  EXPECT_GT(visit.widest, 0);
  EXPECT_LE(visit.widest, visit.room);
  EXPECT_EQ(visit.copied, warnings[0] + "\r\n" + warnings[1] + "\r\n" + warnings[2] + "\r\n");
  EXPECT_TRUE(IsWindowEnabled(window.Handle()));
}

TEST(ChosenPaths, OneFileOrAFolderAndItsFiles) {
  EXPECT_EQ(ChosenPaths("C:\\src\\A.RPGLE\0"), std::vector<std::string>{"C:\\src\\A.RPGLE"});
  EXPECT_EQ(ChosenPaths("C:\\src\0A.RPGLE\0B.CLLE\0"),
            (std::vector<std::string>{"C:\\src\\A.RPGLE", "C:\\src\\B.CLLE"}));
  EXPECT_EQ(ChosenPaths("C:\\\0A.RPGLE\0B.CLLE\0"),
            (std::vector<std::string>{"C:\\A.RPGLE", "C:\\B.CLLE"}));
  EXPECT_TRUE(ChosenPaths("\0").empty());
}

}  // namespace
}  // namespace velmora::win32
