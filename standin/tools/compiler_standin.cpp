// The stand-in for the map compilers and the publishing tool: one program,
// installed under each tool's name, that logs how it was run and then does
// what the control file beside it says (toolfiles.h).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "standin/tools/toolfiles.h"

namespace {

using namespace standin_tools;

// Nominal sleep time is what counts towards this limit, so a wait gives up after 6000 polls of 10
// ms.
constexpr int kWaitLimitMilliseconds = 60000;
constexpr int kWaitPollMilliseconds = 10;

// Steps are built by position, as in {kind, stream, count, text}, so the order of the members
// matters to ReadLine and Run.
struct Step
{
    enum class Kind { Print, Sleep, WaitFor, Write };
    Kind kind;
    int stream = 0;  // 1 or 2 for Print
    long count = 0;  // bytes for Print, milliseconds for Sleep
    std::string text;  // Print text, WaitFor and Write paths
};

struct Script
{
    int exitCode = 0;
    bool exitGiven = false;
    bool requireVariable = false;
    // Keeps Run from adding its default write, which is how "write none" yields a run without
    // output.
    bool writeGiven = false;  // a write line, "none" included
    std::vector<Step> steps;
};

// Gives "." for a bare name and an empty string for a file directly under the root; callers add
// "/" and a file name, so both still form a valid path.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Strips at most one suffix: "tool_linux" and "tool.exe" both become "tool", but "tool_linux.exe"
// becomes "tool_linux".
std::string ToolNameOf(const std::string& programPath)
{
    std::string name = BaseNameOf(programPath);
    for (const char* suffix : {"_linux", ".exe"})
    {
        if (EndsWith(name, suffix))
            return name.substr(0, name.size() - strlen(suffix));
    }
    return name;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that makes no progress counts as failure, since retrying it could loop forever.
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

bool AppendToFile(const std::string& path, const std::string& bytes, bool replace)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_APPEND), 0644);
    if (fd < 0)
        return false;
    const bool wrote = WriteAll(fd, bytes);
    // close comes first in the condition so that the descriptor is released even when writing
    // failed.
    return close(fd) == 0 && wrote;
}

std::string WorkingDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

// Appends one block per run, from "run" to "end". The program path is left out of the arguments,
// and "env-unset" tells a missing variable from one set to an empty value.
void LogRun(const std::string& logPath, const std::string& tool, int argc, char** argv)
{
    const char* variable = getenv(kLauncherVariable);
    std::string block = "run " + tool + "\ncwd " + WorkingDirectory() + "\n";
    block += variable ? "env " + std::string(variable) + "\n" : "env-unset\n";
    for (int i = 1; i < argc; ++i)
        block += "arg " + std::string(argv[i]) + "\n";
    block += "end\n";
    AppendToFile(logPath, block, false);
}

// ---- Control file ---------------------------------------------------------------------

std::vector<std::string> SplitWords(const std::string& line, size_t maxWords)
{
    // Splits at single spaces and leaves the remainder whole in the last word: "a stdout 5 x y"
    // with a limit of 3 gives "a", "stdout" and "5 x y".
    std::vector<std::string> words;
    size_t position = 0;
    while (position < line.size() && words.size() + 1 < maxWords)
    {
        const size_t end = std::min(line.find(' ', position), line.size());
        words.push_back(line.substr(position, end - position));
        position = end + 1;
    }
    // After a word that ends the line, position is size + 1 and nothing is added; after a trailing
    // space it equals the size and an empty word is added. So "a b" gives two words and "a b "
    // three.
    if (position <= line.size())
        words.push_back(line.substr(std::min(position, line.size())));
    return words;
}

