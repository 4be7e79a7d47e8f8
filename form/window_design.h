// The main window's design, once for every view: each control with its kind,
// caption, tab page, place and size, how it follows a resize, its typing
// limit and its place in the tab order; the window's place and size; the
// arithmetic that places a control on a page of any size at any DPI; the
// title and the work folder the window takes; and the Put Files menu's words.
// A view creates its controls from these tables and names them by ControlId.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// Every control of the window. The frame's controls come first; then each
// page's controls, page by page and within a page in tab order, in the order
// of kControls.
enum class ControlId : int {
  kPgData,
  kTabSheet1,
  kTabSheet2,
  kTabSheet3,
  kTabSheet4,
  kTabSheet5,
  kStatusLine,
  // The status bar's parts after its text, left to right.
  kPrgAvanzamento,
  kBtnAnnulla,
  kLblCartella,
  kBtnRiprendi,
  kBtnRegistro,

  kLabel2,
  kEdtSistema,
  kLabel3,
  kEdtUtente,
  kLabel4,
  kEdtPassword,
  kChkPassivo,
  kChkTLS,
  kLabel13,
  kEdtConnessioni,
  kLabel14,
  kEdtCCSID,
  kChkDateSorgente,
  kLabel6,

  kLabel1,
  kEdtLib,
  kLabel5,
  kEdtFile,
  kEdtMemberList,
  kButton1,
  kBtnElenca,
  kChkSoloModificati,

  kLabel8,
  kEdtLibDest,
  kLabel9,
  kEdtFileDest,
  kButton4,
  kEdtFilesDest,
  kButton2,
  kChkSoloModificatiDest,

  kLabel7,
  kEdtLibData,
  kLabel10,
  kEdtFileData,
  kLabel15,
  kCmbFormato,
  kButton3,

  kLabel11,
  kEdtLibSData,
  kLabel12,
  kEdtFileSData,
  kLabel16,
  kCmbFormatoS,
  kButton5,
};

enum class ControlKind {
  kLabel,
  kCredit,        // blue, centred, clickable: opens an address or a folder
  kEdit,          // single line, letters become capitals
  kPassword,      // single line, shows '*', keeps the case
  kList,          // multi-line, both scroll bars, no word wrap
  kReadOnlyList,  // the same, not typed into
  kButton,
  kCheckBox,     // checked and unchecked by click or Space
  kSpinBox,      // a whole number from minimum to maximum
  kComboBox,     // typed into, or one of its choices picked
  kChoiceBox,    // one of its choices picked, never typed into
  kProgressBar,  // how far an operation has come
  kLink,         // blue, clickable, reached by Tab and pressed by Enter or Space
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

  bool operator==(const DesignRect&) const = default;
};

struct ControlSpec {
  ControlId id;
  std::string_view name;
  ControlKind kind;
  std::string_view caption;
  int page;  // 0 for TabSheet1 .. 4 for TabSheet5
  DesignRect place;
  Anchor anchor = Anchor::kTopLeft;
  int typing_limit = 0;  // characters a user may type or paste; 0: none
  // A combo box's choices; a spin box's range.
  std::span<const std::string_view> choices = {};
  int minimum = 0;
  int maximum = 0;
};

struct PageSpec {
  ControlId id;
  std::string_view name;
  std::string_view caption;
};

// The status bar's parts after its text. A part without a width takes its
// caption's. Shown: always, or only while an operation runs (busy), or only
// after a Get Files that wrote files (folder), or in the same place after a
// Get Files or Put Files that stopped before its end (resume).
enum class StatusPartShown { kAlways, kBusy, kFolder, kResume };

struct StatusPartSpec {
  ControlId id;
  std::string_view name;
  ControlKind kind;
  std::string_view caption;
  int width;
  StatusPartShown shown;
};

