// A headless game whose file system writes into a fresh temporary folder,
// for the benchmarks that write files through the game, and that can hold
// the shipped content where the game keeps it: the folder and whatever the
// benchmark left in it go when the game does.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "standin/game/headlessgame.h"
#include "standin/tools/toolslayout.h"
#include "tests/support/shippedchambers.h"

// Linux's memory file system, where a sync returns at once, when the
// machine has it; else the temporary folder.
inline const char* MemoryFolderParent()
{
    struct stat info;
    return stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
}

class BenchGameFolder
{
public:
    // The folder goes under parent: a memory file system there (such as
    // MemoryFolderParent()) keeps the disk's speed out of what is measured.
    explicit BenchGameFolder(const char* parent = "/tmp")
    {
        std::string pattern = std::string(parent) + "/cw_bench_XXXXXX";
        if (mkdtemp(&pattern[0]))
            m_Root = pattern;
        m_Game.Files().AddSearchPath(m_Root, "GAME");
        m_Game.Bind();
    }
    ~BenchGameFolder()
    {
        m_Game.Unbind();
        RemoveFolder();
    }
    BenchGameFolder(const BenchGameFolder&) = delete;
    BenchGameFolder& operator=(const BenchGameFolder&) = delete;

    // Makes the folder the working directory, for code that works in it;
    // false when that failed. LeaveWorkingFolder goes back.
    bool EnterAsWorkingFolder()
    {
        return getcwd(m_PreviousFolder, sizeof(m_PreviousFolder)) && chdir(m_Root.c_str()) == 0;
    }
    bool LeaveWorkingFolder() const { return chdir(m_PreviousFolder) == 0; }

    // Copies the source tree's content below the folder as the headless
    // game host lays it out, makes its game folder a search path and reads
    // its model files into the game's model cache, so that an entry object
    // started next reads the shipped item file and loads its models as the
    // editor does in the game; false when the content could not be placed.
    bool LayOutShippedContent()
    {
        std::string error;
        if (m_Root.empty() || !standin_tools::LayOutContent(m_Root + "/", shippedchambers::ContentPath(""), &error))
            return false;
        const std::string gameFolder = m_Root + "/" + standin_tools::kContentGameFolder;
        m_Game.Files().AddSearchPath(gameFolder, "GAME");
        m_Game.Files().AddSearchPath(gameFolder, "MOD");
        m_Game.ModelInformation().LoadFilesThrough(m_Game.Files(), m_Game.Models());
        return true;
    }

    std::string PathOf(const char* name) const { return m_Root + "/" + name; }
    const std::string& Root() const { return m_Root; }
    standin::HeadlessGame& Game() { return m_Game; }

private:
    void RemoveFolder() const
    {
        std::error_code failure;
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root, failure);
    }

    std::string m_Root;
    char m_PreviousFolder[1024] = {};
    standin::HeadlessGame m_Game;
};
