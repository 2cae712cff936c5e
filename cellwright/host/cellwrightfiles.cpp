// The entry object's chamber-file and puzzle-record operations: new, open
// and save as the host asks for them, the chamber's sub-folder, the record
// the host reads and writes back, and the chamber's state the host asks
// about before it compiles or publishes.
#include <string.h>
#include <time.h>

#include "cellwright/core/chamberupgrade.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/cqfile.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/mappaths.h"
#include "cellwright/host/screenshotjpeg.h"
#include "cellwright/host/publishtags.h"
#include "cellwright/host/puzzlesfolder.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruimanager.h"
#include "foundation/pathtools.h"
#include "foundation/strtools.h"
#include "host/engine.h"
#include "host/filesystem.h"
#include "host/hostinterfaces.h"

namespace {

// Where the game's own sample chambers lie, relative to the game folder.
constexpr const char* kSdkPuzzlesFolder = "..\\sdk_content\\puzzles\\";

// The path with the chamber extension, unless it names one already.
CUtlText WithChamberExtension(const char* path)
{
    CUtlText named(path);
    if (!V_FindSubstringNoCase(named.Text(), kChamberFileExtension))
        named.AppendCString(kChamberFileExtension);
    return named;
}

CUtlText SdkPuzzlePath(const char* name)
{
    CUtlText path(kSdkPuzzlesFolder);
    path.AppendCString(name);
    return path;
}

// The last component of a host directory path that ends in a separator.
CUtlText LastComponentOf(const char* directory)
{
    // The closing separator is left out of the copy, and with it anything
    // past the host's path size.
    char buffer[kPathBufferSize];
    int kept = int(strlen(directory)) - 1;
    if (kept > kPathBufferSize - 1)
        kept = kPathBufferSize - 1;
    if (kept < 0)
        kept = 0;
    memcpy(buffer, directory, size_t(kept));
    buffer[kept] = '\0';
    for (char* c = buffer; *c; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
    const char* lastSeparator = strrchr(buffer, '/');
    if (!lastSeparator)
        return CUtlText("");
    CUtlText folder(lastSeparator + 1);
    folder.AppendCString("\\");
    return folder;
}

}  // namespace

void CCellwright::NewPuzzle(bool keepPreviewClean)
{
    if (m_pMainWindow && m_pMainWindow->NewChamber(keepPreviewClean))
        m_pMainWindow->GetPuzzleInfo().folder = GetChamberSubfolder();
    m_bJustSaved = false;
}

void CCellwright::OpenPuzzle(const char* path)
{
    m_bJustSaved = false;
    if (!m_pMainWindow)
        return;
    PuzzleInfo& info = m_pMainWindow->GetPuzzleInfo();
    // A file that cannot be read leaves the open chamber's record as it was.
    const PuzzleInfo before = info;
    m_pMainWindow->ResetPuzzleInfo();
    info.savePath = path;
    info.folder = GetChamberSubfolder();
    if (!m_pMainWindow->OpenFile(path))
        info = before;
}

bool CCellwright::IsPreviewDirty() { return g_VoxelTestChamber.IsPreviewDirty(); }

bool CCellwright::HasInvalidItems() { return !g_EditorItemFactory.ValidateItems(); }

bool CCellwright::IsOverBudget() { return g_pEditorUIManager && g_pEditorUIManager->IsOverBudget(); }

PuzzleInfo* CCellwright::GetPuzzleInfo() { return m_pMainWindow ? &m_pMainWindow->GetPuzzleInfo() : nullptr; }

void CCellwright::SetPuzzleInfo(const PuzzleInfo* record)
{
    if (!m_pMainWindow || !record)
        return;
    PuzzleInfo& info = m_pMainWindow->GetPuzzleInfo();
    // Texts are taken up to their first zero byte, whatever size the host's
    // record gives them.
    info.title = record->title.Text();
    m_pMainWindow->UpdateWindowTitle();
    info.description = record->description.Text();
    info.compiledMapPath = record->compiledMapPath.Text();
    info.screenshotPath = record->screenshotPath.Text();
    info.savePath = record->savePath.Text();
    info.folder = record->folder.Text();
    info.createdTime = record->createdTime;
    info.modifiedTime = record->modifiedTime;
    // All 64 bits: chamber files store the published file's id whole.
    info.fileID = record->fileID;
    info.coop = record->coop;
}

void CCellwright::GetPuzzleTags(CUtlDynArray<const char*>& tags) { BuildPuzzleTags(tags); }

void CCellwright::OpenFromPuzzlesFolder(const char* name) { OpenPuzzle(WithChamberExtension(SdkPuzzlePath(name))); }

void CCellwright::SaveToPuzzlesFolder(const char* name)
{
    if (!m_pMainWindow)
        return;
    PuzzleInfo& info = m_pMainWindow->GetPuzzleInfo();
    const CUtlText savePath = info.savePath;
    SetSaveFileName(SdkPuzzlePath(name));
    m_pMainWindow->Save();
    // Put back as it was: an empty path stays empty rather than naming a
    // file ".jqc".
    info.savePath = savePath;
}

bool CCellwright::Autosave() { return m_pMainWindow && m_pMainWindow->Autosave(); }

void CCellwright::LoadFromKeyValues(KeyValues* tree, const char* path)
{
    if (tree)
        UpgradeChamberKeyValues(tree, CUtlText(path));
}

void CCellwright::SetSaveFileName(const char* path)
{
    if (m_pMainWindow)
        m_pMainWindow->GetPuzzleInfo().savePath = WithChamberExtension(path);
}

CUtlText CCellwright::GetChamberSubfolder() const
{
    const char* directory = g_pHostEngine ? g_pHostEngine->GetDirectory() : nullptr;
    return LastComponentOf(directory ? directory : "");
}

namespace {

// "puzzles\\" + folder + the stamp: a new chamber's file, named after the
// second it was created in.
CUtlText StampedChamberPath(const CUtlText& folder, int64_t stamp)
{
    CUtlText path;
    path.AssignFormatted("%s%lld", RelativePuzzlesFolderOf(folder).Text(), static_cast<long long>(stamp));
    return path;
}

// The current second, or the first one after it that names no chamber file
// yet: two chambers saved within one second would otherwise share a file.
int64_t FreeCreationStamp(const CUtlText& folder)
{
    int64_t stamp = int64_t(time(nullptr));
    while (CQFile::Exists(WithChamberExtension(StampedChamberPath(folder, stamp))))
        ++stamp;
    return stamp;
}

// The compiled preview goes with the chamber, named after its creation, for
// the publishing that waits for it.
void CopyCompiledPreview(const PuzzleInfo& info)
{
    CUtlText source = g_ToolsDir;
    source.AppendText(g_MapsFolder);
    source.AppendText(g_PreviewMapName);
    source.AppendCString(".bsp");
    CUtlText destination;
    destination.AssignFormatted("%smaps/cellwright/%s%lld.bsp", g_GameDir.Text(), info.folder.Text(),
                                static_cast<long long>(info.createdTime));
    CQJqEditorMainWindow::CopyFileContents(source, destination);
}

// Until its own screenshot is taken, the saved chamber shows the untitled one.
void CopyUntitledThumbnail(CQJqEditorMainWindow& window)
{
    const PuzzleInfo& info = window.GetPuzzleInfo();
    const CUtlText thumbnail = ScreenshotPathOf(info, true);
    CSaveNameLinks& links = window.GetSaveNameLinks();
    if (CQJqEditorMainWindow::CopyFileContents(ScreenshotPathOf(info, false), thumbnail, links.For(thumbnail)))
        links.Note(thumbnail);
}

// The save has taken the session's autosaves along already; the host is
// still asked to remove the record's one by the path it knows it under. A
// path longer than the host's buffer is left alone rather than cut to one
// that may name another file.
void RemoveAutosaveFile(const CUtlText& relativePath)
{
    if (relativePath.CharCount() >= kPathBufferSize)
        return;
    g_pHostFiles->RemoveFile(relativePath.WithCharReplaced('\\', '/'), nullptr);
}

}  // namespace

void CCellwright::SaveFromGame(bool newName)
{
    if (!m_pMainWindow)
        return;
    PuzzleInfo& info = m_pMainWindow->GetPuzzleInfo();
    // The host asks the player for a title first.
    if (info.title.CharCount() == 0)
    {
        ExecuteEngineCommand("cellwright_save_chamber");
        return;
    }
    // A new file's name, creation time and cleared file id are written into
    // it, and stay in the record only once it was written.
    const PuzzleInfo before = info;
    if (newName || info.savePath.CharCount() == 0)
    {
        const int64_t stamp = FreeCreationStamp(info.folder);
        info.fileID = 0;
        info.createdTime = stamp;
        SetSaveFileName(StampedChamberPath(info.folder, stamp));
    }
    if (!m_pMainWindow->Save())
    {
        info.savePath = before.savePath;
        info.createdTime = before.createdTime;
        info.fileID = before.fileID;
        return;
    }
    m_bJustSaved = true;
    m_flJustSavedTime = float(g_flEditorTime);
    if (g_VoxelTestChamber.IsPublishPending())
        CopyCompiledPreview(info);
    CopyUntitledThumbnail(*m_pMainWindow);
    if (!m_pMainWindow->KeepsAutosaveFile())
        RemoveAutosaveFile(m_pMainWindow->GetRelativeAutosavePath());
}

bool CCellwright::SaveScreenshotJpeg(const CUtlText& path) { return WriteScreenshotJpeg(path); }
