// The form's handlers, its busy rule and its log.
#include "form/main_form.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "form/status_text.h"
#include "host/as400_connection.h"
#include "host/host_error.h"
#include "operations/data_transfer.h"
#include "operations/get_files.h"
#include "operations/list_failure.h"
#include "operations/member_list.h"
#include "operations/put_files.h"
#include "settings/settings.h"
#include "text/error.h"
#include "text/local_file.h"
#include "text/program_version.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// The fields behind the settings keys, in the order of kSettingsKeys. The
// format is the GetData tab's, which the SetData tab's follows.
constexpr std::array<ControlId, kSettingsKeys.size()> kSettingsControls = {
    ControlId::kEdtSistema, ControlId::kEdtUtente,   ControlId::kEdtLib,    ControlId::kEdtFile,
    ControlId::kEdtLibDest, ControlId::kEdtFileDest, ControlId::kCmbFormato};
// Those behind the remembered keys and lists, in the order of theirs.
constexpr std::array<ControlId, kRememberedKeys.size()> kRememberedControls = {
    ControlId::kEdtLibData, ControlId::kEdtFileData, ControlId::kEdtLibSData,
    ControlId::kEdtFileSData};
constexpr std::array<ControlId, kRememberedLists.size()> kRememberedListControls = {
    ControlId::kEdtMemberList, ControlId::kEdtFilesDest};

// The window's outer place and size when it last closed.
constexpr std::string_view kWindowKey = "Finestra";

template <std::size_t kSize>
std::optional<ControlId> Lookup(const std::array<std::string_view, kSize>& keys,
                                const std::array<ControlId, kSize>& controls,
                                std::string_view key) {
  const auto found = std::find(keys.begin(), keys.end(), key);
  if (found == keys.end()) return std::nullopt;
  return controls[static_cast<std::size_t>(found - keys.begin())];
}

static_assert(kFormatChoices[0] == kFormatText && kFormatChoices[1] == kFormatCsv,
              "the format's choices are the values of its setting");

// The status after GetData or SetData: lines of text, records of CSV.
std::string DataOutcome(DataFormat format, int count, std::string_view where) {
  const auto counted = static_cast<std::size_t>(count);
  return format == DataFormat::kCsv ? RecordsOutcome(counted, where) : LinesOutcome(counted, where);
}

// The format control of the other data tab.
ControlId OtherFormatControl(ControlId control) {
  return control == ControlId::kCmbFormato ? ControlId::kCmbFormatoS : ControlId::kCmbFormato;
}

ControlId ControlOf(std::string_view key) {
  if (auto control = Lookup(kSettingsKeys, kSettingsControls, key)) return *control;
  if (auto control = Lookup(kRememberedKeys, kRememberedControls, key)) return *control;
  return Lookup(kRememberedLists, kRememberedListControls, key).value();
}

// The settings read and write the view's fields.
class ViewFields final : public SettingsFields {
 public:
  explicit ViewFields(FormView& view) : view_(view) {}
  std::string FieldText(std::string_view key) const override {
    return view_.FieldText(ControlOf(key));
  }
  void SetFieldText(std::string_view key, const std::string& text) override {
    view_.SetFieldText(ControlOf(key), text);
    if (key == kFormatKey) view_.SetFieldText(ControlId::kCmbFormatoS, text);
  }

 private:
  FormView& view_;
};

// A required field left blank: the message, and the field that is to get
// the focus once it has been shown.
class MissingField : public Error {
 public:
  MissingField(const std::string& message, ControlId field) : Error(message), field_(field) {}
  ControlId Field() const { return field_; }

 private:
  ControlId field_;
};

// The folder of a local file's full path, with its final separator.
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find_last_of(kPathSeparators) + 1);
}

