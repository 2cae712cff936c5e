// The main window's console lines: what a desktop editor would show in its
// status line or a message box goes to the host console instead.
#pragma once

#include <initializer_list>

#include "foundation/utltext.h"

// The title of the editor's own warnings.
constexpr const char* kEditorWarningTitle = "Quindle2 Trialsmith";

// One editor console line of the pieces, each after one blank; an empty
// list prints nothing.
void LogEditor(std::initializer_list<const char*> pieces);

// A console warning in place of a message box: the title and the text in
// brackets, each newline of them shown as a blank.
void WarnEditor(const char* title, const char* text);