inline constexpr std::array<PageSpec, 5> kPages = {{
    {ControlId::kTabSheet1, "TabSheet1", "AS400"},
    {ControlId::kTabSheet2, "TabSheet2", "Get Files"},
    {ControlId::kTabSheet3, "TabSheet3", "Put Files"},
    {ControlId::kTabSheet4, "TabSheet4", "GetData"},
    {ControlId::kTabSheet5, "TabSheet5", "SetData"},
}};

// The page shown at start: "Get Files".
inline constexpr int kFirstPage = 1;

inline constexpr std::string_view kTabControlName = "PgData";
inline constexpr std::string_view kStatusLineName = "StatusLine";

// IBM i passwords at password level 2 or 3 keep their case and are up to 128
// characters long.
inline constexpr int kPasswordLimit = 128;
inline constexpr int kUserLimit = 10;

// The CCSIDs offered: the host's own (empty) and the usual ASCII ones.
inline constexpr std::array<std::string_view, 5> kCcsidChoices = {
    "", "1208 UTF-8", "1252 Windows", "819 ISO 8859-1", "923 ISO 8859-15"};
// The CCSID a choice or a typed text stands for: its text before the first
// blank, without surrounding blanks ("1208 UTF-8" is "1208").
std::string CcsidOfChoice(std::string_view text);
// The choice that shows ccsid (a stored number): the offered one that stands
// for it, else ccsid itself.
std::string ChoiceOfCcsid(std::string_view ccsid);

// How GetData and SetData move a file's records: as text lines, or as CSV
// with the numbers converted by the host. Each tab has its own control, and
// the two show one choice.
inline constexpr std::array<std::string_view, 2> kFormatChoices = {"Testo", "CSV"};

