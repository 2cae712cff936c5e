// One editing session of the headless game host: the output folder laid out
// as the game's installation, the headless game bound into the real plug-in,
// the editor started and shown, and the script's commands played through the
// entry object's operations, a frame at a time.
#pragma once

#include <stdio.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "standin/game/gamehost/hostscript.h"
#include "standin/game/gamehost/locate.h"
#include "standin/game/gamehost/plugin.h"
#include "standin/game/headlessgame.h"

namespace gamehost {

struct HostOptions
{
    std::string plugin;    // the built cellwright_dll.so
    std::string content;   // the project's content folder
    std::string out;       // the output folder, made when missing
    std::string script;    // the script to play
    std::string compiler;  // the stand-in map compiler program
    std::string texts;     // the game's localisation file of the editor's menu texts
    // Folders of the output folder (paths below it, or whole ones) the
    // game's file system refuses to write, as for a player without write
    // access to them.
    std::vector<std::string> readOnly;
    // The game stops at the end as a crash stops it: the editor is neither
    // closed nor deactivated, so whatever it autosaved stays.
    bool crashAtEnd = false;
};

// When a file was last written and how long it is: a file the session wrote
// differs in one or the other from what it was before.
struct FileStamp
{
    std::filesystem::file_time_type written;
    uintmax_t size = 0;
    bool operator==(const FileStamp& other) const { return written == other.written && size == other.size; }
};
using FileStamps = std::map<std::string, FileStamp>;  // by path below a folder

// The session's log file: the progress lines, printed as well, and between
// them the plug-in's console lines in the order it wrote them.
class RunLog
{
public:
    RunLog() = default;
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    bool Open(const std::string& path, std::string* error);
    void Progress(const std::string& line);
    // Appends what the plug-in logged since the last call.
    void TakePluginLines();

private:
    FILE* m_File = nullptr;
    size_t m_Taken = 0;
};

// Empty when every read-only folder of the options names a folder, or one
// the host lays out in the output folder; otherwise the message naming the
// first that does not. Asked before anything is made.
std::string ReadOnlyFolderProblem(const HostOptions& options);

class HostSession
{
public:
    // Small enough to keep the rasterized frames cheap, large enough for
    // the palette's buttons.
    static constexpr int kScreenWidth = 960;
    static constexpr int kScreenHeight = 540;
    static constexpr const char* kLogFileName = "session.log";

    HostSession(const HostOptions& options, RunLog& log);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Lays out the output folder, makes it the working directory, loads the
    // plug-in and starts and shows the editor. False with the reason.
    bool Start(std::string* error);
    // Plays one command; false, with the reason, when it failed.
    bool Run(const ScriptCommand& command, std::string* reason);
    // Closes the editor, unless the session ends in a crash, and unloads
    // the plug-in.
    void Stop();

    // The files the session wrote or changed in the output folder, the log
    // aside, as paths below it in their order by name: what the editor wrote
    // (chambers, autosaves, thumbnails, map sources, compiled maps), what the
    // stand-in tools wrote and the host's copies.
    std::vector<std::string> LeftFiles() const;
    // The console command that loaded a compiled map; empty when none did.
    const std::string& MapCommand() const { return m_MapCommand; }

private:
    ICellwright& Editor() const { return *m_Plugin.Entry(); }

    bool LayOutOutputFolder(std::string* error);
    // The game's texts for the editor's menu tokens, as the game has them.
    bool LoadGameTexts(std::string* error);
    bool StartEditor(std::string* error);

    // One host frame of that many seconds: the clock, Update, the render
    // passes while the editor is visible, then what the editor asked of the
    // game.
    static constexpr float kFrameSeconds = 1.0f / 60.0f;
    bool Frame(float seconds = kFrameSeconds);
    void RunFrames(int count);
    void DrawFrame();
    void AnswerConsoleCommands();
    void SetShowing(bool showing);
    // Shows the editor and runs frames until its show transition has ended.
    bool ShowEditor(std::string* reason);

