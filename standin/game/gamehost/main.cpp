// The headless game host: loads the built plug-in as the game does, plays a
// script of edits through its operations and leaves the chamber file, the
// map source, a screenshot and a log in the output folder.
//
//   gamehost --plugin <cellwright_dll.so> --content <folder> --out <folder>
//            [--script <file>] [--compiler <stand-in compiler>]
//            [--read-only <folder below the output folder>]...
//            [--end clean|crash]
//
// A session ends clean, as a player leaves the editor, unless --end crash
// stops it as a crash does: the editor neither closed nor deactivated.
//
// Everything is checked before anything runs: a bad option, a missing
// plug-in or content file, a script line that does not parse or an output
// folder that cannot be made ends the host with a message and status 2.
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "standin/game/gamehost/hostscript.h"
#include "standin/game/gamehost/hostsession.h"
#include "standin/keel/testcontrol.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBadInputExit = 2;
constexpr int kStepFailedExit = 1;

// The content files a session cannot run without, below the content folder.
const char* const kRequiredContent[] = {"editoritems.txt", "scripts/game_sounds_editor.txt",
                                        "sdk_content/maps/instances"};

// What the session was doing, for the line a crash of the plug-in leaves.
char g_CurrentStep[512] = "start";

#if !defined(__SANITIZE_ADDRESS__)
void ReportCrash(int signalNumber)
{
    const char prefix[] = "gamehost: the plug-in crashed during ";
    const char suffix[] = "\n";
    ssize_t ignored = write(STDERR_FILENO, prefix, sizeof(prefix) - 1);
    ignored = write(STDERR_FILENO, g_CurrentStep, strlen(g_CurrentStep));
    ignored = write(STDERR_FILENO, suffix, sizeof(suffix) - 1);
    (void)ignored;
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}
#endif

// A crash inside the plug-in still names the step; the sanitizers' own
// reports say more where they run.
void WatchForCrashes()
{
#if !defined(__SANITIZE_ADDRESS__)
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        signal(signalNumber, ReportCrash);
#endif
}

void SetCurrentStep(const std::string& step)
{
    snprintf(g_CurrentStep, sizeof(g_CurrentStep), "%s", step.c_str());
}

void Usage()
{
    fprintf(stderr,
            "usage: gamehost --plugin <cellwright_dll.so> --content <folder> --out <folder> [--script <file>] "
            "[--compiler <program>] [--read-only <folder>]... [--end clean|crash]\n");
}

bool ReadOptions(int argc, char** argv, gamehost::HostOptions* options)
{
    options->compiler = CW_GAMEHOST_COMPILER;
    options->texts = CW_GAMEHOST_TEXTS;
    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];
        if (i + 1 >= argc)
        {
            fprintf(stderr, "gamehost: %s needs a value\n", name.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (value.empty())
        {
            fprintf(stderr, "gamehost: %s needs a value\n", name.c_str());
            return false;
        }
        if (name == "--plugin")
            options->plugin = value;
        else if (name == "--content")
            options->content = value;
        else if (name == "--out")
            options->out = value;
        else if (name == "--script")
            options->script = value;
        else if (name == "--compiler")
            options->compiler = value;
        else if (name == "--read-only")
            options->readOnly.push_back(value);
        else if (name == "--end")
        {
            if (value != "clean" && value != "crash")
            {
                fprintf(stderr, "gamehost: --end takes clean or crash, not %s\n", value.c_str());
                return false;
            }
            options->crashAtEnd = value == "crash";
        }
        else
        {
            fprintf(stderr, "gamehost: unknown option %s\n", name.c_str());
            return false;
        }
    }
    if (options->plugin.empty() || options->content.empty() || options->out.empty())
    {
        fprintf(stderr, "gamehost: --plugin, --content and --out are needed\n");
        return false;
    }
    if (options->script.empty())
        options->script = options->content + "/scripts/edit-chamber.txt";
    // The session works inside the output folder: every path is made whole first.
    for (std::string* path : {&options->plugin, &options->content, &options->out, &options->script, &options->compiler})
    {
        std::error_code failure;
        const fs::path whole = fs::absolute(*path, failure);
        if (!failure)
            *path = whole.lexically_normal().string();
    }
    return true;
}