bool ParseNumber(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol reports overflow only through errno, which it does not clear on success, so it has to
    // be zeroed first.
    errno = 0;
    value = strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out += text[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the text has nothing
        // to escape and is refused.
        if (++i == text.size())
            return false;
        switch (text[i])
        {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

// Reads one line into the script when it is for this tool; every line is
// checked. Empty on success, else what is wrong.
std::string ReadLine(const std::string& line, const std::string& tool, Script& script)
{
    const std::vector<std::string> head = SplitWords(line, 3);
    if (head.size() < 2 || head[0].empty() || head[1].empty())
        return "expected \"<tool> <knob> [values]\"";
    const std::string& knob = head[1];
    const std::string rest = head.size() > 2 ? head[2] : "";
    // Lines for other tools go through the same checks but leave the script untouched, so a
    // mistake in the shared file fails whichever tool reads it.
    const bool mine = head[0] == tool;
    long number = 0;

    if (knob == "exit")
    {
        if (!ParseNumber(rest, number))
            return "exit needs an integer code";
        if (mine && script.exitGiven)
            return "a second exit line for " + tool;
        if (mine)
        {
            script.exitCode = int(number);
            script.exitGiven = true;
        }
    }
    else if (knob == "stdout" || knob == "stderr")
    {
        const std::vector<std::string> values = SplitWords(rest, 2);
        std::string text;
        if (values.size() != 2 || !ParseNumber(values[0], number) || number < 0)
            return knob + " needs a byte count of 0 or more and a text";
        if (!Unescape(values[1], text))
            return "bad escape in the text (known: \\n \\t \\\\)";
        // Repeated could never reach its byte count with an empty text, so this pair must not get
        // into a step.
        if (number > 0 && text.empty())
            return knob + " has bytes to print but no text";
        if (mine)
            script.steps.push_back({Step::Kind::Print, knob == "stdout" ? 1 : 2, number, text});
    }
    else if (knob == "sleep")
    {
        if (!ParseNumber(rest, number) || number < 0)
            return "sleep needs milliseconds, 0 or more";
        if (mine)
            script.steps.push_back({Step::Kind::Sleep, 0, number, ""});
    }
    else if (knob == "wait-for" || knob == "write")
    {
        if (rest.empty())
            return knob + " needs a path";
        if (mine && knob == "write")
            script.writeGiven = true;
        // "write none" only sets writeGiven; real paths become steps in the order of their lines,
        // mixed with prints, sleeps and waits.
        if (mine && !(knob == "write" && rest == "none"))
            script.steps.push_back({knob == "write" ? Step::Kind::Write : Step::Kind::WaitFor, 0, 0, rest});
    }
    else if (knob == "require-env")
    {
        // A trailing space already makes a third, empty word, so it is refused as a value too.
        if (head.size() > 2)
            return "require-env takes no values";
        if (mine)
            script.requireVariable = true;
    }
    else
    {
        return "unknown knob \"" + knob + "\"";
    }
    return "";
}

// False, after naming the bad line on standard error, when a line is bad.
bool ReadControlFile(const std::string& path, const std::string& tool, Script& script)
{
    FILE* file = fopen(path.c_str(), "r");
    if (!file)
        return true;  // no control file: every tool keeps its defaults
    char buffer[8192];
    int lineNumber = 0;
    bool good = true;
    while (good && fgets(buffer, sizeof(buffer), file))
    {
        ++lineNumber;
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        // Blank lines and comments are skipped after the count goes up, so reported numbers match
        // the file.
        if (line.empty() || line[0] == '#')
            continue;
        const std::string problem = ReadLine(line, tool, script);
        if (!problem.empty())
        {
            fprintf(stderr, "%s:%d: %s\n", path.c_str(), lineNumber, problem.c_str());
            good = false;
        }
    }
    fclose(file);
    return good;
}

// ---- Running -------------------------------------------------------------------------

void SleepMilliseconds(long milliseconds)
{
    // 1500 ms becomes 1 s and 500000000 ns; on a signal, nanosleep stores the rest in left and the
    // loop sleeps only that.
    timespec left = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string Repeated(const std::string& text, long bytes)
{
    std::string out;
    out.reserve(size_t(bytes));
    while (long(out.size()) < bytes)
        out.append(text, 0, size_t(bytes) - out.size());
    return out;
}

std::string WithMapBase(std::string path, const std::string& mapBase)
{
    for (size_t at; (at = path.find("{base}")) != std::string::npos;)
        path.replace(at, 6, mapBase);
    return path;
}

struct MapArgument
{
    std::string base;  // empty when the last argument names no map
    bool isSource = false;  // the ".kmx" source rather than the compiled ".bsp"
};

// Looks only at the last argument: "maps/a.kmx" gives base "maps/a" as a source, "maps/a.bsp" the
// same base as a compiled map, and other text an empty base.
MapArgument MapOf(int argc, char** argv)
{
    MapArgument map;
    if (argc < 2)
        return map;
    const std::string last = argv[argc - 1];
    map.isSource = EndsWith(last, ".kmx");
    if (map.isSource || EndsWith(last, ".bsp"))
        map.base = last.substr(0, last.size() - 4);
    return map;
}

// Plays the steps in order and returns the script's exit code, unless the variable check, a wait
// or a write fails first; each of those ends the run with its own code and skips the remaining
// steps.
int Run(const std::string& tool, const Script& script, const std::string& controlFolder, const MapArgument& map)
{
    if (script.requireVariable)
    {
        const char* variable = getenv(kLauncherVariable);
        if (!variable || strcmp(variable, "1") != 0)
        {
            fprintf(stderr, "%s: %s is not 1\n", tool.c_str(), kLauncherVariable);
            return kMissingLauncherVariableExit;
        }
    }
    std::vector<Step> steps = script.steps;
    // Without a write line, a run that names a map writes the compiled map, after all the listed
    // steps.
    if (!script.writeGiven && !map.base.empty())
        steps.push_back({Step::Kind::Write, 0, 0, "{base}.bsp"});

    for (const Step& step : steps)
    {
        switch (step.kind)
        {
        case Step::Kind::Print:
            WriteAll(step.stream, Repeated(step.text, step.count));
            break;
        case Step::Kind::Sleep:
            SleepMilliseconds(step.count);
            break;
        case Step::Kind::WaitFor:
        {
            // Relative wait paths start at the control file's folder, whereas write paths are
            // opened as given and so follow the working directory. ReadLine refuses empty paths,
            // so the first character exists.
            const std::string path = step.text[0] == '/' ? step.text : controlFolder + "/" + step.text;
            int waited = 0;
            for (; !FileExists(path) && waited < kWaitLimitMilliseconds; waited += kWaitPollMilliseconds)
                SleepMilliseconds(kWaitPollMilliseconds);
            // Checks once more because the file may have appeared during the last sleep.
            if (!FileExists(path))
            {
                fprintf(stderr, "%s: gave up waiting for %s\n", tool.c_str(), path.c_str());
                return kWaitTimedOutExit;
            }
            break;
        }
        case Step::Kind::Write:
        {
            const std::string path = WithMapBase(step.text, map.base);
            // A run on the source starts the file afresh and other runs append their tool name, so
            // the output lists the tools that worked on the map in order.
            if (!AppendToFile(path, tool + "\n", map.isSource))
            {
                fprintf(stderr, "%s: cannot write %s\n", tool.c_str(), path.c_str());
                return kWriteFailedExit;
            }
            break;
        }
        }
    }
    return script.exitCode;
}

}  // namespace

// Takes tool name and folder from argv[0], so one program acts as whichever tool it is installed
// as and finds its log and control file beside itself. The run is logged before the control file
// is read, so a run that a bad control line stops still shows in the log.
int main(int argc, char** argv)
{
    const std::string program = argc > 0 ? argv[0] : "";
    const std::string tool = ToolNameOf(program);
    const std::string folder = FolderOf(program);
    LogRun(folder + "/" + kRunLogFileName, tool, argc, argv);

    Script script;
    if (!ReadControlFile(folder + "/" + kControlFileName, tool, script))
        return kBadControlFileExit;
    return Run(tool, script, folder, MapOf(argc, argv));
}