// Every line of text, the empty ones and a final empty one too.
std::vector<std::string> AllLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// A member of the report, in its state, as the chooser shows it.
MemberRow RowOf(const ListedMember& member, MemberState state) {
  return {std::string(StateWord(state)),       WithVisibleControls(member.name),
          WithVisibleControls(member.type),    WithVisibleControls(member.records),
          WithVisibleControls(member.changed), WithVisibleControls(member.text)};
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (&line != &lines.front()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace

std::string AboutText() {
  return "Velmora " + std::string(ProgramVersion()) + "\n" + kHomePage;
}

std::vector<std::string> FieldLines(std::string_view text) {
  std::vector<std::string> lines = AllLines(text);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

MainForm::MainForm(std::string work_folder, FormView& view)
    : host_run_(std::make_unique<Run>(
          [this] { view_.LetWindowPaint(); },
          [this](std::string_view line) { AddToLog(WithVisibleControls(line)); })),
      AS400Connection1(host_run_->Connection()),
      work_folder_(std::move(work_folder)),
      view_(view),
      sync_choices_(std::make_unique<SyncChoices>()) {}

MainForm::~MainForm() = default;

void MainForm::FormCreate() {
  RunHandler([this] {
    settings_ = std::make_unique<IniFile>(SettingsPath(work_folder_));
    // A value the controls cannot show is told and shown on its safe side,
    // which the window then saves.
    const LoadedProfile loaded =
        LoadProfile(*settings_, work_folder_, {}, InvalidSetting::kSafeSide);
    view_.SetChecked(ControlId::kChkPassivo, loaded.profile.passive);
    view_.SetChecked(ControlId::kChkTLS, loaded.profile.tls);
    view_.SetFieldText(
        ControlId::kEdtCCSID,
        ChoiceOfCcsid(loaded.profile.ccsid == 0 ? std::string()
                                                : std::to_string(loaded.profile.ccsid)));
    view_.SetFieldText(ControlId::kEdtConnessioni, std::to_string(loaded.profile.connections));
    std::vector<std::string> refused = loaded.refused;
    try {
      ParseCsvFormat(settings_->ReadString(kSettingsSection, kFormatKey, ""), settings_->Path());
    } catch (const ProfileValueError& error) {
      refused.push_back(std::string(error.what()) + " The window shows " +
                        std::string(kFormatText) + ".");
    }
    view_.SetChecked(ControlId::kChkDateSorgente, loaded.profile.source_dates);
    ViewFields fields(view_);
    LoadSettings(*settings_, fields);
    LoadRemembered(*settings_, fields);
    if (const std::optional<ScreenRect> place =
            PlaceOfText(settings_->ReadString(kSettingsSection, kWindowKey, ""))) {
      view_.PlaceWindow(*place);
    }
    *sync_choices_ = LoadSyncChoices(*settings_, InvalidSetting::kSafeSide, refused);
    view_.SetChecked(ControlId::kChkSoloModificati, sync_choices_->changed_only);
    view_.SetChecked(ControlId::kChkSoloModificatiDest, sync_choices_->changed_only_dest);
    for (const std::string& message : refused) ShowError(message);
    // The file holds the six keys from the first start on, and one that
    // cannot be written is told now, not only when the window closes.
    settings_->Save();
  });
}

DataFormat MainForm::FormatOf(ControlId control) const {
  return Text(control) == kFormatCsv ? DataFormat::kCsv : DataFormat::kText;
}

void MainForm::FormatoChange(ControlId changed) {
  const std::string format = Text(changed);
  const ControlId other = OtherFormatControl(changed);
  if (Text(other) != format) view_.SetFieldText(other, format);
}

bool MainForm::FormCloseQuery() {
  if (!busy_) return true;
  close_requested_ = true;
  Cancel();
  return false;
}

void MainForm::FormClose() {
  RunHandler([this] {
    if (AS400Connection1.Connected()) AS400Connection1.Disconnect();
    IniFile& settings = Settings();
    SaveSettings(settings, ViewFields(view_));
    SaveProfileChoices(settings,
                       {.passive = view_.IsChecked(ControlId::kChkPassivo),
                        .tls = view_.IsChecked(ControlId::kChkTLS),
                        .ccsid = CcsidOfChoice(Text(ControlId::kEdtCCSID)),
                        .connections = ParseConnectionCount(Text(ControlId::kEdtConnessioni),
                                                            SettingName(kConnectionsKey)),
                        .source_dates = view_.IsChecked(ControlId::kChkDateSorgente)});
    SaveSyncChoices(settings,
                    {.overwrite = sync_choices_->overwrite,
                     .changed_only = view_.IsChecked(ControlId::kChkSoloModificati),
                     .changed_only_dest = view_.IsChecked(ControlId::kChkSoloModificatiDest)});
    SaveRemembered(settings, ViewFields(view_));
    settings.WriteString(kSettingsSection, kWindowKey, PlaceText(view_.WindowPlace()));
    settings.Save();
  });
}

void MainForm::Button1Click() {
  RunOperation("Get Files", Direction::kDownload, [this] {
    Require(ControlId::kEdtLib, "Libreria", "Get Files");
    Require(ControlId::kEdtFile, "Nome File", "Get Files");
    return FetchMembers(Text(ControlId::kEdtLib), Text(ControlId::kEdtFile),
                        FieldLines(Text(ControlId::kEdtMemberList)));
  });
}

void MainForm::Button2Click() {
  RunOperation("Put Files", Direction::kUpload, [this] {
    Require(ControlId::kEdtLibDest, "Libreria", "Put Files");
    Require(ControlId::kEdtFileDest, "Nome File", "Put Files");
    return SendFiles(Text(ControlId::kEdtLibDest), Text(ControlId::kEdtFileDest),
                     FieldLines(Text(ControlId::kEdtFilesDest)));
  });
}

void MainForm::ResumeClick() {
  if (busy_ || !resume_) return;
  const ListToResume resume = *resume_;
  if (resume.direction == Direction::kDownload) {
    RunOperation("Get Files", Direction::kDownload,
                 [&] { return FetchMembers(resume.lib, resume.file, resume.items); });
  } else {
    RunOperation("Put Files", Direction::kUpload,
                 [&] { return SendFiles(resume.lib, resume.file, resume.items); });
  }
}

std::string MainForm::FetchMembers(const std::string& lib, const std::string& file,
                                   const std::vector<std::string>& members) {
  record_.lib = lib;
  record_.file = file;
  const GetFilesResult result =
      GetFiles(*host_run_, Login(), work_folder_, lib, file, members, SyncChoicesForGet(),
               [this](const Progress& p) {
                 // The member folder, never the state folder of its source dates.
                 if (p.step == ProgressStep::kWritten && !IsVelmoraWorkFile(p.subject)) {
                   record_.folder = FolderOf(p.subject);
                 }
                 OnProgress(p);
               });
  return MembersOutcome(static_cast<std::size_t>(result.member_count), lib + kPathSeparator + file);
}

std::string MainForm::SendFiles(const std::string& lib, const std::string& file,
                                const std::vector<std::string>& paths) {
  record_.lib = lib;
  record_.file = file;
  const PutFilesResult result = PutFiles(*host_run_, Login(), paths, lib, file, SyncChoicesForPut(),
                                         [this](const Progress& p) { OnProgress(p); });
  return MembersOutcome(result.members.size(), lib + "/" + file);
}

void MainForm::Button3Click() {
  RunOperation("GetData", Direction::kDownload, [this] {
    Require(ControlId::kEdtLibData, "Libreria", "GetData");
    Require(ControlId::kEdtFileData, "Nome File", "GetData");
    const std::string lib = Text(ControlId::kEdtLibData);
    const std::string file = Text(ControlId::kEdtFileData);
    const DataFormat format = FormatOf(ControlId::kCmbFormato);
    const DataTransferResult result = GetData(
        *host_run_, Login(), work_folder_, lib, file, [this](const Progress& p) { OnProgress(p); },
        format);
    return DataOutcome(format, result.line_count, DataFilePath("", lib, file, format));
  });
}

void MainForm::Button4Click() {
  RunHandler([this] { AddFiles(view_.ChooseFiles()); });
}

void MainForm::Button5Click() {
  RunOperation("SetData", Direction::kUpload, [this] {
    Require(ControlId::kEdtLibSData, "Libreria", "SetData");
    Require(ControlId::kEdtFileSData, "Nome File", "SetData");
    const std::string lib = Text(ControlId::kEdtLibSData);
    const std::string file = Text(ControlId::kEdtFileSData);
    const DataFormat format = FormatOf(ControlId::kCmbFormatoS);
    // For the progress bar: SetData sends the file about as it is on disk.
    std::error_code unknown;
    const std::uintmax_t size =
        std::filesystem::file_size(DataFilePath(work_folder_, lib, file, format), unknown);
    record_.size = unknown ? 0 : static_cast<std::uint64_t>(size);
    const DataTransferResult result = SetData(
        *host_run_, Login(), work_folder_, lib, file, [this](const Progress& p) { OnProgress(p); },
        format);
    if (format == DataFormat::kCsv)
      return DataOutcome(format, result.line_count, result.member_path);
    const auto lines = static_cast<std::size_t>(result.line_count);
    // A member cut in the middle would leave the host's data half replaced:
    // a cancel that comes once it is being sent lets it go whole.
    if (cancel_requested_) return SentWholeOutcome(lines, result.member_path);
    return LinesOutcome(lines, result.member_path);
  });
}

void MainForm::BtnElencaClick() {
  std::vector<MemberRow> rows;
  std::string where;
  RunOperation("Elenca", Direction::kDownload, [&] {
    Require(ControlId::kEdtLib, "Libreria", "Get Files");
    Require(ControlId::kEdtFile, "Nome File", "Get Files");
    const std::string lib = Text(ControlId::kEdtLib);
    const std::string file = Text(ControlId::kEdtFile);
    where = lib + "/" + file;
    const ProgressSink progress = [this](const Progress& p) { OnProgress(p); };
    const std::vector<ListedMember> members = ListMembers(*host_run_, Login(), lib, file, progress);
    const std::vector<MemberState> states =
        ListedStates(members, MemberFolder(work_folder_, lib, file), where, progress);
    for (std::size_t i = 0; i < members.size(); ++i) rows.push_back(RowOf(members[i], states[i]));
    return MembersOutcome(rows.size(), where);
  });
  // The chooser opens once the window is no longer busy, and not after a
  // cancel: a close request may be under way.
  if (rows.empty() || cancel_requested_) return;
  RunHandler([&] {
    const std::vector<std::string> chosen =
        view_.ChooseMembers(rows, ChooserSubtitle(where, rows.size()));
    const std::string list = Text(ControlId::kEdtMemberList);
    const std::string added = WithMembersAdded(list, chosen);
    if (added != list) view_.SetFieldText(ControlId::kEdtMemberList, added);
  });
}

void MainForm::AboutClick() {
  view_.ShowInformation(AboutText());
}

void MainForm::Label6Click() {
  RunHandler([this] { view_.OpenAddress(kHomePage); });
}

void MainForm::OpenFolderClick() {
  RunHandler([this] {
    if (written_folder_.empty() || view_.OpenFolder(written_folder_)) return;
    const std::string told = "Il sistema non ha aperto la cartella " + written_folder_;
    view_.ShowStatus(told);
    AddToLog(told);
  });
}

void MainForm::Cancel() {
  if (!busy_) return;
  cancel_requested_ = true;
  // A member cut in the middle would be lost on the host, so once an upload
  // has begun sending it stops only between members, every connection
  // finishing its own; a download drops every connection at once.
  host_run_->Cancel();
  connection_cancelled_ = connection_cancelled_ || host_run_->GivingUp();
}

void MainForm::AddFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::string text = Text(ControlId::kEdtFilesDest);
  for (const std::string& path : paths) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += path;
  }
  view_.SetFieldText(ControlId::kEdtFilesDest, text);
}

void MainForm::RemoveFiles(std::size_t first, std::size_t last) {
  std::vector<std::string> lines = AllLines(Text(ControlId::kEdtFilesDest));
  if (first >= lines.size() || first > last) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
              lines.begin() + static_cast<std::ptrdiff_t>(std::min(last + 1, lines.size())));
  view_.SetFieldText(ControlId::kEdtFilesDest, JoinLines(lines));
}

