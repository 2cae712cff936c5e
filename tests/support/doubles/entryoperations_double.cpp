// Recording bodies of the entry object's operations that are not built yet:
// each call is recorded by its operation's name, and every answer is false,
// zero or null (a screenshot counts as written).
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

void CCellwright::SaveFromGame(bool) { RecordEntryOperation("SaveFromGame"); }
void CCellwright::Compile() { RecordEntryOperation("Compile"); }
void CCellwright::CancelCompile() { RecordEntryOperation("CancelCompile"); }
bool CCellwright::IsCompiling()
{
    RecordEntryOperation("IsCompiling");
    return false;
}
float CCellwright::GetCompileResult(int*, CUtlText&, int*)
{
    RecordEntryOperation("GetCompileResult");
    return 0.0f;
}
void CCellwright::LoadAssets() { RecordEntryOperation("LoadAssets"); }
void CCellwright::ExportToPath(const char*) { RecordEntryOperation("ExportToPath"); }
void CCellwright::Publish() { RecordEntryOperation("Publish"); }

bool CCellwright::SaveScreenshotJpeg(const CUtlText&)
{
    RecordEntryOperation("SaveScreenshotJpeg");
    return true;
}
