#include "tests/support/toolsfolder.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "standin/tools/toolfiles.h"
#include "standin/tools/toolslayout.h"

namespace fs = std::filesystem;

const std::vector<std::string>& ToolsFolder::ToolFileNames() { return standin_tools::ToolFileNames(); }

std::string ToolsFolder::StandinCompilerPath()
{
    return CW_STANDIN_COMPILER_PATH;
}

ToolsFolder::ToolsFolder(bool blankInPath)
{
    std::string pattern = blankInPath ? "/tmp/cw tools XXXXXX" : "/tmp/cw_tools_XXXXXX";
    char resolved[PATH_MAX];
    if (!mkdtemp(&pattern[0]) || !realpath(pattern.c_str(), resolved))
    {
        ADD_FAILURE() << "cannot make a temporary tools folder";
        return;
    }
    m_Root = std::string(resolved) + "/";
    std::string error;
    EXPECT_TRUE(standin_tools::LayOutToolsFolder(m_Root, StandinCompilerPath(), &error)) << error;
}

ToolsFolder::~ToolsFolder()
{
    // Leaving the folder comes before deleting it, or the process would stay in a directory that
    // no longer exists.
    if (!m_SavedWorkingDirectory.empty())
    {
        EXPECT_EQ(chdir(m_SavedWorkingDirectory.c_str()), 0);
    }
    // With an error_code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code error;
    if (!m_Root.empty())
        fs::remove_all(m_Root, error);
}

void ToolsFolder::MakeWorkingDirectory()
{
    // A second call must not save again, since the current directory is by then this folder.
    if (m_SavedWorkingDirectory.empty())
        m_SavedWorkingDirectory = fs::current_path().string();
    EXPECT_EQ(chdir(m_Root.c_str()), 0) << m_Root;
}

void ToolsFolder::WriteControl(const std::string& lines) const
{
    WriteFile("bin/" + std::string(standin_tools::kControlFileName), lines);
}

std::vector<ToolsFolder::ToolRun> ToolsFolder::Runs() const
{
    std::vector<ToolRun> runs;
    std::istringstream log(ReadFile("bin/" + std::string(standin_tools::kRunLogFileName)));
    std::string line;
    while (std::getline(log, line))
    {
        // Only the first blank splits, so "arg a b" gives the one argument "a b". A log that does
        // not exist reads as "(missing)", which matches no word and yields no runs.
        const std::string word = line.substr(0, line.find(' '));
        const std::string value = line.size() > word.size() ? line.substr(word.size() + 1) : "";
        if (word == "run")
            runs.push_back({value, "", false, "", {}});
        else if (runs.empty() || word == "end")
            continue;
        else if (word == "cwd")
            runs.back().workingDirectory = value;
        else if (word == "env")
        {
            runs.back().launcherVariableSet = true;
            runs.back().launcherVariable = value;
        }
        else if (word == "arg")
            runs.back().arguments.push_back(value);
    }
    return runs;
}

void ToolsFolder::WriteFile(const std::string& relative, const std::string& bytes) const
{
    std::ofstream file(Path(relative), std::ios::binary | std::ios::trunc);
    EXPECT_TRUE(file.is_open()) << relative;
    file << bytes;
}

std::string ToolsFolder::ReadFile(const std::string& relative) const
{
    std::ifstream file(Path(relative), std::ios::binary);
    if (!file.is_open())
        return "(missing)";
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool ToolsFolder::Exists(const std::string& relative) const
{
    std::error_code error;
    return fs::exists(Path(relative), error);
}