void MainForm::ClearFiles() {
  view_.SetFieldText(ControlId::kEdtFilesDest, "");
}

void MainForm::RunOperation(std::string_view name, Direction direction,
                            const std::function<std::string()>& work) {
  if (busy_) return;
  busy_ = true;
  direction_ = direction;
  cancel_requested_ = false;
  connection_cancelled_ = false;
  host_run_->Begin();
  warnings_.clear();
  record_ = {};
  resume_.reset();
  view_.ShowFolderLink(false);
  view_.ShowResume(false);
  view_.SetBusy(true);
  // The busy window is drawn before anything is awaited.
  view_.LetWindowPaint();
  std::string outcome;
  std::optional<std::string> error;
  std::optional<ControlId> missing;
  std::vector<std::string> rest;
  try {
    outcome = work();
  } catch (const MissingField& field) {
    outcome = kFailedOutcome;
    error = field.what();
    missing = field.Field();
  } catch (const ListCancelledError& stopped) {
    outcome = direction == Direction::kDownload
                  ? CancelledMembersOutcome(stopped.Done(), stopped.Total())
                  : CancelledFilesOutcome(stopped.Done(), stopped.Total());
    rest = stopped.Rest();
  } catch (const CancelledError&) {
    outcome = kCancelledOutcome;
  } catch (const ItemFailedError& stopped) {
    outcome = direction == Direction::kDownload
                  ? GetFilesFailedOutcome(stopped.Done(), stopped.Total(), stopped.At())
                  : PutFilesFailedOutcome(stopped.Done(), stopped.Total(), stopped.At());
    error = stopped.what();
    rest = stopped.Rest();
  } catch (const std::exception& failure) {
    // Once the connection has been dropped on request, what fails next is
    // the cancel's doing, not the host's.
    if (connection_cancelled_) {
      outcome = kCancelledOutcome;
    } else {
      outcome = kFailedOutcome;
      error = failure.what();
    }
  }
  busy_ = false;
  view_.SetBusy(false);
  const RunSummary summary{std::string(name), outcome, warnings_.size()};
  view_.ShowStatus(StatusLine(summary));
  AddToLog(WholeSummary(summary));
  if (!rest.empty()) {
    resume_ = ListToResume{direction, record_.lib, record_.file, std::move(rest)};
    view_.ShowResume(true);
  } else if (!record_.folder.empty()) {
    written_folder_ = record_.folder;
    view_.ShowFolderLink(true);
  }
  if (error) ShowError(*error);
  if (missing) view_.FocusControl(*missing);
  if (!warnings_.empty()) view_.ShowWarnings(warnings_);
  if (close_requested_) {
    close_requested_ = false;
    view_.Close();
  }
}