inline constexpr std::array<ControlSpec, 44> kControls = {{
    {ControlId::kLabel2, "Label2", ControlKind::kLabel, "Sistema:", 0, {8, 32}},
    {ControlId::kEdtSistema, "edtSistema", ControlKind::kEdit, "", 0, {90, 28, 171, 21}},
    {ControlId::kLabel3, "Label3", ControlKind::kLabel, "ID Utente:", 0, {8, 62}},
    {ControlId::kEdtUtente,
     "edtUtente",
     ControlKind::kEdit,
     "",
     0,
     {90, 58, 171, 21},
     Anchor::kTopLeft,
     kUserLimit},
    {ControlId::kLabel4, "Label4", ControlKind::kLabel, "Parola d'ordine:", 0, {8, 92}},
    {ControlId::kEdtPassword,
     "edtPassword",
     ControlKind::kPassword,
     "",
     0,
     {90, 88, 171, 21},
     Anchor::kTopLeft,
     kPasswordLimit},
    {ControlId::kChkPassivo,
     "chkPassivo",
     ControlKind::kCheckBox,
     "Modo passivo",
     0,
     {90, 116, 171, 17}},
    {ControlId::kChkTLS,
     "chkTLS",
     ControlKind::kCheckBox,
     "Connessione sicura (TLS)",
     0,
     {90, 138, 171, 17}},
    {ControlId::kLabel13, "Label13", ControlKind::kLabel, "Connessioni:", 0, {8, 166}},
    {ControlId::kEdtConnessioni,
     "edtConnessioni",
     ControlKind::kSpinBox,
     "",
     0,
     {90, 162, 50, 21},
     Anchor::kTopLeft,
     0,
     {},
     1,
     8},
    {ControlId::kLabel14, "Label14", ControlKind::kLabel, "CCSID:", 0, {8, 194}},
    {ControlId::kEdtCCSID,
     "edtCCSID",
     ControlKind::kComboBox,
     "",
     0,
     {90, 190, 171, 21},
     Anchor::kTopLeft,
     0,
     kCcsidChoices},
    {ControlId::kChkDateSorgente,
     "chkDateSorgente",
     ControlKind::kCheckBox,
     "Date sorgente",
     0,
     {90, 218, 171, 17}},
    {ControlId::kLabel6,
     "Label6",
     ControlKind::kCredit,
     "by Orvath",
     0,
     {120, 272, 26, 13},
     Anchor::kBottomStretched},

    {ControlId::kLabel1, "Label1", ControlKind::kLabel, "Libreria", 1, {0, 0}},
    {ControlId::kEdtLib, "EdtLib", ControlKind::kEdit, "", 1, {0, 16, 121, 21}},
    {ControlId::kLabel5, "Label5", ControlKind::kLabel, "Nome File", 1, {128, 0}},
    {ControlId::kEdtFile, "EdtFile", ControlKind::kEdit, "", 1, {128, 16, 121, 21}},
    {ControlId::kEdtMemberList,
     "edtMemberList",
     ControlKind::kList,
     "",
     1,
     {0, 40, 274, 256},
     Anchor::kGrows},
    {ControlId::kButton1,
     "Button1",
     ControlKind::kButton,
     "Esegui",
     1,
     {0, 298, 75, 25},
     Anchor::kBottomLeft},
    {ControlId::kBtnElenca,
     "btnElenca",
     ControlKind::kButton,
     "Elenca",
     1,
     {80, 298, 75, 25},
     Anchor::kBottomLeft},
    {ControlId::kChkSoloModificati,
     "chkSoloModificati",
     ControlKind::kCheckBox,
     "Solo modificati",
     1,
     {162, 302, 110, 17},
     Anchor::kBottomLeft},

    {ControlId::kLabel8, "Label8", ControlKind::kLabel, "Libreria", 2, {0, 0}},
    {ControlId::kEdtLibDest, "edtLibDest", ControlKind::kEdit, "", 2, {0, 16, 121, 21}},
    {ControlId::kLabel9, "Label9", ControlKind::kLabel, "Nome File", 2, {128, 0}},
    {ControlId::kEdtFileDest, "EdtFileDest", ControlKind::kEdit, "", 2, {128, 16, 121, 21}},
    {ControlId::kButton4, "Button4", ControlKind::kButton, "Carica Files", 2, {2, 42, 75, 25}},
    {ControlId::kEdtFilesDest,
     "edtFilesDest",
     ControlKind::kReadOnlyList,
     "",
     2,
     {0, 72, 274, 224},
     Anchor::kGrows},
    {ControlId::kButton2,
     "Button2",
     ControlKind::kButton,
     "Esegui",
     2,
     {0, 298, 75, 25},
     Anchor::kBottomLeft},
    {ControlId::kChkSoloModificatiDest,
     "chkSoloModificatiDest",
     ControlKind::kCheckBox,
     "Solo modificati",
     2,
     {82, 302, 110, 17},
     Anchor::kBottomLeft},

    {ControlId::kLabel7, "Label7", ControlKind::kLabel, "Libreria", 3, {0, 0}},
    {ControlId::kEdtLibData, "EdtLibData", ControlKind::kEdit, "", 3, {0, 16, 121, 21}},
    {ControlId::kLabel10, "Label10", ControlKind::kLabel, "Nome File", 3, {128, 0}},
    {ControlId::kEdtFileData, "EdtFileData", ControlKind::kEdit, "", 3, {128, 16, 121, 21}},
    {ControlId::kLabel15, "Label15", ControlKind::kLabel, "Formato:", 3, {0, 44}},
    {ControlId::kCmbFormato,
     "cmbFormato",
     ControlKind::kChoiceBox,
     "",
     3,
     {0, 60, 121, 21},
     Anchor::kTopLeft,
     0,
     kFormatChoices},
    {ControlId::kButton3,
     "Button3",
     ControlKind::kButton,
     "Esegui",
     3,
     {0, 298, 75, 25},
     Anchor::kBottomLeft},

    {ControlId::kLabel11, "Label11", ControlKind::kLabel, "Libreria", 4, {0, 0}},
    {ControlId::kEdtLibSData, "EdtLibSData", ControlKind::kEdit, "", 4, {0, 16, 121, 21}},
    {ControlId::kLabel12, "Label12", ControlKind::kLabel, "Nome File", 4, {128, 0}},
    {ControlId::kEdtFileSData, "EdtFileSData", ControlKind::kEdit, "", 4, {128, 16, 121, 21}},
    {ControlId::kLabel16, "Label16", ControlKind::kLabel, "Formato:", 4, {0, 44}},
    {ControlId::kCmbFormatoS,
     "cmbFormatoS",
     ControlKind::kChoiceBox,
     "",
     4,
     {0, 60, 121, 21},
     Anchor::kTopLeft,
     0,
     kFormatChoices},
    {ControlId::kButton5,
     "Button5",
     ControlKind::kButton,
     "Esegui",
     4,
     {0, 298, 75, 25},
     Anchor::kBottomLeft},
}};

