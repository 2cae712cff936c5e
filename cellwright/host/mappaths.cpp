// The main window's paths of the exported and compiled map, the file copy
// that moves a compiled map into the game, the map source export on its own
// and the run of the publishing tool.
#include "cellwright/host/mappaths.h"

#include <stdio.h>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/mainwindowmessages.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "cellwright/host/cqfile.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/puzzlesfolder.h"
#include "foundation/pathtools.h"
#include "foundation/wholefile.h"
#include "host/hostinterfaces.h"

namespace {

// The map source name a title gives: its last component only, so that no
// title can send the export outside the maps folder.
const char* LastPathComponent(const char* path)
{
    const char* last = path;
    for (const char* c = path; *c; ++c)
    {
        if (IsPathSeparator(*c))
            last = c + 1;
    }
    return last;
}

// The folder part of a path in one spelling: '/' separators, no "." or
// doubled separators, lower case, as the host matches letter case anyway.
CUtlText ComparableFolder(const char* path)
{
    char folder[kLongPathBufferSize] = "";
    V_DirectoryPart(path, folder, sizeof(folder));
    char fixed[kLongPathBufferSize];
    V_FixupPathName(fixed, sizeof(fixed), folder);
    return CUtlText(fixed);
}

// Whether the file lies in the record's folder as the editor spells that
// folder: below the game folder, or relative to it as new chambers are named.
bool IsInRecordFolder(const CUtlText& path, const CUtlText& puzzlesFolder)
{
    const CUtlText fileFolder = ComparableFolder(path);
    // A file name after the folder, so that both sides lose a file name alike.
    const CUtlText relative = RelativePuzzlesFolderOf(puzzlesFolder).Concat("file");
    const CUtlText full = PuzzlesFolderOf(puzzlesFolder).Concat("file");
    return fileFolder.IsEqual(ComparableFolder(relative)) || fileFolder.IsEqual(ComparableFolder(full));
}

}  // namespace

CUtlText ChamberThumbnailPath(const CUtlText& savePath, const CUtlText& folder)
{
    char baseName[kLongPathBufferSize];
    V_BaseNameNoExtension(savePath, baseName, sizeof(baseName));
    CUtlText path;
    if (IsInRecordFolder(savePath, folder))
    {
        path = PuzzlesFolderOf(folder);
    }
    else
    {
        path = ResolveGamePath(savePath).directory;
        if (path.CharCount() > 0)
            path.AppendChar('/');
    }
    path.AppendCString(baseName);
    path.AppendCString(".jpg");
    return path;
}

CUtlText ScreenshotPathOf(const PuzzleInfo& info, bool nameAfterChamber)
{
    if (nameAfterChamber && info.savePath.CharCount() > 0)
        return ChamberThumbnailPath(info.savePath, info.folder);
    return PuzzlesFolderOf(info.folder).Concat("untitled.jpg");
}

FoundFileInfo_t ResolveGamePath(const CUtlText& path)
{
    char full[kLongPathBufferSize] = "";
    if (g_pHostFiles)
        g_pHostFiles->RelativePathToFullPath(path.Text(), "GAME", full, sizeof(full));
    if (!full[0])
        snprintf(full, sizeof(full), "%s", path.Text());

    FoundFileInfo_t info;
    char part[kLongPathBufferSize] = "";
    if (V_DirectoryPart(full, part, sizeof(part)))
        V_TrimTrailingSeparator(part);
    info.directory = part;
    V_BaseNameNoExtension(full, part, sizeof(part));
    info.baseName = part;
    const char* extension = V_ExtensionOf(full);
    info.extension = extension ? extension : "";
    info.fileName = info.baseName;
    info.fileName.AppendChar('.');
    info.fileName.AppendText(info.extension);
    info.fullPath = full;
    return info;
}

void CQJqEditorMainWindow::SetFileName(const CUtlText& path)
{
    m_PuzzleInfo.savePath = path;
    m_PuzzleInfo.savePath.AppendCString(kChamberFileExtension);
    m_PuzzleInfo.title = ResolveGamePath(path).fileName;
    m_PuzzleInfo.fileID = 0;
}

