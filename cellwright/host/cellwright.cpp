#include "cellwright/host/cellwright.h"

#include "cellwright/host/editormainwindow.h"
#include "foundation/pathtools.h"

namespace {

CCellwright s_Cellwright;

}  // namespace

CCellwright* g_pCellwright = &s_Cellwright;

void CCellwright::RequestScreenshot(void (*done)(const char* path), bool nameAfterChamber, bool keepHighlights)
{
    CQJqEditorMainWindow* window = GetMainWindow();
    if (!window)
        return;
    PuzzleInfo& info = window->GetPuzzleInfo();
    CUtlText path = g_GameDir;
    path.AppendCString("puzzles\\");
    path.AppendText(info.folder);
    if (nameAfterChamber && info.savePath.CharCount() > 0)
    {
        char baseName[1024];
        V_BaseNameNoExtension(info.savePath, baseName, sizeof(baseName));
        path.AppendCString(baseName);
        path.AppendCString(".jpg");
    }
    else
    {
        path.AppendCString("untitled.jpg");
    }
    info.screenshotPath = path;
    m_bScreenshotPending = true;
    m_bScreenshotKeepHighlights = keepHighlights;
    m_pfnScreenshotDone = done;
}