bool IsFile(const std::string& path)
{
    std::error_code failure;
    return fs::is_regular_file(path, failure);
}

// The checks made before anything runs; the message names what is wrong.
bool CheckInputs(const gamehost::HostOptions& options, std::string* message)
{
    if (!IsFile(options.plugin))
    {
        *message = "the plug-in " + options.plugin + " does not exist (build it with make run)";
        return false;
    }
    if (!IsFile(options.compiler))
    {
        *message = "the stand-in map compiler " + options.compiler + " does not exist";
        return false;
    }
    if (!IsFile(options.texts))
    {
        *message = "the game's texts " + options.texts + " do not exist";
        return false;
    }
    std::error_code failure;
    for (const char* content : kRequiredContent)
        if (!fs::exists(options.content + "/" + content, failure))
        {
            *message = "the content file " + options.content + "/" + content + " does not exist";
            return false;
        }
    *message = gamehost::ReadOnlyFolderProblem(options);
    if (!message->empty())
        return false;
    fs::create_directories(options.out, failure);
    if (failure || !fs::is_directory(options.out, failure))
    {
        *message = "the output folder " + options.out + " cannot be made";
        return false;
    }
    const std::string probe = options.out + "/.gamehost-probe";
    std::ofstream probeFile(probe);
    const bool writable = probeFile.is_open() && (probeFile << "probe").good();
    probeFile.close();
    fs::remove(probe, failure);
    if (!writable)
    {
        *message = "the output folder " + options.out + " cannot be written";
        return false;
    }
    return true;
}

bool ReadScript(const std::string& path, gamehost::HostScript* script, std::string* message)
{
    // A folder opens as a stream too, and would read as an empty script.
    std::error_code failure;
    if (fs::exists(path, failure) && !IsFile(path))
    {
        *message = "the script " + path + " is not a regular file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
    {
        *message = "the script " + path + " cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    *script = gamehost::ParseHostScript(text.str(), path);
    if (!script->ok)
        *message = script->error.Message();
    return script->ok;
}

std::string StepLine(size_t index, size_t count, const gamehost::ScriptCommand& command)
{
    return "step " + std::to_string(index + 1) + "/" + std::to_string(count) + " (line " +
           std::to_string(command.line) + "): " + gamehost::QuotableLine(command.source);
}

}  // namespace

int main(int argc, char** argv)
{
    gamehost::HostOptions options;
    if (!ReadOptions(argc, argv, &options))
    {
        Usage();
        return kBadInputExit;
    }
    std::string message;
    gamehost::HostScript script;
    if (!ReadScript(options.script, &script, &message) || !CheckInputs(options, &message))
    {
        fprintf(stderr, "gamehost: %s\n", message.c_str());
        return kBadInputExit;
    }

    // The plug-in's console lines go to the log; the host prints progress.
    keeltest::SetLogEcho(false);
    gamehost::RunLog log;
    if (!log.Open(options.out + "/" + gamehost::HostSession::kLogFileName, &message))
    {
        fprintf(stderr, "gamehost: %s\n", message.c_str());
        return kBadInputExit;
    }
    WatchForCrashes();
    gamehost::HostSession session(options, log);
    log.Progress("start: " + options.plugin + " with " + options.script);
    if (!session.Start(&message))
    {
        log.Progress("start failed: " + message);
        return kStepFailedExit;
    }

    size_t done = 0;
    for (const gamehost::ScriptCommand& command : script.commands)
    {
        std::string reason;
        SetCurrentStep(StepLine(done, script.commands.size(), command));
        const bool ok = session.Run(command, &reason);
        log.Progress(StepLine(done, script.commands.size(), command) + (ok ? " ... ok" : " ... failed: " + reason));
        if (!ok)
            break;
        ++done;
    }
    SetCurrentStep("the end of the session");
    session.Stop();

    log.Progress("summary: " + std::to_string(done) + " of " + std::to_string(script.commands.size()) +
                 " steps done");
    std::string files;
    for (const std::string& file : session.LeftFiles())
        files += " " + file;
    log.Progress("files in " + options.out + ":" + files + " " + gamehost::HostSession::kLogFileName);
    log.Progress("map command: " + (session.MapCommand().empty() ? std::string("(none)") : session.MapCommand()));
    return done == script.commands.size() ? 0 : kStepFailedExit;
}
