// The host's process utilities: the plug-in starts outside programs (the map
// compilers) through them and watches each once per frame. Nothing here
// waits: a pipe hands over what the program has written so far, and the
// completion query answers at once.
#pragma once

class CUtlText;

// Bits of the flag word of IHostProcesses::StartProcess.
enum HostProcessStartFlags : unsigned
{
    // The program's standard output and standard error go to two pipes that
    // the caller reads; without it they go where the game's own go.
    HOST_PROCESS_PIPE_OUTPUT = 0x01,
    // The program's standard input is closed: it reads end of file at once.
    HOST_PROCESS_NO_INPUT = 0x10,
};

// The reading end of one of a program's output streams.
class IHostPipe
{
public:
    // Sets text to what the program has written since the last read, at most
    // maxBytes bytes of it, and answers the number of bytes; 0 when nothing
    // is waiting. Never blocks.
    virtual int Read(CUtlText* text, int maxBytes) = 0;

protected:
    ~IHostPipe() = default;
};

// One started program. The host frees it on Release; the object's pipes go
// with it.
class IHostProcess
{
public:
    // Frees the object. A program still running then is ended first, so that
    // no program outlives the object that watches it.
    virtual void Release() = 0;
    // Ends the program when it still runs, and waits until it has.
    virtual void Close() = 0;
    // Whether the program has ended; never waits.
    virtual bool IsComplete() = 0;
    // The output pipes; null when the program was started without them.
    virtual IHostPipe* GetStdoutPipe() = 0;
    virtual IHostPipe* GetStderrPipe() = 0;
    // The program's exit code once it has ended; -1 before. A program ended
    // by a signal answers 128 plus the signal's number.
    virtual int GetExitCode() = 0;

protected:
    ~IHostProcess() = default;
};

class IHostProcesses
{
public:
    virtual ~IHostProcesses() = default;
    // Starts a program from a command line: pieces separated by single
    // blanks, the first the program; a piece enclosed in double quotes may
    // hold blanks, and the quotes are not part of it. The program runs in
    // workingDirectory (the game's own folder for ""), with the game's
    // environment. Null when it could not be started.
    virtual IHostProcess* StartProcess(const char* commandLine, unsigned flags, const char* workingDirectory) = 0;
};
