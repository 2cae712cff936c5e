// The host services the rest of the editor reaches through the entry
// object: console commands, text measures, translations and cursors.
#include "cellwright/host/cellwright.h"
#include "host/hostinterfaces.h"
#include "host/hostpanel.h"

namespace {

constexpr unsigned kEditorShapeCount = 4;

int HostCursorCode(int shape)
{
    // The host panel's cursor codes of the editor's shapes 0 to 3; 3 shows
    // the normal cursor like 0.
    static const int kCodes[kEditorShapeCount] = {2, 6, 5, 2};
    // Loaded cursors are host handles, passed on as they are; compared
    // unsigned, so a negative handle is never taken for a shape.
    return unsigned(shape) < kEditorShapeCount ? kCodes[shape] : shape;
}

}  // namespace

void CCellwright::ExecuteEngineCommand(const char* command) { g_pHostEngine->ClientCmd_Unrestricted(command); }

void CCellwright::GetSurfaceTextSize(int font, const wchar_t* text, int* width, int* height) const
{
    g_pHostSurface->GetTextSize(font, text, *width, *height);
}

const wchar_t* CCellwright::FindLocalizedText(const char* token) const { return g_pHostLocalize->Find(token); }

int CCellwright::LoadSurfaceCursor(const char* fileName)
{
    return g_pHostSurface->CreateCursorFromFile(fileName, nullptr);
}

void CCellwright::SetCursorShape(int shape)
{
    // Before Init there is no panel to show a cursor on.
    if (m_pHostPanel)
        m_pHostPanel->SetCursor(HostCursorCode(shape));
}
