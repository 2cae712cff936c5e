// The main window outside its document commands: the editor clock's tick,
// the settings, the autosave files, the busy-cursor stack and the host
// console switches.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/cqfile.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/fileidentity.h"
#include "cellwright/host/mainwindowmessages.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/convarref.h"
#include "foundation/hash.h"
#include "foundation/pathtools.h"
#include "foundation/profilescope.h"
#include "foundation/strtools.h"
#include "host/filesystem.h"
#include "host/hostinterfaces.h"
#include "keel/dbg.h"
#include "keel/platform.h"

bool g_bUIAnimations = true;

namespace {

// A frame longer than this (the editor was hidden, or the host stalled) moves
// the animations on by this much only.
constexpr double kMaxFrameDelta = 0.1;
constexpr int kNormalCursor = 0;
// An autosave that cannot be read, or an older one that was not loaded, is
// kept under its name with one of these added (and a number from 2 on when
// that is taken), where no autosave writes.
constexpr const char* kUnreadableSuffix = ".unreadable";
constexpr const char* kOlderSuffix = ".older";
constexpr int kAsideNames = 100;

// A chamber folder below the game's puzzles folder, as the editor writes it.
CUtlText PuzzlesFolderOf(const CUtlText& folder)
{
    CUtlText path = g_GameDir;
    path.AppendText(g_PuzzlesFolder);
    path.AppendText(folder);
    return path;
}

// The autosave file of a chamber folder below the game's puzzles folder.
CUtlText AutosavePathIn(const CUtlText& folder)
{
    CUtlText path = PuzzlesFolderOf(folder);
    path.AppendText(g_AutosaveFileName);
    return path;
}

// The autosave's thumbnail, named after it as every chamber's is.
constexpr const char* kAutosaveThumbnailName = "autosave.jpg";

// A chamber folder's autosave file of that name with '/' for separators, as
// the host removes it; empty when the folder is too long for the host's
// path buffer, where it would be cut and could name another chamber's file.
CUtlText AutosaveFileToRemove(const CUtlText& chamberFolder, const char* name)
{
    const CUtlText folderText = PuzzlesFolderOf(chamberFolder);
    if (folderText.CharCount() >= kPathBufferSize)
        return CUtlText("");
    char folder[kPathBufferSize];
    V_CopyBounded(folder, folderText, kPathBufferSize);
    V_SetSeparators(folder, '/');
    CUtlText path(folder);
    path.AppendCString(name);
    return path;
}

bool HoldSameWork(const CUtlBuffer& a, const CUtlBuffer& b)
{
    return ChamberTextsHoldSameWork(a.String(), size_t(a.TellMaxPut()), b.String(), size_t(b.TellMaxPut()));
}

// A chamber file's bytes, in a digest that tells one state of the file from
// the next however soon after each other they were written.
bool FileDigest(const CUtlText& path, uint64_t& digest)
{
    CQFile file(path);
    if (!file.OpenForReading())
        return false;
    const CUtlBuffer& bytes = file.Content();
    digest = MurmurHash64B(bytes.Base(), int(bytes.TellMaxPut()), kAutosaveOfDigestSeed);
    return true;
}

// What an autosave's text says of the chamber file its work came from.
struct AutosaveOrigin
{
    CUtlText path;  // the file its work is saved to; empty when there was none
    bool hasDigest = false;
    uint64_t digest = 0;  // of that file as the autosaving session last knew it
    int64_t created = 0;
};

AutosaveOrigin ReadAutosaveOrigin(const CUtlBuffer& text)
{
    const char* const bytes = text.String();
    const size_t length = size_t(text.TellMaxPut());
    AutosaveOrigin origin;
    ChamberTextRootValue(bytes, length, kAutosaveOfKey, origin.path);
    CUtlText digest;
    if (ChamberTextRootValue(bytes, length, kAutosaveOfDigestKey, digest) && digest.CharCount() > 0)
    {
        char* end = nullptr;
        origin.digest = strtoull(digest.Text(), &end, 16);
        origin.hasDigest = end && *end == '\0';
    }
    origin.created = ChamberTextCreationTime(bytes, length);
    return origin;
}

// How restored work stands to the file it came from.
enum class WorkFile
{
    Continues,   // it goes on in the file, which is as the session left it or not there
    Unknown,     // no file it may be saved over is known: the first save names a new one
    Superseded,  // the file was written after the autosave: the work is older than it
};

struct WorkFileOf
{
    WorkFile standing;
    // The chamber file of the autosave's folder the work belongs to; empty
    // when the autosave names none it may.
    CUtlText file;
    // Why the work has no save path, when the autosave named a file.
    CUtlText why;

