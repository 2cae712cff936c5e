// The host's compile, publish and export requests, handed to the main window.
// Before Init has made the window each is refused: nothing runs, nothing
// compiles.
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"

void CCellwright::Compile()
{
    if (m_pMainWindow && !m_pMainWindow->IsCompileRunning())
        m_pMainWindow->Compile();
}

void CCellwright::CancelCompile()
{
    if (m_pMainWindow)
        m_pMainWindow->CancelCompile();
}

bool CCellwright::IsCompiling() { return m_pMainWindow && m_pMainWindow->IsCompileRunning(); }

float CCellwright::GetCompileResult(int* exitCode, CUtlText& output, int* step)
{
    if (!m_pMainWindow)
        return 0.0f;
    CUtlText text;
    const float progress = m_pMainWindow->GetCompileResult(exitCode, &text, step);
    output = text;
    return progress;
}

void CCellwright::Publish()
{
    if (m_pMainWindow)
        m_pMainWindow->Publish();
}

void CCellwright::ExportToPath(const char* name)
{
    if (!m_pMainWindow)
        return;
    // The map source is named after the title, which the name stands in for
    // while it is written.
    CUtlText& title = m_pMainWindow->GetPuzzleInfo().title;
    const CUtlText savedTitle = title;
    title = name ? name : "";
    m_pMainWindow->UpdateWindowTitle();
    m_pMainWindow->ExportMapSource();
    title = savedTitle;
    m_pMainWindow->UpdateWindowTitle();
}
