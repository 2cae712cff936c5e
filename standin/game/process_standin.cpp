/*
 * Starts programs for the host, or plays queued scripts in their place, behind the same process
 * and pipe interfaces. A real start splits the command line, forks, and learns through an extra
 * status pipe whether the exec worked before it hands out an object. The caller then polls for
 * completion, reads the pipes and finally releases the object, which deletes itself. Each object
 * writes what happens to it into a trace it shares with the starter, so the trace can still be
 * read after the object is gone.
 */
#include "standin/game/process_standin.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/utltext.h"

namespace standin {

namespace {

// A program ended by a signal reports as a shell would.
constexpr int kSignalExitBase = 128;
// The exit code before the program has ended.
constexpr int kExitCodeUnknown = -1;
// One read() of a pipe; the caller's maximum bounds the total.
constexpr size_t kPipeReadChunk = 65536;

// An exit with 3 gives 3, and an end by SIGKILL (9) gives 128 + 9 = 137.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return kSignalExitBase + WTERMSIG(status);
    return kExitCodeUnknown;
}

// A null text drops the bytes, though the pipes have already consumed them by then.
void HandOver(CUtlText* text, const std::string& bytes)
{
    if (text)
        text->SetDirect(bytes.data(), int(bytes.size()));
}

// What every process object shares: the trace, completion and the exit
// code, and that Close and Release end a program that still runs.
class TracedProcess : public IHostProcess
{
public:
    explicit TracedProcess(std::shared_ptr<ProcessTrace> trace) : m_Trace(std::move(trace)) {}

    // The program is ended here and not in the destructor, because End is virtual and needs the
    // derived object whole. The object must not be used after this call.
    void Release() override
    {
        EndIfRunning();
        m_Trace->released = true;
        delete this;
    }
    // The object and its pipes outlive this call, so the exit code and output already written can
    // still be fetched until Release.
    void Close() override
    {
        EndIfRunning();
        m_Trace->closed = true;
    }
    // Completion is latched: after the first true answer the program is not checked again, which
    // matters for a real one because its process id may be reused once it has been waited for.
    bool IsComplete() override
    {
        ++m_Trace->polls;
        if (!m_Complete)
            CheckCompletion();
        return m_Complete;
    }
    int GetExitCode() override { return m_ExitCode; }

protected:
    virtual ~TracedProcess() = default;

    // Calls Complete once the program has ended; never waits.
    virtual void CheckCompletion() = 0;
    // Ends the program when it still runs, then calls Complete; true when it
    // had still been running.
    virtual bool End() = 0;

    void Complete(int exitCode)
    {
        m_Complete = true;
        m_ExitCode = exitCode;
    }
    bool IsCompleteNow() const { return m_Complete; }
    ProcessTrace& Trace() { return *m_Trace; }

private:
    void EndIfRunning()
    {
        // End answers false when the program turns out to have finished by itself, and the trace
        // then does not blame the host.
        if (!m_Complete && End())
            m_Trace->endedByHost = true;
    }

    std::shared_ptr<ProcessTrace> m_Trace;
    bool m_Complete = false;
    int m_ExitCode = kExitCodeUnknown;
};

// ---- Real programs ----------------------------------------------------------------

class FilePipe final : public IHostPipe
{
public:
    explicit FilePipe(int fd) : m_Fd(fd) {}
    ~FilePipe()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    FilePipe(const FilePipe&) = delete;
    FilePipe& operator=(const FilePipe&) = delete;

