// The main window's behaviour without its toolkit: the handlers named after
// the window's controls, the busy rule while an operation runs, Esc and the
// close request, the required fields, the settings, the error box's text,
// the Put Files list and the run's log. The window (a FormView) creates the
// controls, forwards their events here and does what the form asks of it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/form_log.h"
#include "form/form_view.h"

namespace velmora {

// The form keeps the host connection and the operations to itself: a view
// sees only these names.
class Run;
class TAS400Connection;
struct ConnectionProfile;
class IniFile;
struct Progress;
enum class DataFormat;
struct SyncChoices;
struct SyncOptions;

// The address the credit label opens.
inline constexpr char kHomePage[] = "https://velmora.invalid/";

// The window menu's entry that tells the program's version.
inline constexpr char kAboutCaption[] = "Informazioni";
// What it tells: "Velmora 0.1.0" and the home page, a line each.
std::string AboutText();

// The lines of a multi-line field's text: one final empty line does not
// count as a line; empty lines in the middle do, as empty texts.
std::vector<std::string> FieldLines(std::string_view text);

class MainForm {
  // First of the members: AS400Connection1 refers to its connection. Every
  // operation is given it, with the window's idle hook and log.
  std::unique_ptr<Run> host_run_;

 public:
  // work_folder ends with a path separator; every local file lives under it.
  // view must outlive the form.
  MainForm(std::string work_folder, FormView& view);
  ~MainForm();
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  TAS400Connection& AS400Connection1;

  const std::string& WorkFolder() const { return work_folder_; }
  // Whether an operation is running.
  bool Busy() const { return busy_; }
  const FormLog& Log() const { return log_; }

  // Each handler shows in the error box what its work throws.
  void FormCreate();
  // Whether the window may close now. While an operation runs it may not:
  // the request is kept, the operation cancelled as Esc cancels it, and the
  // window closed (FormView::Close) once the operation has ended.
  bool FormCloseQuery();
  void FormClose();
  void Button1Click();  // Get Files
  void Button2Click();  // Put Files, sending
  void Button3Click();  // GetData
  void Button4Click();  // Put Files, choosing files
  void Button5Click();  // SetData
  // Elenca: fetches the member list of the Get Files tab's library and file
  // and adds the members chosen from it to the member list.
  void BtnElencaClick();
  void Label6Click();
  // The window menu's "Informazioni".
  void AboutClick();
  // The format chosen on the GetData or the SetData tab (cmbFormato,
  // cmbFormatoS): the other tab shows it too, and it is the one saved.
  void FormatoChange(ControlId changed);
  // The status bar's "Apri cartella": the folder the last Get Files wrote to.
  void OpenFolderClick();
  // The status bar's "Riprendi", after a Get Files or Put Files that a
  // failure or a cancel stopped: the same library and file, and the members
  // or files not yet done, the failed one first.
  void ResumeClick();

  // Esc or "Annulla" while an operation runs: a download (Get Files, GetData)
  // is abandoned at once; an upload (Put Files, SetData) ends after the member
  // being sent.
  void Cancel();

  // Put Files list: files dropped on it are added as chosen ones; Rimuovi
  // takes out lines first to last (from 0, both included), Svuota all.
  void AddFiles(const std::vector<std::string>& paths);
  void RemoveFiles(std::size_t first, std::size_t last);
  void ClearFiles();

 private:
  enum class Direction { kDownload, kUpload };

  // What the operation under way has told of itself, for the progress bar,
  // the folder link and "Riprendi".
  struct RunRecord {
    std::string folder;                             // where Get Files writes the members
    std::uint64_t size = 0;                         // SetData: the local file's size
    std::chrono::steady_clock::time_point started;  // of the transfer under way
    std::string lib;                                // of Get Files and Put Files
    std::string file;
  };

  // What "Riprendi" runs.
  struct ListToResume {
    Direction direction;  // Get Files or Put Files
    std::string lib;
    std::string file;
    std::vector<std::string> items;  // the members, or the files' full paths
  };

  // Runs one operation: work returns its outcome for the summary.
  void RunOperation(std::string_view name, Direction direction,
                    const std::function<std::string()>& work);
  // The work of Get Files and Put Files on their lists.
  std::string FetchMembers(const std::string& lib, const std::string& file,
                           const std::vector<std::string>& members);
  std::string SendFiles(const std::string& lib, const std::string& file,
                        const std::vector<std::string>& paths);
  // Runs a handler's work; an exception that leaves it is shown.
  void RunHandler(const std::function<void()>& work);
  void ShowError(const std::string& message);
  void AddToLog(std::string_view text);
  // Throws Error with RequiredFieldMessage when the control's text is blank;
  // the control gets the focus once the message has been shown.
  void Require(ControlId control, std::string_view label, std::string_view tab) const;
  // The status line and the log hear of an operation's progress.
  void OnProgress(const Progress& progress);
  std::string Text(ControlId control) const { return view_.FieldText(control); }
  // The format a data tab's box shows.
  DataFormat FormatOf(ControlId control) const;
  // The host, user, password, connection mode, CCSID and connection count of
  // the AS400 tab, with the settings file's CA file; Sistema, ID Utente and
  // Parola d'ordine required.
  ConnectionProfile Login();
  // Velmora.ini as FormCreate read it, or as it is at the first use when
  // FormCreate has not run; written only when the window opens and closes.
  IniFile& Settings();
  // What Get Files and Put Files do about a change of the other side: the
  // settings file's Sovrascrivi, and the check box "Solo modificati" of the
  // tab, which starts from SoloModificati or SoloModificatiDest and goes
  // back into it when the window closes.
  SyncOptions SyncChoicesForGet() const;
  SyncOptions SyncChoicesForPut() const;

  std::string work_folder_;
  FormView& view_;
  std::unique_ptr<IniFile> settings_;
  std::unique_ptr<SyncChoices> sync_choices_;
  FormLog log_;
  bool busy_ = false;
  Direction direction_ = Direction::kDownload;
  // Esc or a close request came during the operation under way.
  bool cancel_requested_ = false;
  // The cancel made the connections give up their waits: what fails after it
  // is the cancel's doing. An upload that has begun sending is not cut: it
  // ends between members, each connection finishing the one it is sending.
  bool connection_cancelled_ = false;
  bool close_requested_ = false;
  // The warnings of the operation under way, as the status line showed them;
  // listed in a box when it ends.
  std::vector<std::string> warnings_;
  RunRecord record_;
  std::optional<ListToResume> resume_;
  // The folder that "Apri cartella" opens.
  std::string written_folder_;
};

}  // namespace velmora