inline constexpr std::array<StatusPartSpec, 5> kStatusParts = {{
    {ControlId::kPrgAvanzamento, "prgAvanzamento", ControlKind::kProgressBar, "", 80,
     StatusPartShown::kBusy},
    {ControlId::kBtnAnnulla, "btnAnnulla", ControlKind::kButton, "Annulla", 60,
     StatusPartShown::kBusy},
    {ControlId::kLblCartella, "lblCartella", ControlKind::kLink, "Apri cartella", 0,
     StatusPartShown::kFolder},
    {ControlId::kBtnRiprendi, "btnRiprendi", ControlKind::kButton, "Riprendi", 60,
     StatusPartShown::kResume},
    {ControlId::kBtnRegistro, "btnRegistro", ControlKind::kButton, "Registro", 75,
     StatusPartShown::kAlways},
}};

// The designed window, outer size, at 96 DPI; also its smallest size.
inline constexpr DesignRect kWindowDesign{373, 247, 291, 385};
// The tab page's size in the layout the control places were drawn for.
inline constexpr int kPageDesignWidth = 275;
inline constexpr int kPageDesignHeight = 330;

// The Put Files list's menu.
inline constexpr std::string_view kMenuRemove = "Rimuovi";
inline constexpr std::string_view kMenuClear = "Svuota";

// The entry of a page's control. A frame control (the tab control, a page,
// the status line or a status part) has none: std::out_of_range.
const ControlSpec& SpecOf(ControlId id);
// The page of a control of kControls, from 0.
inline int PageOf(ControlId id) {
  return SpecOf(id).page;
}
// The first control of the page, in tab order, that takes typing.
ControlId FirstField(int page);

// value at 96 DPI for dpi, rounded to the nearest pixel.
int Scaled(int value, int dpi);

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PixelRect&) const = default;
};

// The control's place on a page of page_width x page_height pixels at dpi.
// text_width is the caption's width in pixels: a label without a size takes
// it (and text_height), and a stretched label too narrow for its caption
// widens about its centre.
PixelRect PlaceOnPage(const ControlSpec& spec, int page_width, int page_height, int dpi,
                      int text_width, int text_height);

// How wide a label's caption may be drawn, at 96 DPI: up to the nearest
// control of its page to its right whose rows meet the caption's
// (caption_height high, from the label's top), or else to the page's
// designed right edge.
int CaptionRoom(const ControlSpec& label, int caption_height);

// The program's title from its executable's path, '/' or '\' separated: the
// file name's part before its first '.', its first character as it is and
// the others in lower case.
std::string ProgramTitle(std::string_view executable_path);

// The separator of a title's parts, an em dash in the platform's local
// 8-bit encoding (0x97 in the Windows ANSI code pages of Europe):
// "Velmora — MYLIB/QRPGLESRC — 3 membri".
#ifdef _WIN32
inline constexpr char kTitleSeparator[] = " \x97 ";
#else
inline constexpr char kTitleSeparator[] = " \xE2\x80\x94 ";
#endif

// The folder every local file lives under: the one VELMORA_WORK_DIR names
// (chosen, null or empty when unset), else the executable's folder; with a
// trailing separator.
std::string WorkFolderOf(const char* chosen, const std::string& executable_folder);

}  // namespace velmora
