// The File, Edit and Help menus of the main menu bar. Each is built afresh
// whenever it opens, so that it shows the chamber as it is then: whether
// there is a chamber file to open and whether the chamber is cooperative.
#include <stdio.h>
#include <string.h>

#include "cellwright/core/editorcommands.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/ui/chamberfilelist.h"
#include "cellwright/ui/editoruiactions.h"
#include "cellwright/ui/editoruicheckbox.h"
#include "cellwright/ui/editoruimainmenu.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "foundation/pathtools.h"

namespace {

// The folder under the puzzles folder where the open chamber's files are
// kept, with "/" separators and no trailing one.
CUtlText ChamberFolder(const PuzzleInfo* info)
{
    char path[kLongPathBufferSize];
    // Nothing is put between the two parts, so the puzzles folder must bring its own trailing
    // separator. Without a record the result is the puzzles folder itself. For example, "puzzles\"
    // and "a\b\" are joined here and leave as "puzzles/a/b".
    snprintf(path, sizeof(path), "%s%s", g_PuzzlesFolder.Text(), info ? info->folder.Text() : "");
    size_t length = strlen(path);
    // One trailing separator is taken off, no more. The length test keeps an empty path from being
    // read before its start.
    if (length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\'))
        path[--length] = '\0';
    for (char* c = path; *c; ++c)
        if (*c == '\\')
            *c = '/';
    return CUtlText(path);
}

// The pattern brings its own leading slash, which is why the folder must come without a trailing
// one. The matches are gathered only to learn whether there are any.
bool FolderHasChamberFiles(const CUtlText& folder)
{
    CUtlDynArray<CUtlText> patterns;
    patterns.AddToTail(CUtlText("/*").Concat(kChamberFileExtension));
    CUtlDynArray<FoundFileInfo_t> files;
    ListChamberFiles(files, folder, patterns);
    return !files.IsEmpty();
}

// The open chamber's record, or null without a main window.
const PuzzleInfo* OpenPuzzleInfo()
{
    // The record still belongs to the window: callers read it while building a menu and must not
    // free it.
    IEditorHostServices* window = FindEditorMainWindow();
    return window ? &window->GetPuzzleInfo() : nullptr;
}

}  // namespace

// A requested menu that is already open is left as it is, not rebuilt. Otherwise all menus are
// emptied and closed before one is built, so two are never left open together. An index outside 0
// to 2 builds nothing.
void CEditorUIManager::OpenDropDownMenu(int index)
{
    const CEditorUIMenu* requested = GetDropDownMenu(index);
    if (requested && requested->IsActive())
        return;
    for (CEditorUIMenu* menu : m_pDropDownMenus)
    {
        if (!menu)
            continue;
        menu->Clear();
        menu->SetActive(false);
    }
    switch (index)
    {
    case 0: BuildFileMenu(); break;
    case 1: BuildEditMenu(); break;
    case 2: BuildHelpMenu(); break;
    default: break;
    }
}

// Starts a menu for the Build methods. The new submenu is not yet part of the menu: the caller
// holds it, fills it and must pass it to ShowDropDownMenu, or it leaks.
CEditorUISubMenu* CEditorUIManager::BeginDropDownMenu(int index, const char* title)
{
    if (CEditorUIMenu* menu = GetDropDownMenu(index))
        menu->Clear();
    return new CEditorUISubMenu(CUtlText(title));
}

// Takes the submenu over from the caller, which must not touch it afterwards. The same index picks
// both the menu and the main menu button whose left edge it lines up with.
void CEditorUIManager::ShowDropDownMenu(int index, CEditorUISubMenu* submenu)
{
    CEditorUIMenu* menu = GetDropDownMenu(index);
    if (!menu)
    {
        // With no menu to hold it, nobody else would free the submenu.
        delete submenu;
        return;
    }
    menu->AddSubMenu(submenu);
    // These stay at 0, 0 when there is no main menu to hang from.
    int x = 0, y = 0;
    if (m_pMainMenu)
    {
        if (const CEditorUIPushButton* button = m_pMainMenu->GetButton(index))
            x = button->GetX();
        // One pixel above the drop-down top: a top of 30 gives y 29.
        y = m_pMainMenu->GetDropDownTop() - 1;
    }
    menu->ShowAt(x, y, m_nScreenWidth, m_nScreenHeight);
}

void CEditorUIManager::BuildFileMenu()
{
    CEditorUISubMenu* submenu = BeginDropDownMenu(0, "#QUINDLE2_Trialsmith_MainMenu_FileMenu_Title");
    const PuzzleInfo* info = OpenPuzzleInfo();

    submenu->AddEntry(
        MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_NewChamber", EDITOR_COMMAND_FILE_NEW, &UIActionNewChamber));
    CEditorUISubMenuItem* open = MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_OpenChamber",
                                           EDITOR_COMMAND_FILE_OPEN, &UIActionOpenChamber);
    // Without a record this looks in the puzzles folder itself. The disabled entry is still added,
    // so the rows below keep their places.
    if (!FolderHasChamberFiles(ChamberFolder(info)))
        open->SetDisabled(true);
    submenu->AddEntry(open);
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_Save", EDITOR_COMMAND_FILE_SAVE, &UIActionSave));
    submenu->AddEntry(
        MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_SaveAs", EDITOR_COMMAND_FILE_SAVE_AS, &UIActionSaveAs));
    CEditorUISubMenuItem* coop =
        MakeEntry(submenu, "#QUINDLE2_Trialsmith_ContextMenu_coop_puzzle", 0, &UIActionToggleCoop);
    // The && binds before the ?:, so a missing record and a chamber that is not cooperative both
    // give an unchecked box.
    AttachCheckBox(coop, info && info->coop ? kCheckBoxChecked : kCheckBoxUnchecked);
    submenu->AddEntry(coop);
    submenu->AddSeparator();
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_Game_View",
                                EDITOR_COMMAND_SWITCH_TO_GAME_VIEW, &UIActionGameView));
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_Rebuild_Button", EDITOR_COMMAND_EXPORT_PREVIEW,
                                &UIActionRebuild));
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_Publish", 0, &UIActionPublish));
    submenu->AddSeparator();
    submenu->AddEntry(
        MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_Exit_Button", EDITOR_COMMAND_QUIT, &UIActionQuit));
    ShowDropDownMenu(0, submenu);
}

