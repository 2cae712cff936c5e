// The main window's autosave files: the restore at start-up, what is kept
// aside, the autosave written and the session's autosaves removed.
#include <algorithm>
#include <initializer_list>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/autosavework.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/cqfile.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/fileidentity.h"
#include "cellwright/host/mainwindowmessages.h"
#include "host/filesystem.h"
#include "host/hostinterfaces.h"

void CQJqEditorMainWindow::RestoreAutosave()
{
    if (m_bRestoreAutosave && m_bAutosavePresent)
        RestoreNewestAutosave();
    m_bAutosavePresent = true;
    SaveSettings();
}

namespace {

// The start of the line that keeps aside an autosave its chamber file was
// saved over since, or written at the same time as.
CUtlText WhyOlderNotLoaded(const AutosaveFound& autosave)
{
    CUtlText why;
    if (autosave.sameTime)
        why.AssignFormatted("An autosave found at start-up was not loaded: its chamber file %s was written at the "
                            "same time as it, so which holds the newer work is not known; the work is kept as ",
                            ShownPath(autosave.file).Text());
    else
        why.AssignFormatted("An autosave found at start-up was not loaded: its chamber file %s was written "
                            "after it; the work is kept as ",
                            ShownPath(autosave.file).Text());
    return why;
}

}  // namespace

void CQJqEditorMainWindow::RestoreNewestAutosave()
{
    // Autosaves after a new or opened chamber go to the host's chamber
    // folder; those of the first frames, before either, to the record's
    // folder, empty at start-up. A run ended without deactivation leaves the
    // player's work in the newer of the two; when that cannot be read, the
    // older may still hold some.
    const EditorFolders editor = TheEditorFolders();
    const CUtlText places[] = {editor.player, editor.start};
    const int placeCount = places[0].IsEqual(places[1]) ? 1 : 2;
    // The chamber shown now is the one every start shows, which the first
    // frame autosaves: an autosave that holds no more is no work to restore.
    CUtlBuffer startChamber;
    g_VoxelTestChamber.WriteText(startChamber);
    CUtlText found[2];
    int64_t foundTime[2] = {0, 0};
    int count = 0;
    for (int place = 0; place < placeCount; ++place)
    {
        const CUtlText path = AutosavePathIn(places[place]);
        if (!CQFile::Exists(path))
            continue;
        // Anything but a file, a FIFO above all, is never opened.
        if (!IsRegularFile(path))
        {
            SetAsideUnreadableAutosave(path);
            continue;
        }
        const AutosaveFound autosave = WhatAutosaveHolds(places[place], path, startChamber);
        if (autosave.holds == AutosaveHolds::NoWork)
        {
            RemoveAutosaveFilesIn(places[place]);
            continue;
        }
        // Restored, its first save would write older work over its file.
        if (autosave.holds == AutosaveHolds::OlderWork)
        {
            KeepOlderAutosaveAside(places[place], WhyOlderNotLoaded(autosave));
            continue;
        }
        found[count] = places[place];
        foundTime[count] = ModifiedTimeOf(path);
        ++count;
    }
    if (count == 2 && foundTime[1] > foundTime[0])
        std::swap(found[0], found[1]);
    bool loaded = false;
    for (int i = 0; i < count; ++i)
    {
        const CUtlText path = AutosavePathIn(found[i]);
        if (loaded)
        {
            KeepOlderAutosaveAside(found[i], "An older autosave found at start-up was not loaded; it is kept as ");
        }
        else
        {
            // One that cannot be read is kept aside by the open.
            CUtlText whyNoSavePath;
            loaded = OpenAutosave(path, found[i], whyNoSavePath);
            if (loaded)
                WarnEditor(kEditorWarningTitle, "Autosave found and loaded.");
            if (whyNoSavePath.CharCount() > 0)
                WarnEditor(kEditorWarningTitle, whyNoSavePath);
        }
    }
    for (int place = 0; place < placeCount; ++place)
        RemoveLoneThumbnail(places[place]);
}

void CQJqEditorMainWindow::NoteSessionFile(const CUtlText& path)
{
    m_SessionFilePath = path;
    m_bSessionFileKnown = path.CharCount() > 0 && FileDigest(path, m_nSessionFileDigest);
}