    // The file the work's next save writes: its own while it goes on there.
    CUtlText SavePath() const { return standing == WorkFile::Continues ? file : CUtlText(""); }
};

// The file of the chamber folder named after the work's creation, as a new
// chamber's file is; empty when the autosave gives no creation time.
CUtlText CreationNamedFile(const AutosaveOrigin& origin, const CUtlText& folder)
{
    CUtlText named;
    if (origin.created != 0)
        named.AssignFormatted("%s%s%lld%s", g_PuzzlesFolder.Text(), folder.Text(),
                              static_cast<long long>(origin.created), kChamberFileExtension);
    return named;
}

// The autosave's "AutosaveOf" comes from a file anyone may have written or
// copied: work is saved only to a chamber file directly in the autosave's
// own folder that is a regular file or not there yet. Why the named file
// fails that; null when it passes.
const char* WhyNotWorkFile(const CUtlText& named, const CUtlText& folder, const CUtlText& autosavePath)
{
    const char* const extension = V_ExtensionOf(named.Text());
    if (!extension || strcmp(extension, kChamberFileExtension + 1) != 0)
        return "it is no chamber file";
    if (!LiesDirectlyIn(named, PuzzlesFolderOf(folder)))
        return "it lies outside the autosave's own folder";
    if (NameSameFile(named, autosavePath))
        return "it is the autosave itself";
    const HostFileStatus status = FileStatusOf(named);
    if (status.kind == HostFileStatus::Link)
        return "it is a link";
    if (status.kind != HostFileStatus::Missing && status.kind != HostFileStatus::Regular)
        return "it is no regular file";
    return nullptr;
}

WorkFileOf NoSavePath(const CUtlText& file, const CUtlText& named, const char* why)
{
    CUtlText line;
    if (why)
        line.AssignFormatted("Restored work is not saved to %s: %s; its first save names a new file", named.Text(),
                             why);
    return {WorkFile::Unknown, file, line};
}

// A file another program wrote since the session knew it: the autosave
// written after that change holds the newer work, restored without a file
// to save to; one written before is older than the file. Both times come
// from the host's file system, one clock, where the autosave's own stamp
// is the editor's and a file copied with its time kept would defeat it.
WorkFileOf ChangedFile(const CUtlText& file, const CUtlText& autosavePath)
{
    const long fileTime = g_pHostFiles->GetFileTime(file, nullptr);
    const long autosaveTime = g_pHostFiles->GetFileTime(autosavePath, nullptr);
    if (autosaveTime > fileTime)
        return NoSavePath(file, file, "it was written by another program after the autosave's session last read or "
                                      "saved it");
    return {WorkFile::Superseded, file, CUtlText("")};
}

// Work never saved goes on in the file its creation names, unless that name
// is taken: the file there may be another chamber's, or this one's saved
// under another creation. A file saved to goes on only while it is as the
// session last read or wrote it, which its digest tells.
WorkFileOf WorkFileOfAutosave(const AutosaveOrigin& origin, const CUtlText& folder, const CUtlText& autosavePath)
{
    if (origin.path.CharCount() == 0)
    {
        const CUtlText named = CreationNamedFile(origin, folder);
        if (named.CharCount() > 0 && FileStatusOf(named).kind == HostFileStatus::Missing)
            return {WorkFile::Continues, named, CUtlText("")};
        return NoSavePath(named, named, nullptr);
    }
    if (const char* why = WhyNotWorkFile(origin.path, folder, autosavePath))
        return NoSavePath(CUtlText(""), origin.path, why);
    const CUtlText& file = origin.path;
    if (FileStatusOf(file).kind == HostFileStatus::Missing)
        return {WorkFile::Continues, file, CUtlText("")};
    uint64_t digest = 0;
    if (!origin.hasDigest || !FileDigest(file, digest))
        return NoSavePath(file, file, nullptr);
    if (digest != origin.digest)
        return ChangedFile(file, autosavePath);
    return {WorkFile::Continues, file, CUtlText("")};
}

// What an autosave found at start-up holds.
enum class AutosaveHolds
{
    NoWork,      // what the editor starts with, or what its file holds
    Work,        // work a run ended without deactivating the editor left unsaved
    OlderWork,   // work its file was saved over since
};

struct AutosaveFound
{
    AutosaveHolds holds;
    CUtlText file;  // the chamber file its work belongs to, when one is known
};

// One that cannot be read counts as work: opening it says what is wrong
// with it.
AutosaveFound WhatAutosaveHolds(const CUtlText& folder, const CUtlText& path, const CUtlBuffer& startChamber)
{
    CQFile autosave(path);
    if (!autosave.OpenForReading())
        return {AutosaveHolds::Work, CUtlText("")};
    const CUtlBuffer& text = autosave.Content();
    if (HoldSameWork(text, startChamber))
        return {AutosaveHolds::NoWork, CUtlText("")};
    const WorkFileOf work = WorkFileOfAutosave(ReadAutosaveOrigin(text), folder, path);
    // A file that holds the same work leaves nothing to restore, whoever
    // wrote it; only a file the autosave may name is read for that.
    CQFile saved(work.file);
    if (saved.OpenForReading() && HoldSameWork(text, saved.Content()))
        return {AutosaveHolds::NoWork, work.file};
    const bool older = work.standing == WorkFile::Superseded;
    return {older ? AutosaveHolds::OlderWork : AutosaveHolds::Work, work.file};
}

// Trims one trailing separator and turns the others into '/'.
void TidySeparators(char* path)
{
    V_TrimTrailingSeparator(path);
    V_SetSeparators(path, '/');
}

// The working directory as an absolute path with a trailing '/'; empty, with
// a warning, when it cannot be read.
CUtlText WorkingFolder()
{
    char current[kLongPathBufferSize];
    if (!V_CurrentDirectory(current, kLongPathBufferSize))
    {
        Warning("[QUINDLE2 CELLWRIGHT] The working directory could not be read; the tools folder is empty\n");
        return CUtlText("");
    }
    TidySeparators(current);
    char absolute[kLongPathBufferSize];
    if (!V_MakeAbsolutePath(absolute, kLongPathBufferSize, current, nullptr))
        V_CopyBounded(absolute, current, kLongPathBufferSize);
    TidySeparators(absolute);
    CUtlText folder(absolute);
    folder.AppendChar('/');
    return folder;
}

void ShowCursorShape(int shape)
{
    if (IEditorHostServices* host = GetEditorHostServices())
        host->SetCursorShape(shape);
}

bool ConsoleSwitch(ConVarRef& variable) { return variable.GetInt() != 0; }

}  // namespace

