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

void CCellwright::LoadAssets() { RecordEntryOperation("LoadAssets"); }
