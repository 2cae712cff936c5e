// Test support for case-insensitive path resolution: a temporary directory
// tree with mixed-case names, and a capture of what goes to standard error.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

// A tree under /tmp, removed with everything in it when the object goes. Its
// root is lower case, so that lowering a whole path leaves the root alone.
class TemporaryTree
{
public:
    TemporaryTree()
    {
        static int s_Counter = 0;
        m_Root = "/tmp/cw-pathmatch-" + std::to_string(getpid()) + "-" + std::to_string(++s_Counter);
        mkdir(m_Root.c_str(), 0755);
    }
    ~TemporaryTree()
    {
        nftw(
            m_Root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    TemporaryTree(const TemporaryTree&) = delete;
    TemporaryTree& operator=(const TemporaryTree&) = delete;

    const std::string& Root() const { return m_Root; }
    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }

    // Creates the file and every directory above it.
    void AddFile(const std::string& relative, const std::string& contents)
    {
        AddDirectories(relative);
        std::ofstream(Path(relative)) << contents;
    }

    bool Exists(const std::string& relative) const { return access(Path(relative).c_str(), F_OK) == 0; }

    std::string Read(const std::string& relative) const
    {
        std::ifstream file(Path(relative));
        std::stringstream contents;
        contents << file.rdbuf();
        return contents.str();
    }

private:
    void AddDirectories(const std::string& relative)
    {
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
            mkdir(Path(relative.substr(0, slash)).c_str(), 0755);
    }

    std::string m_Root;
};

// Everything written to file descriptor 2 while the object lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        fflush(stderr);
        m_pFile = tmpfile();
        m_SavedDescriptor = dup(2);
        dup2(fileno(m_pFile), 2);
    }
    ~StderrCapture() { Finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Finish()
    {
        if (!m_pFile)
            return m_Text;
        fflush(stderr);
        dup2(m_SavedDescriptor, 2);
        close(m_SavedDescriptor);
        rewind(m_pFile);
        char buffer[4096];
        for (size_t read; (read = fread(buffer, 1, sizeof(buffer), m_pFile)) > 0;)
            m_Text.append(buffer, read);
        fclose(m_pFile);
        m_pFile = nullptr;
        return m_Text;
    }

private:
    FILE* m_pFile = nullptr;
    int m_SavedDescriptor = -1;
    std::string m_Text;
};

// Runs in the tree's root for as long as the object lives.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const std::string& directory)
    {
        char* previous = getcwd(nullptr, 0);
        m_Previous = previous ? previous : "/";
        free(previous);
        m_Changed = chdir(directory.c_str()) == 0;
    }
    ~WorkingDirectory()
    {
        if (chdir(m_Previous.c_str()) != 0)
            perror("chdir");
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    bool Changed() const { return m_Changed; }

private:
    std::string m_Previous;
    bool m_Changed = false;
};
