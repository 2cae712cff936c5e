// A headless game bound for a whole fuzzing run, whose "GAME" and "MOD"
// search paths are one scratch folder; targets that read through the host
// file system write each input there as a file first.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz/fuzzsupport.h"
#include "standin/game/headlessgame.h"

namespace fuzz {

class HostFolder
{
public:
    // With searchSubfolder the search paths point at that sub-folder of the
    // scratch folder instead, for targets whose readers climb out with "../".
    // The first call decides.
    static HostFolder& Get(const char* searchSubfolder = nullptr)
    {
        static HostFolder folder(searchSubfolder);
        return folder;
    }

    // Makes a folder (and those above it) below the scratch folder.
    void MakeFolder(const std::string& name) const
    {
        for (size_t slash = name.find('/'); ; slash = name.find('/', slash + 1))
        {
            const std::string path = Path(name.substr(0, slash));
            FUZZ_CHECK(mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
            if (slash == std::string::npos)
                break;
        }
    }

    // The absolute path of a file in the folder.
    std::string Path(const std::string& name) const { return m_Root + "/" + name; }

    void WriteFile(const std::string& name, const uint8_t* data, size_t size) const
    {
        FILE* file = fopen(Path(name).c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(fwrite(data, 1, size, file) == size);
        fclose(file);
    }

    // Empties the folder (it never holds sub-folders), so that files of one
    // input never reach the next.
    void Clear() const
    {
        DIR* folder = opendir(m_Root.c_str());
        FUZZ_CHECK(folder != nullptr);
        while (const dirent* entry = readdir(folder))
        {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                unlink(Path(entry->d_name).c_str());
        }
        closedir(folder);
    }

    standin::FileSystem& Files() { return m_Game.Files(); }

private:
    explicit HostFolder(const char* searchSubfolder)
    {
        char pattern[] = "/tmp/cw_fuzz_XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern) != nullptr);
        m_Root = pattern;
        std::string searchPath = m_Root;
        if (searchSubfolder)
        {
            MakeFolder(searchSubfolder);
            searchPath = Path(searchSubfolder);
        }
        m_Game.Files().AddSearchPath(searchPath, "GAME");
        m_Game.Files().AddSearchPath(searchPath, "MOD");
        m_Game.Bind();
    }
    ~HostFolder()
    {
        m_Game.Unbind();
        const std::string command = "rm -rf '" + m_Root + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", m_Root.c_str());
    }

    std::string m_Root;
    standin::HeadlessGame m_Game;
};

}  // namespace fuzz