void CQJqEditorMainWindow::UpdateMainTimer()
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorMainWindow::UpdateMainTimer");
    m_flPreviousFrameTime = m_flCurrentFrameTime;
    m_flCurrentFrameTime = Plat_FloatTime();
    const double delta = std::min(m_flCurrentFrameTime - m_flPreviousFrameTime, kMaxFrameDelta);
    g_flEditorFrameDelta = delta;
    g_flEditorTime += delta;
    // The frame's time budget starts with the tick, not with the first slice
    // of work that asks for it: the item grid rebuilt after an open or an
    // edit then leaves that much less time to the wall graph and the routes.
    IsWithinFrameTimeBudget();
    g_EditorItemFactory.Update();
    g_VoxelTestChamber.Update();
    if (g_pActionManager)
        g_pActionManager->FlushIfRequested();
    m_pViewport->UpdateFrame();
}

void CQJqEditorMainWindow::ResetFrameTimes() { m_flCurrentFrameTime = m_flPreviousFrameTime = Plat_FloatTime(); }

void CQJqEditorMainWindow::LoadSettings()
{
    m_MapSourcePath = "";
    m_SettingsText = "";
    m_nAutosaveInterval = 60;
    m_bRestoreAutosave = true;
    m_bAutosavePresent = true;
    const bool defaultOptions[5] = {true, false, false, false, false};
    std::copy(defaultOptions, defaultOptions + 5, m_Options);
    g_bUIAnimations = true;
    g_ToolsDir = WorkingFolder();
    g_GameDir = g_ToolsDir;
    g_GameDir.AppendCString("quindle2/");
    m_MapSourcePath = g_ToolsDir;
    m_MapSourcePath.AppendCString("sdk_content\\maps\\preview.kmx");
}

void CQJqEditorMainWindow::SetAutosaveInterval(int seconds)
{
    m_nAutosaveInterval = seconds;
    SaveSettings();
}

void CQJqEditorMainWindow::RestoreAutosave()
{
    if (m_bRestoreAutosave && m_bAutosavePresent)
        RestoreNewestAutosave();
    m_bAutosavePresent = true;
    SaveSettings();
}

