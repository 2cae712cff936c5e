// The headless game host as a user runs it: it refuses bad input with one
// clear message before anything runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/utltext.h"
#include "host/processes.h"
#include "standin/game/process_standin.h"

namespace fs = std::filesystem;

namespace {

struct HostRun
{
    int exitCode = -1;
    std::string output;  // standard output and standard error, as they came
};

// Runs the host through the headless game's process utilities, which start a
// 32-bit program through the emulator where the machine needs one.
HostRun RunHost(const std::string& arguments)
{
    standin::Processes processes;
    const std::string commandLine = std::string(CW_GAMEHOST_PATH) + " " + arguments;
    IHostProcess* process =
        processes.StartProcess(commandLine.c_str(), HOST_PROCESS_PIPE_OUTPUT | HOST_PROCESS_NO_INPUT, "");
    HostRun run;
    if (!process)
    {
        ADD_FAILURE() << "cannot start " << commandLine;
        return run;
    }
    const auto drain = [&] {
        CUtlText text;
        for (IHostPipe* pipe : {process->GetStdoutPipe(), process->GetStderrPipe()})
            while (pipe && pipe->Read(&text, 1 << 20) > 0)
                run.output += text.Text();
    };
    while (!process->IsComplete())
    {
        drain();
        usleep(10000);
    }
    drain();
    run.exitCode = process->GetExitCode();
    process->Release();
    return run;
}

class GameHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cw_gamehost_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Scratch = pattern;
    }
    void TearDown() override
    {
        std::error_code failure;
        fs::remove_all(m_Scratch, failure);
    }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = m_Scratch + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string Arguments(const std::string& plugin, const std::string& content, const std::string& out,
                          const std::string& script) const
    {
        return "--plugin " + plugin + " --content " + content + " --out " + out + " --script " + script;
    }

    std::string m_Scratch;
};

TEST_F(GameHostTest, RefusesBadInputWithAClearMessageBeforeAnythingRuns)
{
    const std::string content = std::string(CW_SOURCE_ROOT) + "/content";
    const std::string good = Write("good.txt", "frames 1\n");
    const std::string out = m_Scratch + "/out";
    const std::string blocker = Write("blocker", "a file where a folder would go");
    const std::string bare = m_Scratch + "/bare";
    fs::create_directories(bare);

    const struct
    {
        const char* what;
        std::string arguments;
        std::string message;
    } cases[] = {
        {"a script line that does not parse",
         Arguments(CW_PLUGIN_PATH, content, out, Write("bad.txt", "frames 2\n# fine\nclick face 1 2\n")),
         m_Scratch + "/bad.txt:3: cannot read \"click face 1 2\": expected \"click <target>"},
        {"a script that is not there", Arguments(CW_PLUGIN_PATH, content, out, m_Scratch + "/none.txt"),
         "the script " + m_Scratch + "/none.txt cannot be read"},
        {"a missing plug-in", Arguments(m_Scratch + "/none.so", content, out, good),
         "the plug-in " + m_Scratch + "/none.so does not exist"},
        {"a missing content file", Arguments(CW_PLUGIN_PATH, bare, out, good),
         "the content file " + bare + "/editoritems.txt does not exist"},
        {"an output folder that cannot be made", Arguments(CW_PLUGIN_PATH, content, blocker + "/out", good),
         "the output folder " + blocker + "/out cannot be made"},
        {"an unknown option", "--plugin " + std::string(CW_PLUGIN_PATH) + " --colour blue", "unknown option --colour"},
    };
    for (const auto& c : cases)
    {
        const HostRun run = RunHost(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
        EXPECT_EQ(run.output.find("step "), std::string::npos) << c.what << ": nothing ran";
        EXPECT_FALSE(fs::exists(out)) << c.what << ": nothing was made";
    }
}

}  // namespace
