#include "cellwright/host/editormainwindow.h"

#include <time.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/autosavework.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/cqfile.h"
#include "cellwright/host/fileidentity.h"
#include "cellwright/host/keybindings.h"
#include "cellwright/host/mainwindowmessages.h"
#include "cellwright/host/mappaths.h"
#include "cellwright/host/puzzlesfolder.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/viewport/editorviewport.h"
#include "host/hostinterfaces.h"

CUtlText g_ToolsDir;
CUtlText g_GameDir;

namespace {

int64_t Now() { return int64_t(time(nullptr)); }

void ClearUndoHistory()
{
    if (g_pActionManager)
        g_pActionManager->Clear();
}

}  // namespace

CQJqEditorMainWindow::CQJqEditorMainWindow()
{
    ResetPuzzleInfo();
    BuildKeyBindingTable();
    LoadSettings();
    g_EditorItemFactory.Init();
    m_pViewport = new CQJqEditorViewport();
    LoadSettings();
    m_PuzzleInfo.title = "";
    m_bModified = false;
    m_MapSourcePath = g_ToolsDir;
    m_MapSourcePath.AppendCString("sdk_content/maps/preview.kmx");
    m_pCompileStartTime = new double(-1.0);
    m_nCompileStep = 0;
    StartTimer();
}

CQJqEditorMainWindow::~CQJqEditorMainWindow()
{
    // No tool outlives the editor that watches it.
    for (int slot = 0; slot < TOOL_SLOT_COUNT; ++slot)
        DropToolProcess(ToolSlot(slot));
    delete m_pViewport;
    delete m_pCompileStartTime;
}

void CQJqEditorMainWindow::closeEvent(QEvent*)
{
    if (MaybeSaveChanges())
        SaveSettings();
}

void CQJqEditorMainWindow::ResetPuzzleInfo()
{
    for (CUtlText* text : {&m_PuzzleInfo.title, &m_PuzzleInfo.description, &m_PuzzleInfo.savePath,
                           &m_PuzzleInfo.compiledMapPath, &m_PuzzleInfo.screenshotPath, &m_PuzzleInfo.folder})
        *text = "";
    m_PuzzleInfo.fileID = 0;
    m_PuzzleInfo.createdTime = Now();
    m_PuzzleInfo.modifiedTime = 0;
    m_PuzzleInfo.coop = false;
}

void CQJqEditorMainWindow::MarkModified()
{
    m_bModified = true;
    UpdateWindowTitle();
}

void CQJqEditorMainWindow::ClearModified()
{
    m_bModified = false;
    UpdateWindowTitle();
}

bool CQJqEditorMainWindow::MaybeSaveChanges()
{
    if (!g_VoxelTestChamber.IsModified())
        return true;
    CUtlText text("\n ");
    if (m_PuzzleInfo.title.CharCount() == 0)
    {
        text.AppendCString("Untitled puzzle ");
    }
    else
    {
        text.AppendCString("Puzzle  \"");
        text.AppendText(m_PuzzleInfo.title);
        text.AppendCString("\"  ");
    }
    text.AppendCString("has unsaved changes.\t\n");
    WarnEditor("Save Changes", text);
    LogEditor({"Discarding existing puzzle", m_PuzzleInfo.title});
    return true;
}

bool CQJqEditorMainWindow::NewChamber(bool keepPreviewClean)
{
    LogEditor({"New chamber!"});
    if (!MaybeSaveChanges())
        return false;
    m_pViewport->ResetChamber();
    m_bModified = false;
    UpdateWindowTitle();
    if (!keepPreviewClean)
        g_VoxelTestChamber.SetPreviewDirty(true);
    ResetPuzzleInfo();
    ForgetSessionFile();
    m_SaveNameLinks.Forget();
    m_PuzzleInfo.title = "";
    UpdateWindowTitle();
    m_nCompileTimeMs = g_VoxelTestChamber.GetCompileTimeMs();
    if (g_pEditorUIManager && g_pEditorUIManager->GetPalette())
        g_pEditorUIManager->GetPalette()->Expand();
    ClearUndoHistory();
    return true;
}