void MainForm::RunHandler(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ShowError(error.what());
  }
}

void MainForm::ShowError(const std::string& message) {
  const std::string text = WithVisibleControls(MessageForDisplay(message));
  AddToLog("Errore: " + text);
  view_.ShowError(text);
}

void MainForm::AddToLog(std::string_view text) {
  const auto now = std::chrono::system_clock::now();
  for (std::string_view line : AllLines(text)) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!Trim(line).empty()) view_.AppendLog(log_.Add(line, now));
  }
}

ConnectionProfile MainForm::Login() {
  Require(ControlId::kEdtSistema, "Sistema", "AS400");
  Require(ControlId::kEdtUtente, "ID Utente", "AS400");
  // An empty password would still be sent, and the host counts each sign-on
  // it refuses: enough of them disable the user profile.
  Require(ControlId::kEdtPassword, "Parola d'ordine", "AS400");
  ProfileOverrides controls;
  controls.host = Text(ControlId::kEdtSistema);
  controls.user = Text(ControlId::kEdtUtente);
  controls.passive = view_.IsChecked(ControlId::kChkPassivo);
  controls.tls = view_.IsChecked(ControlId::kChkTLS);
  controls.ccsid = ParseCcsid(CcsidOfChoice(Text(ControlId::kEdtCCSID)));
  controls.connections =
      ParseConnectionCount(Text(ControlId::kEdtConnessioni), SettingName(kConnectionsKey));
  controls.source_dates = view_.IsChecked(ControlId::kChkDateSorgente);
  // The CA file, which the window has no control for, as Velmora.ini held it
  // when the window opened.
  ConnectionProfile login = LoadProfile(Settings(), work_folder_, controls).profile;
  login.password = Text(ControlId::kEdtPassword);
  return login;
}