    // Collects what is waiting, up to maxBytes, and relies on the descriptor being non-blocking to
    // stop when the pipe runs dry. With maxBytes 100000 and enough data waiting, the first read
    // asks for 65536 bytes and the second for 34464. A result of 0 does not tell an idle program
    // from a closed stream, and a negative maximum reads nothing.
    int Read(CUtlText* text, int maxBytes) override
    {
        std::string bytes;
        char chunk[kPipeReadChunk];
        while (m_Fd >= 0 && bytes.size() < size_t(std::max(maxBytes, 0)))
        {
            const size_t want = std::min(sizeof(chunk), size_t(maxBytes) - bytes.size());
            const ssize_t got = read(m_Fd, chunk, want);
            if (got > 0)
                bytes.append(chunk, size_t(got));
            else if (got < 0 && errno == EINTR)
                continue;
            else
                break;  // nothing waiting (EAGAIN), or the program closed its end
        }
        HandOver(text, bytes);
        return int(bytes.size());
    }

private:
    int m_Fd;
};

// Owns the process id and the read ends of the pipes. The id may be signalled or waited for until
// the program has been reaped, which is the moment Complete is called.
class RealProcess final : public TracedProcess
{
public:
    RealProcess(pid_t pid, int stdoutFd, int stderrFd, std::shared_ptr<ProcessTrace> trace)
        : TracedProcess(std::move(trace)), m_Pid(pid)
    {
        Trace().systemId = int(pid);
        if (stdoutFd >= 0)
            m_Stdout = std::make_unique<FilePipe>(stdoutFd);
        if (stderrFd >= 0)
            m_Stderr = std::make_unique<FilePipe>(stderrFd);
    }

    IHostPipe* GetStdoutPipe() override { return m_Stdout.get(); }
    IHostPipe* GetStderrPipe() override { return m_Stderr.get(); }

private:
    void CheckCompletion() override
    {
        int status = 0;
        // With WNOHANG the call returns 0 while the program runs; when it returns the id, it has
        // also reaped the program.
        if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            Complete(ExitCodeOf(status));
    }

    // The program leads its own process group, so whatever it started goes too.
    bool End() override
    {
        // A program that has already ended keeps its own exit code, and no signal goes to an id
        // that was just reaped.
        CheckCompletion();
        if (IsCompleteNow())
            return false;
        // A negative id addresses the whole process group; if that fails, the program alone is
        // signalled.
        if (kill(-m_Pid, SIGKILL) != 0)
            kill(m_Pid, SIGKILL);
        int status = 0;
        pid_t waited;
        do
            waited = waitpid(m_Pid, &status, 0);
        while (waited < 0 && errno == EINTR);
        // Reaped elsewhere, the exit code stays unknown.
        Complete(waited == m_Pid ? ExitCodeOf(status) : kExitCodeUnknown);
        return true;
    }