CUtlText CQJqEditorMainWindow::BuildMapBaseName(int mode) const
{
    CUtlText path;
    if (mode >= kMapNamePreview && mode <= kMapNameTitle)
    {
        path = g_ToolsDir;
        path.AppendText(g_MapsFolder);
    }
    if (mode == kMapNamePreview)
    {
        path.AppendText(g_PreviewMapName);
    }
    else if (mode == kMapNameCreationTime)
    {
        CUtlText stamp;
        stamp.AssignFormatted("%lld", static_cast<long long>(m_PuzzleInfo.createdTime));
        path.AppendText(stamp);
    }
    else if (mode == kMapNameTitle)
    {
        // The extension makes the title's own dots part of the base name.
        path.AppendCString(LastPathComponent(m_PuzzleInfo.title.Text()));
        path.AppendCString(".kmx");
    }
    const FoundFileInfo_t info = ResolveGamePath(path);
    CUtlText base = info.directory;
    base.AppendChar('/');
    base.AppendText(info.baseName);
    return base;
}

bool CQJqEditorMainWindow::CopyFileContents(const CUtlText& source, const CUtlText& destination,
                                            LinkAtName linkAtName)
{
    CQFile from(source);
    if (!from.OpenForReading())
        return false;
    // One write of the whole content, which replaces the destination only
    // once it is complete: a failed copy leaves the old file as it was.
    return WriteWholeFile(destination.Text(), from.Content().Base(), from.Content().TellPut(), linkAtName);
}

void CQJqEditorMainWindow::ExportMapSource()
{
    m_pViewport->CancelAll();
    if (!g_EditorItemFactory.ValidateItems())
    {
        WarnEditor(kEditorWarningTitle, "\nCannot export.  One or more items are in an invalid state.\n");
        return;
    }
    // The map shows every wire as it will stand, also right after an open.
    g_EditorItemFactory.SettleWiresForWriting();
    // A map exported on its own is not played at once.
    g_bPreviewCompile = false;
    m_MapSourcePath = BuildMapBaseName(kMapNameTitle);
    m_MapSourcePath.AppendCString(".kmx");
    if (!g_VoxelTestChamber.ExportFile(m_MapSourcePath))
        WarnEditor("Quindle 2 Trialforge", "Couldn't save file.\n");
}

void CQJqEditorMainWindow::TakeScreenshotAndPublish()
{
    constexpr const char* kScreenshotFailedTitle = "Unable to take screenshot";
    CUtlText folder = g_ToolsDir;
    folder.AppendCString("quindle2_dlc2/screenshots/");
    if (!CQFile::Exists(folder))
        g_pHostFiles->CreateDirHierarchy(folder, nullptr);
    if (!CQFile::Exists(folder))
    {
        CUtlText text("\nPlease ensure that ");
        text.AppendText(folder);
        text.AppendCString(" exists");
        WarnEditor(kScreenshotFailedTitle, text);
        return;
    }
    const CUtlText name = ResolveGamePath(m_PuzzleInfo.title).baseName;
    CUtlText screenshot = folder;
    screenshot.AppendText(name);
    screenshot.AppendCString(".jpg");
    if (!m_pViewport->SaveScreenshot(screenshot))
    {
        WarnEditor(kScreenshotFailedTitle, "\nUnknown error...");
        return;
    }
    LogEditor({"Took screenshot: ", screenshot});

    CUtlText map = g_ToolsDir;
    map.AppendCString("quindle2/maps/");
    map.AppendText(name);
    map.AppendCString(".bsp");
    // The compile step stays and no busy cursor shows: the chain does not wait for it.
    StartTool(TOOL_SLOT_PUBLISHING, "jqmap_publish.exe", {"-map", map, "-preview", screenshot},
              "1PublishToNimbrelFinished( int )");
}

void CQJqEditorMainWindow::PublishToNimbrelFinished(int exitCode)
{
    FinishToolProcess(TOOL_SLOT_PUBLISHING, "PublishToNimbrel", exitCode);
    LogEditor({"CQJqEditorMainWindow::PublishToNimbrelFinished - Publish process complete"});
}