CUtlText CQJqEditorMainWindow::GetRelativeAutosavePath() const
{
    return RelativePuzzlesFolderOf(m_PuzzleInfo.folder).Concat(g_AutosaveFileName);
}

bool CQJqEditorMainWindow::OpenFile(const CUtlText& path, bool isAutosave)
{
    // The autosave is told first, by the file the path names however the
    // host spells it: how it is read, which folder it is of and which file
    // its work is saved to all hang on it.
    CUtlText autosaveFolder = m_PuzzleInfo.folder;
    if (!isAutosave && !FindAutosaveFolder(path, autosaveFolder))
        return OpenChamberFile(path);
    CUtlText whyNoSavePath;
    if (!OpenAutosave(path, autosaveFolder, whyNoSavePath))
        return false;
    if (whyNoSavePath.CharCount() > 0)
        WarnEditor(kEditorWarningTitle, whyNoSavePath);
    return true;
}

bool CQJqEditorMainWindow::OpenChamberFile(const CUtlText& path)
{
    if (!g_VoxelTestChamber.ReadFile(path, CVoxelTestChamber::CutFile::OpenWhatWasRead))
    {
        // A file cut short has its own line, said by the read.
        if (!g_VoxelTestChamber.WasLastFileCutShort())
            WarnEditor("Open Fail", "File could not be read");
        return false;
    }
    // What was read of a file cut short is saved to no file until one is
    // named: written over the file, the part would replace the whole. Work
    // an autosave kept aside holds is unsaved work too, whose first save
    // names a chamber rather than write the kept file over.
    const bool unsaved = g_VoxelTestChamber.WasLastFileCutShort() || IsKeptAsideAutosave(path);
    if (unsaved)
        m_PuzzleInfo.savePath = "";
    NoteSessionFile(unsaved ? m_PuzzleInfo.savePath : path);
    FinishOpen(path, unsaved);
    return true;
}

void CQJqEditorMainWindow::FinishOpen(const CUtlText& path, bool unsaved)
{
    NoteOpenedSaveNames(path);
    m_nCompileTimeMs = g_VoxelTestChamber.GetCompileTimeMs();
    LogEditor({"Loaded puzzle", path});
    m_pViewport->ResetView();
    g_VoxelTestChamber.SetModified(unsaved);
    m_bModified = unsaved;
    UpdateWindowTitle();
    ClearUndoHistory();
}

void CQJqEditorMainWindow::NoteOpenedSaveNames(const CUtlText& openedPath)
{
    m_SaveNameLinks.Forget();
    for (const CUtlText& name : {openedPath, ChamberThumbnailPath(openedPath, m_PuzzleInfo.folder),
                                 m_PuzzleInfo.savePath, ScreenshotPathOf(m_PuzzleInfo, true)})
        if (name.CharCount() > 0)
            m_SaveNameLinks.Note(name);
}

CUtlText CQJqEditorMainWindow::GetPuzzlesFolder() const
{
    const CUtlText folder = PuzzlesFolderOf(m_PuzzleInfo.folder);
    if (CQFile::Exists(folder))
        return folder;
    g_pHostFiles->CreateDirHierarchy(folder, nullptr);
    return CQFile::Exists(folder) ? folder : CUtlText("");
}

void CQJqEditorMainWindow::WarnToolsMissing(const char* needs, const CUtlText& folder) const
{
    CUtlText line(needs);
    line.AppendText(folder);
    LogEditor({line});
    CUtlText text("\nQuindle2 Forgekit could not be found.\n\n1. Verify that Jq Forgekit are installed in "
                  "Nimbrel->View->Tools\n\n2. Check install folder setting under Editor->Tools->Options\n\n(");
    text.AppendText(g_ToolsDir);
    text.AppendCString(")\n");
    WarnEditor(kEditorWarningTitle, text);
}

void CQJqEditorMainWindow::WarnSaveFailed() const { WarnEditor(kEditorWarningTitle, "\nUnable to save file.\t\n"); }

bool CQJqEditorMainWindow::NoteSaveFailure(bool autosave)
{
    if (!autosave)
        return true;
    const bool first = !m_bAutosaveFailing;
    m_bAutosaveFailing = true;
    return first;
}

