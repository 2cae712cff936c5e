/*
 * Hands the editor's requests for drawing, sound, cursors, saving and settings on to the entry
 * object m_Entry, to its main window, or to free functions and globals. Results come straight back
 * to the caller, with at most an argument converted on the way. The calls that go through
 * GetMainWindow() use the pointer untested, so they need HasMainWindow() to be true first.
 */
#include "cellwright/host/cellwrighthostservices.h"

#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/keybindings.h"
#include "cellwright/host/puzzlemodel.h"

// Returns a reference into the entry object, so m_pDrawState must be set before the first call.
CImmDrawState& CCellwrightHostServices::GetDrawState() { return *m_Entry.m_pDrawState; }

IHostMaterial* CCellwrightHostServices::GetTextureMaterial(int textureIndex) const
{
    return m_Entry.GetTextureMaterial(textureIndex);
}

void CCellwrightHostServices::RenderModel(int modelIndex, bool wireframe, int sequence, float cycle)
{
    // An index for which the entry has no model draws nothing.
    if (CPuzzleModel* model = m_Entry.GetModel(modelIndex))
        model->Render(wireframe, sequence, cycle);
}

void CCellwrightHostServices::GetModelSequenceInfo(int modelHandle, int sequence, float& rate, bool& looping)
{
    m_Entry.GetModelSequenceInfo(modelHandle, sequence, rate, looping);
}

void CCellwrightHostServices::PlaySoundByName(const char* name) { m_Entry.PlaySoundByName(name); }

void CCellwrightHostServices::ReadSoundScript() { m_Entry.ReadSoundScript(); }

int CCellwrightHostServices::AddTexture(const char* name) { return m_Entry.AddTexture(CUtlText(name)); }

int CCellwrightHostServices::AddModel(const char* name) { return m_Entry.AddModel(CUtlText(name)); }

EditorCursorHandle CCellwrightHostServices::LoadSurfaceCursor(const char* path)
{
    return m_Entry.LoadSurfaceCursor(path);
}

void CCellwrightHostServices::SetCursorShape(EditorCursorHandle cursor) { m_Entry.SetCursorShape(cursor); }

void CCellwrightHostServices::GetSurfaceTextSize(int font, const wchar_t* text, int* width, int* height) const
{
    m_Entry.GetSurfaceTextSize(font, text, width, height);
}

const wchar_t* CCellwrightHostServices::FindLocalizedText(const char* token) const
{
    return m_Entry.FindLocalizedText(token);
}

bool CCellwrightHostServices::IsCleanScreenshotPending() const { return m_Entry.IsCleanScreenshotPending(); }

// Steps the show/hide transition at most once per host frame. A repeated call within the same
// frame only reports whether the editor is still showing or fading, so asking twice doesn't speed
// up the fade.
bool CCellwrightHostServices::UpdateDefault() { return m_Entry.UpdateDefault(); }

void CCellwrightHostServices::ExecuteEngineCommand(const char* command) { m_Entry.ExecuteEngineCommand(command); }

// Any nonzero value asks for a new file: 2 becomes true just as 1 does, where a plain save passes
// 0.
void CCellwrightHostServices::SaveFromGame(int newName) { m_Entry.SaveFromGame(newName != 0); }

bool CCellwrightHostServices::SaveScreenshotJpeg(const CUtlText& path) { return m_Entry.SaveScreenshotJpeg(path); }

// The leading :: picks the free function. Without it the name would resolve to this method, which
// would call itself without end.
CUtlText CCellwrightHostServices::GetKeyBindingText(int actionId) const { return ::GetKeyBindingText(actionId); }

int CCellwrightHostServices::FindKeyBindingAction(int key, int modifiers) const
{
    return ::FindKeyBindingAction(key, modifiers);
}

bool CCellwrightHostServices::AreUIAnimationsEnabled() const { return g_bUIAnimations; }

bool CCellwrightHostServices::IsBudgetBarEnabled() const { return CellwrightBudgetBarEnabled(); }

bool CCellwrightHostServices::AreBudgetNumbersShown() const { return CellwrightShowBudgetNumbers(); }

bool CCellwrightHostServices::HasMainWindow() const { return m_Entry.GetMainWindow() != nullptr; }

void CCellwrightHostServices::closeEvent(QEvent* event) { m_Entry.GetMainWindow()->closeEvent(event); }

// This is the window's live record, not a copy, so a change made through it reaches the next save.
PuzzleInfo& CCellwrightHostServices::GetPuzzleInfo() { return m_Entry.GetMainWindow()->GetPuzzleInfo(); }

void CCellwrightHostServices::MarkModified() { m_Entry.GetMainWindow()->MarkModified(); }

void CCellwrightHostServices::UpdateWindowTitle() { m_Entry.GetMainWindow()->UpdateWindowTitle(); }

bool CCellwrightHostServices::ArePlaySoundsEnabled() const { return CellwrightPlaySoundsEnabled(); }

void CCellwrightHostServices::DeleteAutosave() { m_Entry.GetMainWindow()->DeleteAutosave(); }

void CCellwrightHostServices::PushOverrideCursor(int kind) { PushBusyCursor(kind); }

// Qualified for the same reason as the key binding calls; PushOverrideCursor differs in name from
// the function it calls and needs no ::.
void CCellwrightHostServices::PopBusyCursor() { ::PopBusyCursor(); }

bool CCellwrightHostServices::IsPreviewCompile() const { return g_bPreviewCompile; }
