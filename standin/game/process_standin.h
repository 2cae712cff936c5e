// The headless game's process utilities. By default they start real
// programs, without a shell: the command line is split into the program and
// its arguments, the program runs in the working directory with the game's
// environment, and its two output streams reach non-blocking pipes. In
// scripted mode nothing is started: each start follows a script that a unit
// test queued (when it ends, what its pipes hand over at each poll, its exit
// code, or a failed start).
#pragma once

#include <stddef.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/processes.h"

namespace standin {

// The pieces of a command line as StartProcess reads it: separated by single
// blanks, so that two blanks in a row enclose an empty piece; a piece that
// starts with a double quote runs to the next double quote that ends the
// line or stands before a blank, and loses both quotes. Any other double
// quote is an ordinary character.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// One call of StartProcess, as the plug-in made it.
struct ProcessStart
{
    std::string commandLine;
    unsigned flags;
    bool workingDirectoryNull;  // the caller passed null rather than a text
    std::string workingDirectory;
    bool started;  // a process object was handed out
};

// What became of a process object that was handed out.
struct ProcessTrace
{
    int systemId = 0;  // the real program's process id; 0 for a scripted one
    int polls = 0;  // IsComplete calls
    bool closed = false;
    bool released = false;
    bool endedByHost = false;  // still running when Close or Release ended it
};

// How a scripted program behaves.
struct ProcessScript
{
    // IsComplete answers false this many times, then true.
    int pollsRunning = 0;
    // Chunk k of a stream can be read once the program has been polled k
    // times (chunk 0 at once); every chunk once it has completed.
    std::vector<std::string> stdoutChunks;
    std::vector<std::string> stderrChunks;
    int exitCode = 0;
    // StartProcess answers null.
    bool failStart = false;
    // A pipe is only there when the start asked for pipes and this is set.
    bool stdoutPipe = true;
    bool stderrPipe = true;
};

class Processes final : public IHostProcesses
{
public:
    Processes();
    ~Processes() override;
    Processes(const Processes&) = delete;
    Processes& operator=(const Processes&) = delete;

    IHostProcess* StartProcess(const char* commandLine, unsigned flags, const char* workingDirectory) override;

    // Test hooks.
    // While on, starts follow the queued scripts in order, and the default
    // script (completes at the first poll, exit code 0, no output) once the
    // queue is empty.
    void UseScripts(bool scripted) { m_Scripted = scripted; }
    void QueueScript(const ProcessScript& script) { m_Scripts.push_back(script); }

    const std::vector<ProcessStart>& Starts() const { return m_Starts; }
    // The trace of the process object that start number startIndex handed
    // out; a start that failed has an empty trace.
    const ProcessTrace& Trace(size_t startIndex) const { return *m_Traces.at(startIndex); }
    // Process objects handed out and not yet released.
    int LiveProcessCount() const;

private:
    IHostProcess* StartScripted(unsigned flags, const std::shared_ptr<ProcessTrace>& trace);

    bool m_Scripted = false;
    std::deque<ProcessScript> m_Scripts;
    std::vector<ProcessStart> m_Starts;
    // Shared with the process objects, which may outlive this object.
    std::vector<std::shared_ptr<ProcessTrace>> m_Traces;
};

}  // namespace standin
