// One run of an outside tool (a map compiler, the publishing tool) as a child
// of the game, started through the host's process utilities and watched once
// per frame. Nothing here waits: a poll takes what the pipes hold so far and
// asks whether the tool has ended.
#pragma once

#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class IHostProcess;

// The main window's tool slots, in the order the frame poll visits them;
// each slot's finished run leads to its own next step.
enum ToolSlot
{
    TOOL_SLOT_GEOMETRY,    // "brushcomp"
    TOOL_SLOT_VISIBILITY,  // "sightcomp"
    TOOL_SLOT_LIGHTING,    // "lightcomp"
    TOOL_SLOT_PUBLISHING,  // "jqmap_publish"
    TOOL_SLOT_COUNT
};

// What CToolProcess::Update answers.
enum ToolProcessState
{
    TOOL_PROCESS_NONE = 0,     // no process: never started, or ended and released
    TOOL_PROCESS_RUNNING = 2,
};

// A plain record: the main window allocates one per run and frees it when the
// run is finished.
class CToolProcess
{
public:
    CToolProcess() = default;
    ~CToolProcess();
    CToolProcess(const CToolProcess&) = delete;
    CToolProcess& operator=(const CToolProcess&) = delete;

    // Appends the program and the arguments to the command line, each after
    // one blank and quoted when it holds a blank but no double quote, and asks
    // the host to start it in the working directory. A failed start leaves
    // no process, exit code -1 and the failure line as the standard error.
    void Start(const CUtlText& program, const CUtlDynArray<CUtlText>& arguments);
    // One poll: collects the pipes, and once the tool has ended stores its
    // exit code and releases the process.
    ToolProcessState Update();
    // Everything the tool has written so far: the standard output, a blank
    // line's "\n\n", then the standard error.
    CUtlText GetOutputText();
    // Collects the pipes and answers how many characters the tool has
    // written on both streams.
    int CollectOutputLength();
    // Collects the pipes, stores the exit code and releases the process,
    // ending the tool first when it still runs.
    void EndProcess();

    bool HasProcess() const { return m_pProcess != nullptr; }

    IHostProcess* m_pProcess = nullptr;
    CUtlText m_CommandLine;
    CUtlText m_WorkingDirectory;  // empty: none given
    CUtlText m_StdOut;
    CUtlText m_StdErr;
    int m_nExitCode = 0;

private:
    void AppendCommandLinePiece(const CUtlText& piece);
    void CollectPipes();
};