SyncOptions MainForm::SyncChoicesForGet() const {
  return {.overwrite = sync_choices_->overwrite,
          .changed_only = view_.IsChecked(ControlId::kChkSoloModificati)};
}

SyncOptions MainForm::SyncChoicesForPut() const {
  return {.overwrite = sync_choices_->overwrite,
          .changed_only = view_.IsChecked(ControlId::kChkSoloModificatiDest)};
}

IniFile& MainForm::Settings() {
  if (!settings_) settings_ = std::make_unique<IniFile>(SettingsPath(work_folder_));
  return *settings_;
}

void MainForm::Require(ControlId control, std::string_view label, std::string_view tab) const {
  if (Trim(Text(control)).empty()) throw MissingField(RequiredFieldMessage(label, tab), control);
}

void MainForm::OnProgress(const Progress& progress) {
  const bool in_list = progress.count != 0;
  switch (progress.step) {
    case ProgressStep::kWritten:
      AddToLog(StatusText(progress));
      return;
    case ProgressStep::kReceiving:
    case ProgressStep::kSending: {
      const auto now = std::chrono::steady_clock::now();
      if (!in_list && progress.bytes == 0) record_.started = now;
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(now - record_.started);
      // GetData: the host does not tell the size.
      const std::uint64_t total = progress.step == ProgressStep::kSending ? record_.size : 0;
      const std::string count = ProgressCount(progress, total, elapsed);
      // In a list, the members settled before this one.
      view_.ShowProgress(in_list ? ProgressBar{progress.index - 1, progress.count, count}
                                 : ProgressBar{progress.bytes, total, count});
      view_.ShowStatus(BusyStatus(progress, total, elapsed));
      return;
    }
    default:
      break;
  }
  const std::string text = StatusText(progress);
  if (IsWarning(progress.step)) {
    warnings_.push_back(text);
    AddToLog(text);
  }
  view_.ShowStatus(text);
}

}  // namespace velmora
