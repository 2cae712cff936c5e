// The entry object and its main window as the host services the editor's
// lower libraries ask for: every call is passed on to the one entry object
// or to its window. Init registers it.
#pragma once

#include "cellwright/core/hostservices.h"

class CCellwright;

// Holds nothing but the reference to the entry, so the lower libraries can work against
// IEditorHostServices without knowing the entry object or the window.
class CCellwrightHostServices final : public IEditorHostServices
{
public:
    explicit CCellwrightHostServices(CCellwright& entry) : m_Entry(entry) {}

    CImmDrawState& GetDrawState() override;
    IHostMaterial* GetTextureMaterial(int textureIndex) const override;
    void RenderModel(int modelIndex, bool wireframe, int sequence, float cycle) override;
    void GetModelSequenceInfo(int modelHandle, int sequence, float& rate, bool& looping) override;
    void PlaySoundByName(const char* name) override;
    void ReadSoundScript() override;
    int AddTexture(const char* name) override;
    int AddModel(const char* name) override;
    EditorCursorHandle LoadSurfaceCursor(const char* path) override;
    void SetCursorShape(EditorCursorHandle cursor) override;
    void GetSurfaceTextSize(int font, const wchar_t* text, int* width, int* height) const override;
    const wchar_t* FindLocalizedText(const char* token) const override;
    bool IsCleanScreenshotPending() const override;
    bool UpdateDefault() override;
    void ExecuteEngineCommand(const char* command) override;
    void SaveFromGame(int newName) override;
    bool SaveScreenshotJpeg(const CUtlText& path) override;

    CUtlText GetKeyBindingText(int actionId) const override;
    int FindKeyBindingAction(int key, int modifiers) const override;
    bool AreUIAnimationsEnabled() const override;
    bool IsBudgetBarEnabled() const override;
    bool AreBudgetNumbersShown() const override;

    bool HasMainWindow() const override;
    // The window's closeEvent warns that unsaved changes are discarded and goes on to
    // SaveSettings; it refuses no close, because MaybeSaveChanges always answers true.
    void closeEvent(QEvent* event) override;
    // A reference cannot say that there is no window, so a caller that may run before the window
    // exists has to ask HasMainWindow first.
    PuzzleInfo& GetPuzzleInfo() override;
    void MarkModified() override;
    void UpdateWindowTitle() override;
    bool ArePlaySoundsEnabled() const override;
    void DeleteAutosave() override;
    // Each push needs its own PopBusyCursor: on the window's cursor stack a shape stays until the
    // matching pop.
    void PushOverrideCursor(int kind) override;
    void PopBusyCursor() override;
    bool IsPreviewCompile() const override;

private:
    // Bound once at construction: the entry must outlive this object, which cannot be assigned
    // another entry.
    CCellwright& m_Entry;
};