void CEditorUIManager::BuildEditMenu()
{
    CEditorUISubMenu* submenu = BeginDropDownMenu(1, "#QUINDLE2_Trialsmith_MainMenu_EditMenu_Title");
    CEditorUISubMenuItem* undo =
        MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_Undo_Button", EDITOR_COMMAND_UNDO, &UIActionUndo);
    // The arrow gets the same action as its row, so both lead to UIActionUndo; redo below is
    // paired in the same way.
    AttachArrowButton(undo, UI_IMAGE_UNDO_ARROW, &UIActionUndo);
    submenu->AddEntry(undo);
    CEditorUISubMenuItem* redo =
        MakeEntry(submenu, "#QUINDLE2_Trialsmith_MainMenu_Redo_Button", EDITOR_COMMAND_REDO, &UIActionRedo);
    AttachArrowButton(redo, UI_IMAGE_REDO_ARROW, &UIActionRedo);
    submenu->AddEntry(redo);
    submenu->AddSeparator();
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_ContextMenu_select_all", EDITOR_COMMAND_SELECT_ALL,
                                &UIActionSelectAll));
    // Comes last, once all rows are in, since this call gives the submenu away.
    ShowDropDownMenu(1, submenu);
}

// Reads no chamber record, so these rows are the same at each opening.
void CEditorUIManager::BuildHelpMenu()
{
    CEditorUISubMenu* submenu = BeginDropDownMenu(2, "#QUINDLE2_Trialsmith_MainMenu_HelpMenu_Title");
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_HelpMenu_Home", 0, &UIActionHelpHome));
    submenu->AddSeparator();
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_HelpMenu_Hints", 0, &UIActionHelpHints));
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_HelpMenu_Keys", 0, &UIActionHelpKeys));
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_HelpMenu_Wiki", 0, &UIActionHelpWiki));
    ShowDropDownMenu(2, submenu);
}
