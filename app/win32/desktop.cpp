// The error box, the shell's "open" and the file chooser of Windows.
#include "app/win32/desktop.h"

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

void SystemDesktop::ShowError(HWND owner, const std::string& title, const std::string& text) {
  MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

void SystemDesktop::OpenUrl(const std::string& url) {
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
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
