// The member chooser that "Elenca" opens, on the common controls: a modal
// box over the main window with a filter field, a list view of the members
// in five columns that a click on a header sorts, and "Aggiungi" and
// "Annulla". What it shows and in which order comes from the form's
// MemberChooser.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "form/member_chooser.h"

namespace velmora::win32 {

// The IDs of the chooser's controls, which their WM_COMMAND and WM_NOTIFY
// messages carry; "Aggiungi" is IDOK and "Annulla" IDCANCEL.
inline constexpr int kChooserFilterId = 201;
inline constexpr int kChooserListId = 202;

// Runs the chooser over owner, with owner's font at dpi and the program's
// title, until "Aggiungi" (the names selected and shown, in the order shown)
// or "Annulla", Esc or the close box (nothing).
std::vector<std::string> ChooseMembersIn(HWND owner, HFONT font, int dpi, const std::string& title,
                                         const std::vector<MemberRow>& rows);

}  // namespace velmora::win32