void CQJqEditorMainWindow::ForgetSessionFile() { NoteSessionFile(CUtlText("")); }

bool CQJqEditorMainWindow::WriteAutosave(const CUtlText& autosavePath, const CUtlText& savePath,
                                         LinkAtName linkAtName)
{
    CUtlText digest;
    if (m_bSessionFileKnown && m_SessionFilePath.IsEqual(savePath))
        digest.AssignFormatted("%016llX", static_cast<unsigned long long>(m_nSessionFileDigest));
    const ChamberTrailingKey origin[] = {{kAutosaveOfKey, savePath.Text()}, {kAutosaveOfDigestKey, digest.Text()}};
    return g_VoxelTestChamber.WriteFile(autosavePath, origin, 2, linkAtName);
}

bool CQJqEditorMainWindow::OpenAutosave(const CUtlText& path, const CUtlText& folder, CUtlText& whyNoSavePath)
{
    // An autosave cut short or unreadable is never opened: what was read
    // would be autosaved over the file, which still holds all there is. It
    // is kept aside, as the restore at start-up keeps one.
    if (!g_VoxelTestChamber.ReadFile(path, CVoxelTestChamber::CutFile::Refuse))
    {
        SetAsideUnreadableAutosave(path);
        return false;
    }
    CQFile autosave(path);
    const WorkFileOf work = autosave.OpenForReading() ? WorkFileOfAutosaveText(autosave.Content(), folder, path)
                                                      : WorkFileOf{WorkFile::Unknown, CUtlText(""), CUtlText("")};
    // Restored work is saved to no file but the one it came from; the
    // folder names its next file and its autosaves.
    m_PuzzleInfo.savePath = work.SavePath();
    m_PuzzleInfo.folder = folder;
    whyNoSavePath = work.why;
    NoteSessionFile(m_PuzzleInfo.savePath);
    FinishOpen(path, true);
    // Read and shown, the autosave is the session's own work from now on.
    NoteSessionAutosaveFolder();
    return true;
}

namespace {

// Renames an autosave to a free name made of its own and the suffix (with a
// number from 2 on when that is taken); the new name, or empty when none
// could be taken.
CUtlText MoveAutosaveAside(const CUtlText& path, const char* suffix)
{
    for (int attempt = 1; attempt <= kAsideNames; ++attempt)
    {
        CUtlText aside;
        if (attempt == 1)
            aside.AssignFormatted("%s%s", path.Text(), suffix);
        else
            aside.AssignFormatted("%s%s%d", path.Text(), suffix, attempt);
        if (!CQFile::Exists(aside) && g_pHostFiles->RenameFile(path, aside, nullptr))
            return aside;
    }
    return CUtlText("");
}

}  // namespace

void CQJqEditorMainWindow::SetAsideUnreadableAutosave(const CUtlText& path)
{
    const CUtlText aside = MoveAutosaveAside(path, kUnreadableSuffix);
    if (aside.CharCount() > 0)
    {
        CUtlText text("Autosave found but it could not be read; it was not loaded and is kept as ");
        text.AppendText(ShownPath(aside));
        WarnEditor(kEditorWarningTitle, text);
        return;
    }
    m_bAutosaveBlocked = true;
    CUtlText text("Autosave found but it could not be read; it was not loaded, and no autosave is made until the "
                  "editor restarts, so that none replaces it: ");
    text.AppendText(ShownPath(path));
    WarnEditor(kEditorWarningTitle, text);
}

void CQJqEditorMainWindow::KeepOlderAutosaveAside(const CUtlText& folder, const CUtlText& why)
{
    // Kept under a name of its own at once: left in place, it would come
    // back as restored work at a start after this session had ended well.
    // When it cannot be renamed, it stays where it is until an autosave
    // would take its place, and that autosave tries again.
    m_UnreadAutosaveFolder = folder;
    m_UnreadAutosaveWhy = why;
    m_bUnreadAutosaveLeft = true;
    SetAsideOlderAutosave();
}

bool CQJqEditorMainWindow::HoldsUnreadAutosave() const
{
    return m_bUnreadAutosaveLeft && m_PuzzleInfo.folder.IsEqual(m_UnreadAutosaveFolder);
}

bool CQJqEditorMainWindow::KeepsAutosaveFile() const { return m_bAutosaveBlocked || HoldsUnreadAutosave(); }