bool CQJqEditorMainWindow::SaveFile(bool autosave)
{
    if (autosave && (m_bAutosaveBlocked || m_pViewport->IsSelectedItemBeingPlaced()))
        return false;
    const CUtlText folder = GetPuzzlesFolder();
    if (folder.CharCount() == 0)
    {
        if (NoteSaveFailure(autosave))
            WarnToolsMissing(" Can't save. Needs: ", folder);
        return false;
    }
    if (!autosave && m_PuzzleInfo.savePath.CharCount() == 0)
    {
        LogEditor({"Cannot save if the save file name is empty", m_PuzzleInfo.savePath});
        WarnSaveFailed();
        return false;
    }
    if (!autosave && m_PuzzleInfo.title.CharCount() == 0)
    {
        WarnSaveFailed();
        return false;
    }
    // The session's autosaves go once the chamber's file holds the work:
    // that file must not be one of them.
    CUtlText autosaveFolder;
    if (!autosave && FindAutosaveFolder(m_PuzzleInfo.savePath, autosaveFolder))
    {
        LogEditor({"Cannot save over the autosave file", m_PuzzleInfo.savePath});
        WarnSaveFailed();
        return false;
    }

    if (autosave && !MoveUnreadAutosaveAside())
    {
        if (NoteSaveFailure(autosave))
            WarnSaveFailed();
        return false;
    }

    const CUtlText savePath = m_PuzzleInfo.savePath;
    if (autosave)
    {
        m_PuzzleInfo.savePath = folder;
        m_PuzzleInfo.savePath.AppendText(g_AutosaveFileName);
    }
    // A save the user asks for writes the chamber with every wire settled,
    // also right after an open or an edit; the autosave leaves that work to
    // the ticks rather than stall the editing for it.
    if (!autosave)
        g_EditorItemFactory.SettleWiresForWriting();
    // The file records when it was written; a failed write changed nothing.
    const int64_t modifiedBefore = m_PuzzleInfo.modifiedTime;
    m_PuzzleInfo.modifiedTime = Now();
    const bool saved = WriteChamberOrAutosave(autosave, m_PuzzleInfo.savePath, savePath);
    if (saved)
    {
        if (autosave)
        {
            m_bAutosaveFailing = false;
            NoteSessionAutosaveFolder();
        }
        LogEditor({"Saved puzzle:", m_PuzzleInfo.savePath});
        if (!autosave)
        {
            NoteSessionFile(m_PuzzleInfo.savePath);
            m_bModified = false;
            UpdateWindowTitle();
            g_VoxelTestChamber.SetModified(false);
            // The chamber's file holds the work now: no autosave of this
            // session is left for a start after a crash to restore.
            RemoveSessionAutosaves();
        }
        if (g_pCellwright)
            g_pCellwright->RequestScreenshot(nullptr, true, autosave);
    }
    // An autosave never moves the chamber's own file.
    m_PuzzleInfo.savePath = savePath;
    if (!saved)
    {
        m_PuzzleInfo.modifiedTime = modifiedBefore;
        if (NoteSaveFailure(autosave))
            WarnSaveFailed();
    }
    return saved;
}

bool CQJqEditorMainWindow::WriteChamberOrAutosave(bool autosave, const CUtlText& path, const CUtlText& savePath)
{
    const LinkAtName linkAtName = m_SaveNameLinks.For(path);
    const bool replacesLink = linkAtName == LinkAtName::Replace && FileStatusOf(path).kind == HostFileStatus::Link;
    const bool saved = autosave ? WriteAutosave(path, savePath, linkAtName)
                                : g_VoxelTestChamber.WriteFile(path, linkAtName);
    if (!saved)
        return false;
    m_SaveNameLinks.Note(path);
    if (replacesLink)
        LogEditor({"A link put in place of the file since it was opened or saved was replaced by the file; what "
                   "the link led to is left as it was:",
                   path});
    return true;
}

CQJqEditorMainWindow* GetEditorMainWindow() { return g_pCellwright ? g_pCellwright->GetMainWindow() : nullptr; }
