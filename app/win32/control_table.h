// The native window's controls: their IDs, the names they have on the Qt
// window, their kinds, captions, tab pages, places and sizes at 96 DPI and
// how they follow a resize. Within a page the table is in tab order.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace velmora::win32 {

enum ControlId : int {
  kPgData = 100,
  kTabSheet1,
  kTabSheet2,
  kTabSheet3,
  kTabSheet4,
  kTabSheet5,
  kStatusLine,
  kLabel2 = 110,
  kEdtSistema,
  kLabel3,
  kEdtUtente,
  kLabel4,
  kEdtPassword,
  kChkPassivo,
  kChkTLS,
  kLabel6,
  kLabel1,
  kEdtLib,
  kLabel5,
  kEdtFile,
  kEdtMemberList,
  kButton1,
  kLabel8,
  kEdtLibDest,
  kLabel9,
  kEdtFileDest,
  kButton4,
  kEdtFilesDest,
  kButton2,
  kLabel7,
  kEdtLibData,
  kLabel10,
  kEdtFileData,
  kButton3,
  kLabel11,
  kEdtLibSData,
  kLabel12,
  kEdtFileSData,
  kButton5,
};

enum class ControlKind {
  kLabel,
  kCredit,        // the blue, centred, clickable credit label
  kEdit,          // single line, letters become capitals
  kPassword,      // single line, shows '*', keeps the case
  kList,          // multi-line, both scroll bars, no word wrap
  kReadOnlyList,  // the same, not typed into
  kButton,
  kCheckBox,  // checked and unchecked by click or Space
};

// How a control follows its page when the window is resized: kept at its
// place, kept at the bottom, kept at the bottom and as much wider as the
// page, or as much wider and taller as the page.
enum class Anchor { kTopLeft, kBottomLeft, kBottomStretched, kGrows };

// Places and sizes in pixels at 96 DPI, relative to the tab page. A label
// without a size takes its caption's size.
struct DesignRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ControlSpec {
  int id;
  std::string_view name;
  ControlKind kind;
  std::string_view caption;
  int page;  // 0 for TabSheet1 .. 4 for TabSheet5
  DesignRect place;
  Anchor anchor = Anchor::kTopLeft;
  int typing_limit = 0;  // characters a user may type or paste; 0: none
};

struct PageSpec {
  int id;
  std::string_view name;
  std::string_view caption;
};

inline constexpr std::array<PageSpec, 5> kPages = {{
    {kTabSheet1, "TabSheet1", "AS400"},
    {kTabSheet2, "TabSheet2", "Get Files"},
    {kTabSheet3, "TabSheet3", "Put Files"},
    {kTabSheet4, "TabSheet4", "GetData"},
    {kTabSheet5, "TabSheet5", "SetData"},
}};

// The page shown at start: "Get Files".
inline constexpr int kFirstPage = 1;

// IBM i passwords at password level 2 or 3 keep their case and are up to 128
// characters long.
inline constexpr int kPasswordLimit = 128;
inline constexpr int kUserLimit = 10;

using enum ControlKind;

inline constexpr std::array<ControlSpec, 32> kControls = {{
    {kLabel2, "Label2", kLabel, "Sistema:", 0, {8, 32}},
    {kEdtSistema, "edtSistema", kEdit, "", 0, {90, 28, 171, 21}},
    {kLabel3, "Label3", kLabel, "ID Utente:", 0, {8, 62}},
    {kEdtUtente, "edtUtente", kEdit, "", 0, {90, 58, 171, 21}, Anchor::kTopLeft, kUserLimit},
    {kLabel4, "Label4", kLabel, "Parola d'ordine:", 0, {8, 92}},
    {kEdtPassword,
     "edtPassword",
     kPassword,
     "",
     0,
     {90, 88, 171, 21},
     Anchor::kTopLeft,
     kPasswordLimit},
    {kChkPassivo, "chkPassivo", kCheckBox, "Modo passivo", 0, {90, 116, 171, 17}},
    {kChkTLS, "chkTLS", kCheckBox, "Connessione sicura (TLS)", 0, {90, 138, 171, 17}},
    {kLabel6, "Label6", kCredit, "by Orvath", 0, {120, 272, 26, 13}, Anchor::kBottomStretched},

    {kLabel1, "Label1", kLabel, "Libreria", 1, {0, 0}},
    {kEdtLib, "EdtLib", kEdit, "", 1, {0, 16, 121, 21}},
    {kLabel5, "Label5", kLabel, "Nome File", 1, {128, 0}},
    {kEdtFile, "EdtFile", kEdit, "", 1, {128, 16, 121, 21}},
    {kEdtMemberList, "edtMemberList", kList, "", 1, {0, 40, 274, 256}, Anchor::kGrows},
    {kButton1, "Button1", kButton, "Esegui", 1, {0, 298, 75, 25}, Anchor::kBottomLeft},

    {kLabel8, "Label8", kLabel, "Libreria", 2, {0, 0}},
    {kEdtLibDest, "edtLibDest", kEdit, "", 2, {0, 16, 121, 21}},
    {kLabel9, "Label9", kLabel, "Nome File", 2, {128, 0}},
    {kEdtFileDest, "EdtFileDest", kEdit, "", 2, {128, 16, 121, 21}},
    {kButton4, "Button4", kButton, "Carica Files", 2, {2, 42, 75, 25}},
    {kEdtFilesDest, "edtFilesDest", kReadOnlyList, "", 2, {0, 72, 274, 224}, Anchor::kGrows},
    {kButton2, "Button2", kButton, "Esegui", 2, {0, 298, 75, 25}, Anchor::kBottomLeft},

    {kLabel7, "Label7", kLabel, "Libreria", 3, {0, 0}},
    {kEdtLibData, "EdtLibData", kEdit, "", 3, {0, 16, 121, 21}},
    {kLabel10, "Label10", kLabel, "Nome File", 3, {128, 0}},
    {kEdtFileData, "EdtFileData", kEdit, "", 3, {128, 16, 121, 21}},
    {kButton3, "Button3", kButton, "Esegui", 3, {0, 298, 75, 25}, Anchor::kBottomLeft},

    {kLabel11, "Label11", kLabel, "Libreria", 4, {0, 0}},
    {kEdtLibSData, "EdtLibSData", kEdit, "", 4, {0, 16, 121, 21}},
    {kLabel12, "Label12", kLabel, "Nome File", 4, {128, 0}},
    {kEdtFileSData, "EdtFileSData", kEdit, "", 4, {128, 16, 121, 21}},
    {kButton5, "Button5", kButton, "Esegui", 4, {0, 298, 75, 25}, Anchor::kBottomLeft},
}};

// The entry of the control named name, if there is one.
const ControlSpec* FindControl(std::string_view name);
const ControlSpec* FindControl(int id);

}  // namespace velmora::win32
