// A headless game whose file system writes into a fresh temporary folder,
// for the benchmarks that write files through the game: the folder and
// whatever the benchmark left in it go when the game does.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "standin/game/headlessgame.h"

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

    std::string PathOf(const char* name) const { return m_Root + "/" + name; }
    const std::string& Root() const { return m_Root; }
    standin::HeadlessGame& Game() { return m_Game; }

private:
    // The benchmarks write plain files only, so one level is all there is.
    void RemoveFolder() const
    {
        if (m_Root.empty())
            return;
        if (DIR* folder = opendir(m_Root.c_str()))
        {
            while (const dirent* entry = readdir(folder))
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    unlink(PathOf(entry->d_name).c_str());
            closedir(folder);
        }
        rmdir(m_Root.c_str());
    }

    std::string m_Root;
    char m_PreviousFolder[1024] = {};
    standin::HeadlessGame m_Game;
};
