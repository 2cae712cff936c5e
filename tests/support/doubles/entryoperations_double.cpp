// Recording bodies of the entry object's operations that are not built yet:
// each call is recorded by its operation's name (Update with its flag), and
// every answer is false, zero or null (a screenshot counts as written).
#include <string>
#include <vector>

#include "cellwright/host/cellwright.h"
#include "tests/support/editorworld.h"

namespace {

std::vector<std::string> g_EntryOperations;

void RecordEntryOperation(const char* name) { g_EntryOperations.emplace_back(name); }

}  // namespace

namespace editorworld {

const std::vector<std::string>& EntryOperationsCalled() { return g_EntryOperations; }

void ClearEntryOperationsCalled() { g_EntryOperations.clear(); }

}  // namespace editorworld

void CCellwright::SetShowing(bool) { RecordEntryOperation("SetShowing"); }
bool CCellwright::UpdateDefault()
{
    RecordEntryOperation("UpdateDefault");
    return false;
}
bool CCellwright::Update(bool instant)
{
    RecordEntryOperation(instant ? "Update(true)" : "Update(false)");
    return false;
}
void CCellwright::RenderCellwright(HostFlashlightState*, IHostTexture*, IHostTexture*, int) { RecordEntryOperation("RenderCellwright"); }
void CCellwright::RenderCellwrightGlow() { RecordEntryOperation("RenderCellwrightGlow"); }
void CCellwright::RenderCellwrightUI(int, int) { RecordEntryOperation("RenderCellwrightUI"); }
bool CCellwright::ShouldDrawWorld()
{
    RecordEntryOperation("ShouldDrawWorld");
    return false;
}
void CCellwright::CaptureFreezeFrame(IHostTexture*) { RecordEntryOperation("CaptureFreezeFrame"); }
bool CCellwright::GetFlashlightState(HostFlashlightState*)
{
    RecordEntryOperation("GetFlashlightState");
    return false;
}
void CCellwright::NewPuzzle(bool) { RecordEntryOperation("NewPuzzle"); }
void CCellwright::OpenPuzzle(const char*) { RecordEntryOperation("OpenPuzzle"); }
void CCellwright::SaveFromGame(bool) { RecordEntryOperation("SaveFromGame"); }
void CCellwright::Compile() { RecordEntryOperation("Compile"); }
void CCellwright::CancelCompile() { RecordEntryOperation("CancelCompile"); }
bool CCellwright::IsCompiling()
{
    RecordEntryOperation("IsCompiling");
    return false;
}
void CCellwright::SetActive(bool) { RecordEntryOperation("SetActive"); }
bool CCellwright::IsActive()
{
    RecordEntryOperation("IsActive");
    return false;
}
bool CCellwright::IsModified()
{
    RecordEntryOperation("IsModified");
    return false;
}
bool CCellwright::IsPreviewDirty()
{
    RecordEntryOperation("IsPreviewDirty");
    return false;
}
bool CCellwright::HasInvalidItems()
{
    RecordEntryOperation("HasInvalidItems");
    return false;
}
bool CCellwright::IsOverBudget()
{
    RecordEntryOperation("IsOverBudget");
    return false;
}
bool CCellwright::WasJustSaved()
{
    RecordEntryOperation("WasJustSaved");
    return false;
}
PuzzleInfo* CCellwright::GetPuzzleInfo()
{
    RecordEntryOperation("GetPuzzleInfo");
    return nullptr;
}
void CCellwright::SetPuzzleInfo(const PuzzleInfo*) { RecordEntryOperation("SetPuzzleInfo"); }
bool CCellwright::CancelViewportActivity()
{
    RecordEntryOperation("CancelViewportActivity");
    return false;
}
void CCellwright::PlayStartupSound() { RecordEntryOperation("PlayStartupSound"); }
void CCellwright::PlayExitSound() { RecordEntryOperation("PlayExitSound"); }
float CCellwright::GetCompileResult(int*, CUtlText&, int*)
{
    RecordEntryOperation("GetCompileResult");
    return 0.0f;
}
void CCellwright::GetPuzzleTags(CUtlDynArray<const char*>&) { RecordEntryOperation("GetPuzzleTags"); }
bool CCellwright::HandleEscape(int)
{
    RecordEntryOperation("HandleEscape");
    return false;
}
bool CCellwright::CanClose()
{
    RecordEntryOperation("CanClose");
    return false;
}
void CCellwright::Quit() { RecordEntryOperation("Quit"); }
void CCellwright::LoadAssets() { RecordEntryOperation("LoadAssets"); }
void CCellwright::OpenFromPuzzlesFolder(const char*) { RecordEntryOperation("OpenFromPuzzlesFolder"); }
void CCellwright::SaveToPuzzlesFolder(const char*) { RecordEntryOperation("SaveToPuzzlesFolder"); }
void CCellwright::ExportToPath(const char*) { RecordEntryOperation("ExportToPath"); }
void CCellwright::Publish() { RecordEntryOperation("Publish"); }
bool CCellwright::Autosave()
{
    RecordEntryOperation("Autosave");
    return false;
}
void CCellwright::LoadFromKeyValues(KeyValues*, const char*) { RecordEntryOperation("LoadFromKeyValues"); }
bool CCellwright::IsMultiplayerSession()
{
    RecordEntryOperation("IsMultiplayerSession");
    return false;
}

bool CCellwright::SaveScreenshotJpeg(const CUtlText&)
{
    RecordEntryOperation("SaveScreenshotJpeg");
    return true;
}