void CQJqEditorMainWindow::RestoreNewestAutosave()
{
    // Autosaves after a new or opened chamber go to the host's chamber
    // folder; those of the first frames, before either, to the record's
    // folder, empty at start-up. A run ended without deactivation leaves the
    // player's work in the newer of the two; when that cannot be read, the
    // older may still hold some.
    const CUtlText places[] = {g_pCellwright ? g_pCellwright->GetChamberSubfolder() : m_PuzzleInfo.folder,
                               m_PuzzleInfo.folder};
    const int placeCount = places[0].IsEqual(places[1]) ? 1 : 2;
    // The chamber shown now is the one every start shows, which the first
    // frame autosaves: an autosave that holds no more is no work to restore.
    CUtlBuffer startChamber;
    g_VoxelTestChamber.WriteText(startChamber);
    CUtlText found[2];
    long foundTime[2] = {0, 0};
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
            CUtlText why;
            why.AssignFormatted("An autosave found at start-up was not loaded: its chamber file %s was written "
                                "after it; the work is kept as ",
                                autosave.file.Text());
            KeepOlderAutosaveAside(places[place], why);
            continue;
        }
        found[count] = places[place];
        foundTime[count] = g_pHostFiles->GetFileTime(path, nullptr);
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
        else if (OpenAutosaveOf(found[i], path))
        {
            loaded = true;
            WarnEditor(kEditorWarningTitle, "Autosave found and loaded.");
        }
        else
        {
            SetAsideUnreadableAutosave(path);
        }
    }
    for (int place = 0; place < placeCount; ++place)
        RemoveLoneThumbnail(places[place]);
}

CUtlText CQJqEditorMainWindow::SavePathOfAutosave(const CUtlText& autosavePath) const
{
    CQFile autosave(autosavePath);
    if (!autosave.OpenForReading())
        return CUtlText("");
    const WorkFileOf work =
        WorkFileOfAutosave(ReadAutosaveOrigin(autosave.Content()), m_PuzzleInfo.folder, autosavePath);
    if (work.why.CharCount() > 0)
        WarnEditor(kEditorWarningTitle, work.why);
    return work.SavePath();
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

bool CQJqEditorMainWindow::OpenAutosaveOf(const CUtlText& folder, const CUtlText& path)
{
    // The folder names the restored chamber's next file and its autosaves.
    const CUtlText folderBefore = m_PuzzleInfo.folder;
    m_PuzzleInfo.folder = folder;
    if (OpenFile(path, true))
    {
        // Read and shown, the autosave is the session's own work from now on.
        NoteSessionAutosaveFolder();
        return true;
    }
    m_PuzzleInfo.folder = folderBefore;
    return false;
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
        text.AppendText(aside);
        WarnEditor(kEditorWarningTitle, text);
        return;
    }
    m_bAutosaveBlocked = true;
    CUtlText text("Autosave found but it could not be read; it was not loaded, and no autosave is made until the "
                  "editor restarts, so that none replaces it: ");
    text.AppendText(path);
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
        text.AppendText(aside);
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

bool CQJqEditorMainWindow::FindSessionAutosave(const CUtlText& path, CUtlText& folder) const
{
    if (NameSameFile(path, AutosavePathIn(m_PuzzleInfo.folder)))
    {
        folder = m_PuzzleInfo.folder;
        return true;
    }
    for (int i = 0; i < m_SessionAutosaveFolders.Count(); ++i)
        if (NameSameFile(path, AutosavePathIn(m_SessionAutosaveFolders[i])))
        {
            folder = m_SessionAutosaveFolders[i];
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

namespace {

// A function-local static: it exists from the first push or pop whatever the
// order of the static initialisers, and is freed when the plug-in unloads.
CUtlDynArray<int>& MutableBusyCursorStack()
{
    static CUtlDynArray<int> g_BusyCursorStack;
    return g_BusyCursorStack;
}

}  // namespace

const CUtlDynArray<int>& BusyCursorStack() { return MutableBusyCursorStack(); }

void PushBusyCursor(int shape)
{
    CUtlDynArray<int>& stack = MutableBusyCursorStack();
    if (stack.IsEmpty())
        stack.AddToTail(kNormalCursor);
    stack.AddToTail(shape);
    ShowCursorShape(shape);
}

void PopBusyCursor()
{
    CUtlDynArray<int>& stack = MutableBusyCursorStack();
    if (stack.IsEmpty())
        stack.AddToTail(kNormalCursor);
    if (stack.Count() > 1)
        stack.Remove(stack.Count() - 1);
    ShowCursorShape(stack.Tail());
}

bool CellwrightPlaySoundsEnabled()
{
    static ConVarRef variable("cellwright_play_sounds");
    return ConsoleSwitch(variable);
}

bool CellwrightShowBudgetNumbers()
{
    static ConVarRef variable("cellwright_show_budget_numbers");
    return ConsoleSwitch(variable);
}

bool CellwrightBudgetBarEnabled()
{
    static ConVarRef variable("cellwright_enable_budget_bar");
    return ConsoleSwitch(variable);
}