    bool Locate(const Target& target, ScreenPoint* point, std::string* reason);
    bool LocatePaletteEntry(const std::string& image, ScreenPoint* point, std::string* reason);
    void TouchPaletteHandle();
    bool LocateHandleGrip(ScreenPoint* point, std::string* reason);
    void MoveTo(const ScreenPoint& point);
    void PressButton(int button);
    void ReleaseButton(int button);
    void PressChord(const KeyChord& chord);

    void Key(const KeyChord& chord);
    bool Click(const ScriptCommand& command, std::string* reason);
    bool PlayedSince(size_t first, const char* sound);
    // Whether the click that ends a wire made it; false with the reason,
    // the editor's own when it gave one.
    bool MadeWire(const ScreenPoint& point, size_t soundsBefore, size_t logBefore, std::string* reason);
    // The entries of the menu the last frame drew; none when no menu is open.
    std::vector<MenuEntry> MenuEntries();
    // Runs frames until a menu shows, or for as long as one takes to open;
    // whether one shows.
    bool WaitForMenu();
    // Clicks the entry of the open menu that reads the text, in any case;
    // false, with the reason, when there is none, it is greyed out or the
    // click changed nothing.
    bool Menu(const std::string& text, std::string* reason);
    // Whether the menu closed or shows other entries than before, within
    // the frames a chosen entry takes.
    bool MenuChangedFrom(const std::vector<MenuEntry>& before);
    bool Drag(const ScriptCommand& command, std::string* reason);
    bool Wheel(const ScriptCommand& command, std::string* reason);
    void Title(const std::string& title);
    bool Save(const std::string& copyName, std::string* reason);
    bool Open(const std::string& file, std::string* reason);
    bool PlaceChamberToOpen(const std::string& file, std::string* editorPath, std::string* reason);
    // A console line holding the fragment was logged at index first or later.
    bool LoggedSince(size_t first, const char* fragment) const;
    // The first such line from the fragment on, without its line end; empty
    // when there is none.
    std::string LineLoggedSince(size_t first, const char* fragment) const;
    // The texts of the editor's warnings from index first on, or where the
    // log is when it gave none; with untitledToo the editor's other warning
    // lines among them (not the libraries'), each as it reads with its runs
    // of blanks as one.
    std::string EditorWarningsSince(size_t first, bool untitledToo = false) const;
    // The editor's lines from index first on that hold the fragment, each
    // from the fragment on with its runs of blanks as one, joined by "; ".
    std::string LinesLoggedSince(size_t first, const char* fragment) const;
    bool Export(const std::string& name, std::string* reason);
    bool Compile(std::string* reason);
    bool Screenshot(std::string* reason);
    bool Expect(const ScriptCommand& command, std::string* reason);
    void LogCamera();

    // A file the editor wrote, by the path it names it with, found below the
    // game folder or the output folder; empty when it is not there.
    std::string FindWritten(const std::string& editorPath) const;
    bool CopyIntoOutput(const std::string& source, const std::string& name, std::string* reason);

    HostOptions m_Options;
    RunLog& m_Log;
    std::string m_Root;  // the output folder's full path, ending in "/"
    // The game outlives the plug-in: the plug-in's globals still call it as
    // they are destroyed at unload.
    standin::HeadlessGame m_Game;
    Plugin m_Plugin;
    bool m_Started = false;
    bool m_Visible = false;  // the last Update's answer
    bool m_Showing = false;  // asked to show, by the host or the editor's own command
    ScreenPoint m_Pointer;   // where the host last moved the mouse
    bool m_WireStarted = false;  // K was the last input; a click is to end a wire
    size_t m_CommandsAnswered = 0;
    // The output folder's files once it was laid out, before the editor ran.
    FileStamps m_FilesAtStart;
    std::string m_MapCommand;
    std::string m_LastSavePath;   // as the editor names it
    bool m_CompileSucceeded = false;
    bool m_Compiled = false;
};

}  // namespace gamehost
