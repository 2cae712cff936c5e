#include "cellwright/host/toolprocess.h"

#include <limits.h>
#include <string.h>

#include "host/hostinterfaces.h"
#include "host/processes.h"

namespace {

// The tool's two output streams on pipes the editor reads, and no input.
constexpr unsigned kToolStartFlags = HOST_PROCESS_PIPE_OUTPUT | HOST_PROCESS_NO_INPUT;
static_assert(kToolStartFlags == 0x11, "the flag word the host expects of a tool start");
// A read hands over everything that is waiting.
constexpr int kReadEverything = INT_MAX;

// The host splits at blanks and joins what double quotes enclose, so only a
// piece with a blank needs them, and one that holds a quote cannot have them.
bool NeedsQuotes(const char* piece) { return strchr(piece, ' ') && !strchr(piece, '"'); }

void AppendWaiting(IHostPipe* pipe, CUtlText& text)
{
    if (!pipe)
        return;
    CUtlText waiting;
    pipe->Read(&waiting, kReadEverything);
    text.AppendText(waiting);
}

}  // namespace

CToolProcess::~CToolProcess()
{
    EndProcess();
}

void CToolProcess::AppendCommandLinePiece(const CUtlText& piece)
{
    if (m_CommandLine.CharCount() > 0)
        m_CommandLine.AppendChar(' ');
    const bool quoted = NeedsQuotes(piece.Text());
    if (quoted)
        m_CommandLine.AppendChar('"');
    m_CommandLine.AppendText(piece);
    if (quoted)
        m_CommandLine.AppendChar('"');
}

void CToolProcess::Start(const CUtlText& program, const CUtlDynArray<CUtlText>& arguments)
{
    AppendCommandLinePiece(program);
    for (int i = 0; i < arguments.Count(); ++i)
        AppendCommandLinePiece(arguments[i]);

    m_pProcess = g_pHostProcesses
                     ? g_pHostProcesses->StartProcess(m_CommandLine.Text(), kToolStartFlags, m_WorkingDirectory.Text())
                     : nullptr;
    if (m_pProcess)
        return;
    // Reported when the run is finished, like any other failure.
    m_StdErr = "Failed to start process (";
    m_StdErr.AppendText(m_CommandLine);
    m_StdErr.AppendCString(") with working dir (");
    m_StdErr.AppendText(m_WorkingDirectory);
    m_StdErr.AppendCString(")");
    m_nExitCode = -1;
}

void CToolProcess::CollectPipes()
{
    AppendWaiting(m_pProcess->GetStdoutPipe(), m_StdOut);
    AppendWaiting(m_pProcess->GetStderrPipe(), m_StdErr);
}

void CToolProcess::EndProcess()
{
    if (!m_pProcess)
        return;
    CollectPipes();
    m_nExitCode = m_pProcess->GetExitCode();
    m_pProcess->Close();
    m_pProcess->Release();
    m_pProcess = nullptr;
}

ToolProcessState CToolProcess::Update()
{
    if (!m_pProcess)
        return TOOL_PROCESS_NONE;
    CollectPipes();
    if (!m_pProcess->IsComplete())
        return TOOL_PROCESS_RUNNING;
    EndProcess();
    return TOOL_PROCESS_NONE;
}

int CToolProcess::CollectOutputLength()
{
    if (m_pProcess)
        CollectPipes();
    return m_StdOut.CharCount() + m_StdErr.CharCount();
}

CUtlText CToolProcess::GetOutputText()
{
    if (m_pProcess)
        CollectPipes();
    CUtlText text = m_StdOut;
    text.AppendCString("\n\n");
    text.AppendText(m_StdErr);
    return text;
}