bool CQJqEditorMainWindow::MoveUnreadAutosaveAside()
{
    return !HoldsUnreadAutosave() || SetAsideOlderAutosave();
}

bool CQJqEditorMainWindow::SetAsideOlderAutosave()
{
    const CUtlText path = AutosavePathIn(m_UnreadAutosaveFolder);
    if (CQFile::Exists(path))
    {
        const CUtlText aside = MoveAutosaveAside(path, kOlderSuffix);
        if (aside.CharCount() == 0)
            return false;
        CUtlText text = m_UnreadAutosaveWhy;
        text.AppendText(ShownPath(aside));
        WarnEditor(kEditorWarningTitle, text);
    }
    m_bUnreadAutosaveLeft = false;
    return true;
}

void CQJqEditorMainWindow::NoteSessionAutosaveFolder()
{
    for (int i = 0; i < m_SessionAutosaveFolders.Count(); ++i)
        if (m_SessionAutosaveFolders[i].IsEqual(m_PuzzleInfo.folder))
            return;
    m_SessionAutosaveFolders.AddToTail(m_PuzzleInfo.folder);
}

bool CQJqEditorMainWindow::FindAutosaveFolder(const CUtlText& path, CUtlText& folder) const
{
    const EditorFolders editor = TheEditorFolders();
    CUtlDynArray<CUtlText> folders;
    for (const CUtlText* candidate : {&m_PuzzleInfo.folder, &editor.player, &editor.start})
        folders.AddToTail(*candidate);
    for (int i = 0; i < m_SessionAutosaveFolders.Count(); ++i)
        folders.AddToTail(m_SessionAutosaveFolders[i]);
    for (int i = 0; i < folders.Count(); ++i)
        if (NameSameFile(path, AutosavePathIn(folders[i])))
        {
            folder = folders[i];
            return true;
        }
    return false;
}

bool CQJqEditorMainWindow::RemoveAutosaveFile(const CUtlText& path)
{
    if (path.CharCount() == 0 || !CQFile::Exists(path) || g_pHostFiles->RemoveFile(path, nullptr))
        return true;
    // Said once: every later save and the session's end try again.
    for (int i = 0; i < m_UnremovableAutosaveFiles.Count(); ++i)
        if (m_UnremovableAutosaveFiles[i].IsEqual(path))
            return false;
    m_UnremovableAutosaveFiles.AddToTail(path);
    LogEditor({"Could not remove the autosave file", path});
    return false;
}

bool CQJqEditorMainWindow::RemoveAutosaveFilesIn(const CUtlText& folder)
{
    const bool chamberRemoved = RemoveAutosaveFile(AutosaveFileToRemove(folder, g_AutosaveFileName));
    const bool thumbnailRemoved = RemoveAutosaveFile(AutosaveFileToRemove(folder, kAutosaveThumbnailName));
    return chamberRemoved && thumbnailRemoved;
}

void CQJqEditorMainWindow::RemoveLoneThumbnail(const CUtlText& folder)
{
    if (!CQFile::Exists(AutosavePathIn(folder)))
        RemoveAutosaveFile(AutosaveFileToRemove(folder, kAutosaveThumbnailName));
}

void CQJqEditorMainWindow::RemoveSessionAutosaves()
{
    // A folder whose files stay is tried again at the next save or the end.
    CUtlDynArray<CUtlText> folders;
    folders.Swap(m_SessionAutosaveFolders);
    // An autosave the editor has not read stays for the player, and so does
    // its thumbnail.
    if (!KeepsAutosaveFile() && !RemoveAutosaveFilesIn(m_PuzzleInfo.folder))
        NoteSessionAutosaveFolder();
    // New and open move the record to another folder than the one the first
    // autosaves went to: each the session wrote or restored one in is
    // cleared too, or the next start would take that file for unsaved work.
    for (int i = 0; i < folders.Count(); ++i)
    {
        if (folders[i].IsEqual(m_PuzzleInfo.folder))
            continue;
        if (!RemoveAutosaveFilesIn(folders[i]))
            m_SessionAutosaveFolders.AddToTail(folders[i]);
    }
}

void CQJqEditorMainWindow::DeleteAutosave()
{
    m_bAutosavePresent = false;
    RemoveSessionAutosaves();
}
