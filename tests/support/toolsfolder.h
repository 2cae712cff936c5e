// A tools folder laid out in a new temporary directory as the game's
// installation has it: bin/ with the stand-in compiler installed under the
// four tools' names, sdk_content/maps/, quindle2/maps/cellwright/ and
// quindle2/puzzles/. The stand-in's control file and run log sit in bin/
// (standin/tools/toolfiles.h says what they hold). The destructor removes
// the folder and puts back the working directory it replaced.
#pragma once

#include <string>
#include <vector>

class ToolsFolder
{
public:
    // With blankInPath the folder's own name holds a blank.
    explicit ToolsFolder(bool blankInPath = false);
    ~ToolsFolder();
    ToolsFolder(const ToolsFolder&) = delete;
    ToolsFolder& operator=(const ToolsFolder&) = delete;

    // "brushcomp_linux", "sightcomp_linux", "lightcomp_linux", "jqmap_publish.exe".
    static const std::vector<std::string>& ToolFileNames();
    // The built stand-in program itself.
    static std::string StandinCompilerPath();

    // The folder's full path, ending in "/", as the editor's tools folder is
    // while this is the working directory.
    const std::string& Root() const { return m_Root; }
    std::string Path(const std::string& relative) const { return m_Root + relative; }
    std::string BinFolder() const { return m_Root + "bin/"; }

    // The folder becomes the process's working directory (until destruction).
    void MakeWorkingDirectory();

    // Replaces the control file with these lines.
    void WriteControl(const std::string& lines) const;

    struct ToolRun
    {
        std::string tool;
        std::string workingDirectory;
        bool launcherVariableSet;
        std::string launcherVariable;  // its value when set
        std::vector<std::string> arguments;
    };
    // Every run logged so far, oldest first.
    std::vector<ToolRun> Runs() const;

    // Files below the folder; ReadFile answers "(missing)" for none.
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string m_Root;
    std::string m_SavedWorkingDirectory;
};