    pid_t m_Pid;
    std::unique_ptr<FilePipe> m_Stdout, m_Stderr;
};

bool IsDirectory(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Where the build runs its programs through an emulator (32-bit programs on a
// machine without 32-bit support), a program that the system cannot run is
// started through the same emulator: its command, then the program's.
std::vector<std::string> EmulatorCommand()
{
#ifdef CW_STANDIN_EMULATOR
    // Cuts the list at each '|', so "emu|-x" becomes "emu" and "-x".
    std::vector<std::string> pieces;
    std::string list = CW_STANDIN_EMULATOR;
    size_t start = 0;
    for (size_t end; (end = list.find('|', start)) != std::string::npos; start = end + 1)
        pieces.push_back(list.substr(start, end - start));
    pieces.push_back(list.substr(start));
    return pieces;
#else
    return {};
#endif
}

// The pointers lead into the given strings, which must stay alive and unchanged until exec has
// used them. The closing null is how exec finds the end of the list.
std::vector<char*> ArgumentVector(std::vector<std::string>& pieces)
{
    std::vector<char*> vector;
    for (std::string& piece : pieces)
        vector.push_back(&piece[0]);
    vector.push_back(nullptr);
    return vector;
}

// A descriptor of -1 means not open, so closing an end twice or closing a pipe that was not opened
// does nothing. There is no destructor: whoever opens a pipe closes its ends or passes them on.
struct PipeEnds
{
    int readFd = -1, writeFd = -1;

    bool Open()
    {
        int ends[2];
        // Close-on-exec makes a successful exec close the status pipe, which the parent sees as
        // end of file. The copies dup2 puts on the standard streams do not inherit the flag and
        // stay open in the program.
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        readFd = ends[0];
        writeFd = ends[1];
        return true;
    }
    void CloseBoth()
    {
        CloseRead();
        CloseWrite();
    }
    void CloseRead()
    {
        if (readFd >= 0)
            close(readFd);
        readFd = -1;
    }
    void CloseWrite()
    {
        if (writeFd >= 0)
            close(writeFd);
        writeFd = -1;
    }
};

// Runs in the forked child until exec: only calls that are safe there.
[[noreturn]] void ExecChild(const PipeEnds& out, const PipeEnds& err, const PipeEnds& status, bool noInput,
                            const char* workingDirectory, const char* program, char* const* arguments,
                            const char* emulator, char* const* emulatedArguments)
{
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(0, 0);
    if (out.writeFd >= 0)
        dup2(out.writeFd, STDOUT_FILENO);
    if (err.writeFd >= 0)
        dup2(err.writeFd, STDERR_FILENO);
    if (noInput)
    {
        const int none = open("/dev/null", O_RDONLY);
        if (none >= 0)
            dup2(none, STDIN_FILENO);
    }
    int failure = 0;
    // The directory changes before the exec, which is why a relative program path is found from
    // there.
    if (*workingDirectory && chdir(workingDirectory) != 0)
        failure = errno;
    if (!failure)
    {
        execv(program, arguments);
        failure = errno;
        // ENOEXEC means the file was found but its format cannot be run here; other failures, such
        // as a missing file, go straight to the parent.
        if (failure == ENOEXEC && emulator)
        {
            execv(emulator, emulatedArguments);
            failure = errno;
        }
    }
    ssize_t written;
    // Reached when the directory change or the exec failed; the error number tells the parent that
    // no program started.
    do
        written = write(status.writeFd, &failure, sizeof(failure));
    while (written < 0 && errno == EINTR);
    // Unlike exit, this skips the exit handlers and stream buffers copied from the parent, which
    // would otherwise run or be flushed twice.
    _exit(127);
}

void SetNonBlocking(int fd)
{
    // Adds the flag to those already set. The program's write end has its own flags and keeps
    // blocking when the pipe is full.
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Null when the program cannot be started: no such program, a working
// directory that is not there, or an exec that failed.
IHostProcess* StartRealProcess(const std::vector<std::string>& pieces, unsigned flags,
                               const std::string& workingDirectory, const std::shared_ptr<ProcessTrace>& trace)
{
    // The program is taken as the path it is, never looked up on PATH; a
    // relative one is found from the working directory.
    std::vector<std::string> arguments = pieces;
    const std::string program = arguments.empty() ? std::string() : arguments[0];
    if (program.empty() || (!workingDirectory.empty() && !IsDirectory(workingDirectory.c_str())))
        return nullptr;

    // Both argument lists are built before the fork, since allocating memory in the child may
    // deadlock if another thread held the heap lock.
    std::vector<std::string> emulated = EmulatorCommand();
    if (!emulated.empty())
    {
        // With the emulator "emu" and the line "tool -v", this gives "emu", "tool", "-v".
        emulated.push_back(program);
        emulated.insert(emulated.end(), arguments.begin() + 1, arguments.end());
    }
    const std::vector<char*> argv = ArgumentVector(arguments);
    const std::vector<char*> emulatedArgv = ArgumentVector(emulated);

    const bool piped = (flags & HOST_PROCESS_PIPE_OUTPUT) != 0;
    PipeEnds out, err, status;
    // The status pipe is opened even when no output is piped, because the start's success is read
    // from it.
    if ((piped && (!out.Open() || !err.Open())) || !status.Open())
    {
        out.CloseBoth();
        err.CloseBoth();
        status.CloseBoth();
        return nullptr;
    }

    const pid_t pid = fork();
    if (pid == 0)
        ExecChild(out, err, status, (flags & HOST_PROCESS_NO_INPUT) != 0, workingDirectory.c_str(), program.c_str(),
                  argv.data(), emulated.empty() ? nullptr : emulated[0].c_str(), emulatedArgv.data());

    // The parent's copies of the write ends must go before the read below: while one stays open,
    // the status pipe reports no end of file and the read would wait forever. The output pipes
    // need the same to show that the program closed its end.
    out.CloseWrite();
    err.CloseWrite();
    status.CloseWrite();
    int failure = 0;
    bool execFailed = false;
    if (pid > 0)
    {
        // Also here, so that a Close right after the start finds the group.
        setpgid(pid, pid);
        ssize_t got;
        do
            got = read(status.readFd, &failure, sizeof(failure));
        while (got < 0 && errno == EINTR);
        execFailed = got > 0;  // the exec closed the pipe unwritten when it succeeded
    }
    status.CloseRead();
    if (pid < 0 || execFailed)
    {
        // The child that failed to exec is about to exit, and waiting for it keeps it from staying
        // behind as a zombie.
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        out.CloseRead();
        err.CloseRead();
        return nullptr;
    }
    SetNonBlocking(out.readFd);
    SetNonBlocking(err.readFd);
    // From here the process object owns both read ends; they are -1 when no pipes were asked for.
    return new RealProcess(pid, out.readFd, err.readFd, trace);
}

// ---- Scripted programs ------------------------------------------------------------

class ScriptedProcess;

// Refers to the process and its chunk list without owning them, so it is valid as long as the
// process object that contains it.
class ScriptedPipe final : public IHostPipe
{
public:
    ScriptedPipe(const ScriptedProcess& process, const std::vector<std::string>& chunks)
        : m_Process(process), m_Chunks(chunks)
    {
    }
    int Read(CUtlText* text, int maxBytes) override;

private:
    const ScriptedProcess& m_Process;
    const std::vector<std::string>& m_Chunks;
    size_t m_NextChunk = 0;
    size_t m_ChunkOffset = 0;  // bytes of the next chunk already handed over
};

class ScriptedProcess final : public TracedProcess
{
public:
    // The pipes are bound to the member copy of the script, not to the parameter, which ends with
    // the caller. That copy is declared before the pipes and so is built first.
    ScriptedProcess(const ProcessScript& script, unsigned flags, std::shared_ptr<ProcessTrace> trace)
        : TracedProcess(std::move(trace)), m_Script(script), m_Stdout(*this, m_Script.stdoutChunks),
          m_Stderr(*this, m_Script.stderrChunks), m_Piped((flags & HOST_PROCESS_PIPE_OUTPUT) != 0)
    {
    }

    IHostPipe* GetStdoutPipe() override { return m_Piped && m_Script.stdoutPipe ? &m_Stdout : nullptr; }
    IHostPipe* GetStderrPipe() override { return m_Piped && m_Script.stderrPipe ? &m_Stderr : nullptr; }

    size_t ReadableChunks(size_t chunkCount) const
    {
        // Of three chunks, one is readable before any poll, two after the first poll, and all
        // three once the program has completed.
        return IsCompleteNow() ? chunkCount : std::min(chunkCount, size_t(m_Polls) + 1);
    }

private:
    void CheckCompletion() override
    {
        // With pollsRunning 2, the counter reaches 1 and 2 without completing, and the third poll
        // completes.
        if (++m_Polls > m_Script.pollsRunning)
            Complete(m_Script.exitCode);
    }
    // As a real program ended by the host: killed.
    bool End() override
    {
        // Gives 137, the code a real program killed by SIGKILL reports. The base class calls End
        // on a program that has not completed, so true is right here.
        Complete(kSignalExitBase + SIGKILL);
        return true;
    }

    const ProcessScript m_Script;
    ScriptedPipe m_Stdout, m_Stderr;
    const bool m_Piped;
    int m_Polls = 0;
};

// Joins readable chunks until the limit and remembers how far into a chunk it got: "hello" read
// with maxBytes 3 gives "hel", then "lo". An empty chunk adds nothing and is stepped over.
int ScriptedPipe::Read(CUtlText* text, int maxBytes)
{
    const size_t readable = m_Process.ReadableChunks(m_Chunks.size());
    std::string bytes;
    const size_t limit = size_t(std::max(maxBytes, 0));
    while (m_NextChunk < readable && bytes.size() < limit)
    {
        const std::string& chunk = m_Chunks[m_NextChunk];
        const size_t take = std::min(chunk.size() - m_ChunkOffset, limit - bytes.size());
        bytes.append(chunk, m_ChunkOffset, take);
        m_ChunkOffset += take;
        if (m_ChunkOffset == chunk.size())
        {
            ++m_NextChunk;
            m_ChunkOffset = 0;
        }
    }
    HandOver(text, bytes);
    return int(bytes.size());
}

}  // namespace

// Takes one piece per round, and the loop ends when a piece reaches the end of the line. An empty
// line therefore gives one empty piece, and "a " gives "a" and an empty piece.
std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> pieces;
    size_t position = 0;
    for (;;)
    {
        size_t end = std::string::npos;
        if (position < commandLine.size() && commandLine[position] == '"')
        {
            for (size_t quote = commandLine.find('"', position + 1); quote != std::string::npos;
                 quote = commandLine.find('"', quote + 1))
            {
                // A quote followed by anything else belongs to the piece: "a"b" c splits into a"b
                // and c.
                if (quote + 1 == commandLine.size() || commandLine[quote + 1] == ' ')
                {
                    pieces.push_back(commandLine.substr(position + 1, quote - position - 1));
                    end = quote + 1;
                    break;
                }
            }
        }
        // Also reached when an opening quote has no closing one; the quote is then kept as an
        // ordinary character and the piece ends at the next blank.
        if (end == std::string::npos)
        {
            end = std::min(commandLine.find(' ', position), commandLine.size());
            pieces.push_back(commandLine.substr(position, end - position));
        }
        if (end >= commandLine.size())
            return pieces;
        position = end + 1;  // past the one blank that separates
    }
}

Processes::Processes() = default;
Processes::~Processes() = default;

IHostProcess* Processes::StartProcess(const char* commandLine, unsigned flags, const char* workingDirectory)
{
    const std::string line = commandLine ? commandLine : "";
    const std::string folder = workingDirectory ? workingDirectory : "";
    auto trace = std::make_shared<ProcessTrace>();
    IHostProcess* process = m_Scripted ? StartScripted(flags, trace)
                                       : StartRealProcess(SplitCommandLine(line), flags, folder, trace);
    // Each call adds one entry to both lists, failed starts included, so one index fits the start
    // and its trace.
    m_Starts.push_back({line, flags, workingDirectory == nullptr, folder, process != nullptr});
    m_Traces.push_back(process ? trace : std::make_shared<ProcessTrace>());
    return process;
}

IHostProcess* Processes::StartScripted(unsigned flags, const std::shared_ptr<ProcessTrace>& trace)
{
    ProcessScript script;
    if (!m_Scripts.empty())
    {
        // A script is used up by its start even when it says that the start fails.
        script = m_Scripts.front();
        m_Scripts.pop_front();
    }
    if (script.failStart)
        return nullptr;
    return new ScriptedProcess(script, flags, trace);
}

int Processes::LiveProcessCount() const
{
    int live = 0;
    // A failed start has a trace that is not released either, so the started flag has to be
    // checked as well.
    for (size_t i = 0; i < m_Traces.size(); ++i)
        live += m_Starts[i].started && !m_Traces[i]->released ? 1 : 0;
    return live;
}

}  // namespace standin
