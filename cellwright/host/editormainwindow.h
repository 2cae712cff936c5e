// The editor's document window. There is no visible window: it owns the view,
// holds the open chamber's PuzzleInfo, knows the tools and game folders and
// carries out new, open and save with their console messages. Its per-frame
// tick keeps the editor clock (g_flEditorTime) and drives the chamber, the
// items, the undo history and the view.
#pragma once

#include <stdint.h>

#include <initializer_list>

#include "cellwright/core/hostservices.h"
#include "cellwright/host/savenamelinks.h"
#include "cellwright/host/toolprocess.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CQJqEditorViewport;
class QEvent;

// The tools folder (the working directory at start, with a trailing "/") and
// the game folder below it.
extern CUtlText g_ToolsDir;
extern CUtlText g_GameDir;
// Whether menus and the palette open with their short animation.
extern bool g_bUIAnimations;

// Whether the map source being written is for a compile that ends in playing
// the chamber: true from load until a publishing compile or a plain export.
extern bool g_bPreviewCompile;

// What a compile makes: a map to play at once, or one to publish.
enum CompileMode
{
    kCompileModePreview = 0,
    kCompileModePublish = 1,
};

// Where the compile-and-play chain stands, as the host reads it.
enum CompileStep
{
    kCompileStepIdle = 0,
    kCompileStepBrushcomp = 2,
    kCompileStepSightcomp = 3,
    kCompileStepLightcomp = 4,
};

// What BuildMapBaseName names the map after.
enum MapNameMode
{
    kMapNamePreview = 0,
    kMapNameCreationTime = 1,
    kMapNameTitle = 2,
};

class CQJqEditorMainWindow
{
public:
    // Resets the record, builds the key bindings, loads the settings, reads
    // the item definitions, creates the view and starts the clock.
    CQJqEditorMainWindow();
    virtual ~CQJqEditorMainWindow();
    CQJqEditorMainWindow(const CQJqEditorMainWindow&) = delete;
    CQJqEditorMainWindow& operator=(const CQJqEditorMainWindow&) = delete;

    // The close request of the entry object: settles unsaved changes and
    // saves the settings.
    virtual void closeEvent(QEvent* event);

    // ---- The document ----

    PuzzleInfo& GetPuzzleInfo() { return m_PuzzleInfo; }
    // Empty texts, no file id, created now, never modified, single-player.
    void ResetPuzzleInfo();
    // Flags the document as changed and refreshes the window title.
    void MarkModified();
    void ClearModified();
    bool IsWindowModified() const { return m_bModified; }
    // Composes the title bar from the puzzle title and the modified mark;
    // the editor shows no title bar, so nothing is drawn.
    void UpdateWindowTitle() {}
    // Warns that unsaved changes are discarded, which they always are: the
    // editor asks no questions. Always true.
    bool MaybeSaveChanges();
    // A fresh chamber with an empty record and undo history; unless
    // keepPreviewClean, the preview counts as out of date.
    bool NewChamber(bool keepPreviewClean);
    void NewChamberCommand() { NewChamber(false); }
    // Reads a chamber file; false, with a warning and nothing changed, when
    // it cannot be read. The autosave, opened as such, counts as unsaved
    // work whose next normal save goes to a file named after its creation.
    bool OpenFile(const CUtlText& path, bool isAutosave = false);
    // There is no file chooser: this only settles unsaved changes.
    void OpenFileDialog() { MaybeSaveChanges(); }
    // Writes the chamber to the save path, or the autosave to the puzzles
    // folder without touching the save path; false, with a warning, when
    // nothing could be written. An autosave that keeps failing is warned
    // about once, until one succeeds.
    bool SaveFile(bool autosave);
    bool Save() { return SaveFile(false); }
    bool SaveBeforePublish() { return SaveFile(false); }
    bool Autosave() { return SaveFile(true); }
    // The last autosave tried to write and failed.
    bool IsAutosaveFailing() const { return m_bAutosaveFailing; }
    void WarnSaveFailed() const;
    // The chamber's puzzles folder, made when missing; empty when it cannot be.
    CUtlText GetPuzzlesFolder() const;
    // The relative path of the chamber's autosave file.
    CUtlText GetRelativeAutosavePath() const;
    CUtlText GetTitle() const { return m_PuzzleInfo.title; }
    // Names the document after a path given without extension: the save path
    // gets ".jqc", the title is the file name as the "GAME" search path
    // resolves it, and the chamber is no longer a published one.
    void SetFileName(const CUtlText& path);

    // ---- The tick, settings and autosave files ----

    // Steps the editor clock by the time since the last tick, at most 0.1 s,
    // and lets the items, the chamber, the undo history and the view run.
    void UpdateMainTimer();
    void StartTimer() { ResetFrameTimes(); }
    void ResetFrameTimes();
    // The defaults: nothing is stored, so every start uses them.
    void LoadSettings();
    void SaveSettings() {}
    void SetAutosaveInterval(int seconds);
    int GetAutosaveInterval() const { return m_nAutosaveInterval; }
    // Opens the previous run's autosave when it holds work that run left
    // unsaved: the newer of the one in the host's chamber folder and the one
    // in the record's folder, else the older. An autosave of no more than
    // the chamber every start shows, or than the file it was saved to, is
    // removed; one that cannot be read is kept aside under a name that says
    // so, and so is an older one not loaded. No thumbnail is left without
    // its chamber.
    void RestoreAutosave();
    // Removes the autosave chamber and its thumbnail, in the chamber folder
    // and in every other folder this session autosaved to or restored from;
    // a file that cannot be removed is said once.
    void RemoveSessionAutosaves();
    // The chamber folder's autosave file is one the editor has not read and
    // must leave in place: no save or deactivation removes it.
    bool KeepsAutosaveFile() const;
    // The session ends: RemoveSessionAutosaves, and no autosave is left to
    // restore.
    void DeleteAutosave();

    // ---- Tool runs ----

    // Puts a new run in the slot, which should be empty (a run still there is
    // ended and dropped unreported), and starts program in workingDirectory
    // (none when empty). The label names the next step for readers only: the
    // step belongs to the slot.
    void StartToolProcess(ToolSlot slot, const CUtlText& program, const CUtlDynArray<CUtlText>& arguments,
                          const CUtlText& workingDirectory, const char* nextStepLabel);
    // Reports the slot's run on the console (a success only while "developer"
    // is 1 or more), records a failure for the compile result, ends the tool
    // when it still runs and empties the slot. Nothing for an empty slot.
    void FinishToolProcess(ToolSlot slot, const char* toolName, int exitCode);
    // A map compiler still occupies its slot; the publishing tool does not count.
    bool IsCompileRunning() const;
    CToolProcess* GetToolProcess(ToolSlot slot) const { return m_ToolProcesses[slot]; }
    // Calls the step that follows the slot's run, which finishes the run.
    void RunNextToolStep(ToolSlot slot, int exitCode);

    // ---- The compile-and-play chain ----

    // A preview compile.
    void Compile() { CompileMap(kCompileModePreview); }
    // A compile for publishing once every item is valid and the chamber is
    // saved; refused while a compile runs.
    void Publish();
    // Checks the tools folder and the items, writes "error.jqc", exports the
    // map source and starts brushcomp; each refusal is warned about.
    void CompileMap(int publishMode);
    // The steps a finished tool leads to, each given its exit code: the next
    // compiler, then the copy into the game and the play (or publish) command.
    void CompileMapVis(int exitCode);
    void CompileMapLight(int exitCode);
    void CopyToGameMaps(int exitCode);
    void LaunchCompiledMap();
    // Ends the compilers still running; no play command follows.
    void CancelCompile();
    // Starts the clock and the busy cursor and forgets the last failure.
    void BeginCompileTiming();
    // The step goes to step; after a failure the tool's exit code and name,
    // answering -1; otherwise the running compiler's progress estimate
    // from 0 towards 1, taken from the length of its output.
    float GetCompileResult(int* exitCode, CUtlText* text, int* step);
    bool IsCompileCanceled() const { return m_bCanceled; }
    int GetCompileTimeMs() const { return m_nCompileTimeMs; }
    const CUtlText& GetMapBasePath() const { return m_MapBasePath; }

    // ---- The map source on its own and the publishing tool ----

    // Exports the map source named after the title into the maps folder,
    // for a map that is not played at once.
    void ExportMapSource();
    // Saves a screenshot named after the title and starts the publishing
    // tool with it and the compiled map.
    void TakeScreenshotAndPublish();
    // The publishing tool has ended.
    void PublishToNimbrelFinished(int exitCode);

    bool HasCompileFailed() const { return m_bCompileFailed; }
    int GetFailedExitCode() const { return m_nFailedExitCode; }
    const CUtlText& GetFailedToolName() const { return m_FailedToolName; }
    int GetCompileStep() const { return m_nCompileStep; }

    CQJqEditorViewport* GetViewport() const { return m_pViewport; }
    const CUtlText& GetMapSourcePath() const { return m_MapSourcePath; }

    // ---- Map paths ----

    // The full path of the map without extension, in the maps folder: named
    // "preview", after the chamber's creation time, or after the last
    // component of its title (dots kept); "/" for any other mode.
    CUtlText BuildMapBaseName(int mode) const;
    // Copies the file through the host file system; false when the source
    // cannot be read or the destination not written, which then stays as it
    // was. A link at the destination is followed or replaced as linkAtName says.
    static bool CopyFileContents(const CUtlText& source, const CUtlText& destination,
                                 LinkAtName linkAtName = LinkAtName::Follow);

    // The links found at the names the chamber's saves write, the thumbnail
    // and the autosave pair among them: every such write asks how to treat
    // a link at its name and notes the name once written.
    CSaveNameLinks& GetSaveNameLinks() { return m_SaveNameLinks; }

private:
    // Whether a failed save is to be reported: always for a normal save, for
    // an autosave only the first of a run of failures.
    bool NoteSaveFailure(bool autosave);
    // Opens the newest autosave of the places one may lie in.
    void RestoreNewestAutosave();
    // Opens a chamber file that is no autosave; false, with a warning, when
    // it cannot be read.
    bool OpenChamberFile(const CUtlText& path);
    // Opens the autosave at the path, of the chamber folder given, as
    // restored work: unsaved, saved to the file it came from while that file
    // may be (the restore at start-up and an open by path decide alike), the
    // record's folder that folder; whyNoSavePath gets the line that says why
    // the work has none, when the autosave named a file. False when it could
    // not be read: it is then kept aside and the record is as it was.
    bool OpenAutosave(const CUtlText& path, const CUtlText& folder, CUtlText& whyNoSavePath);
    // The end of every open: the compile time, the log line, the view reset,
    // the modified mark and an empty undo history.
    void FinishOpen(const CUtlText& path, bool unsaved);
    // Renames an autosave that cannot be read to a free name that says so;
    // when none can be taken, autosaves stop for the session so that none
    // writes over it.
    void SetAsideUnreadableAutosave(const CUtlText& path);
    // Renames the folder's autosave, not loaded since its work is older than
    // the one restored or than its file, to a free name that says so, with
    // a warning: why, followed by that name.
    void KeepOlderAutosaveAside(const CUtlText& folder, const CUtlText& why);
    // The chamber folder's autosave file is the older one not loaded at
    // start-up, which could not be renamed then.
    bool HoldsUnreadAutosave() const;
    // Before an autosave into the chamber folder: an older autosave not
    // loaded that lies there is renamed, with a warning; false when it could
    // not be, and the autosave must not be written.
    bool MoveUnreadAutosaveAside();
    // Renames the older autosave not loaded, with a warning; false when it
    // could not be.
    bool SetAsideOlderAutosave();
    // Removes the file when it is there; false, said once a session, when it
    // stays.
    bool RemoveAutosaveFile(const CUtlText& path);
    // The autosave chamber and thumbnail of a chamber folder; false when
    // either stays.
    bool RemoveAutosaveFilesIn(const CUtlText& folder);
    // The folder's autosave thumbnail, when its chamber is not there.
    void RemoveLoneThumbnail(const CUtlText& folder);
    // Remembers the chamber folder as one holding this session's autosave.
    void NoteSessionAutosaveFolder();
    // The chamber folder whose autosave file the path names by any
    // spelling: the record's, one the editor itself autosaves in (the
    // player's and the start-up folder) or one this session autosaved to;
    // false when it names none of them.
    bool FindAutosaveFolder(const CUtlText& path, CUtlText& folder) const;
    // The chamber file the session's work was last read from or written to
    // is the one at the path, as it is now; ForgetSessionFile: none is.
    void NoteSessionFile(const CUtlText& path);
    void ForgetSessionFile();
    // Writes the autosave, saying which file its work is saved to and, when
    // the session knows that file, the file's digest.
    bool WriteAutosave(const CUtlText& autosavePath, const CUtlText& savePath, LinkAtName linkAtName);
    // The names an open makes the save's own: the file read, the file the
    // next save writes and their thumbnails, as they stand now.
    void NoteOpenedSaveNames(const CUtlText& openedPath);
    // The save at the path, with the line that says so when it replaced a
    // link found there in place of the file.
    bool WriteChamberOrAutosave(bool autosave, const CUtlText& path, const CUtlText& savePath);
    // Ends the slot's tool when it still runs and frees its record, unreported.
    void DropToolProcess(ToolSlot slot);
    // The log line and the warning of a missing tools folder.
    void WarnToolsMissing(const char* needs, const CUtlText& folder) const;

    bool IsPublishCompile() const { return m_nCompileMode != kCompileModePreview; }
    int64_t ElapsedCompileMilliseconds() const;
    // The label, the time since the compile started in ms, "(ms)" and the remark.
    void LogCompileTime(const char* label, const char* remark = nullptr) const;
    CUtlText ErrorChamberPath() const;
    // Starts the program of that file name in the tools' bin folder, there.
    void StartTool(ToolSlot slot, const char* tool, std::initializer_list<CUtlText> arguments,
                       const char* nextStepLabel);
    // Finishes the compiler's run; true, after its timing line, when the
    // chain goes on.
    bool FinishCompiler(ToolSlot slot, const char* toolName, int exitCode);
    // What the game is asked to do with the compiled map.
    CUtlText PlayCommand() const;

    int m_nWidth = 640;
    int m_nHeight = 480;
    bool m_bModified = false;
    PuzzleInfo m_PuzzleInfo;
    int m_nCompileMode = 0;
    CQJqEditorViewport* m_pViewport = nullptr;
    CUtlText m_MapSourcePath;
    double* m_pCompileStartTime = nullptr;
    bool m_bCompileFailed = false;
    int m_nFailedExitCode = 0;
    CUtlText m_FailedToolName;
    int m_nCompileStep = 0;
    CUtlText m_MapBasePath;
    int m_nAutosaveInterval = 60;
    bool m_bRestoreAutosave = true;
    bool m_bAutosavePresent = true;
    bool m_bAutosaveFailing = false;
    // An unreadable autosave lies where autosaves go and could not be moved.
    bool m_bAutosaveBlocked = false;
    // The folder whose autosave was found at start-up, older than the one
    // loaded, and has not been moved aside yet.
    bool m_bUnreadAutosaveLeft = false;
    CUtlText m_UnreadAutosaveFolder;
    CUtlText m_UnreadAutosaveWhy;
    // The chamber folders this session wrote an autosave to or restored one
    // from, since the last user's save or deactivation.
    CUtlDynArray<CUtlText> m_SessionAutosaveFolders;
    // Autosave files whose removal failed, said so already.
    CUtlDynArray<CUtlText> m_UnremovableAutosaveFiles;
    // The chamber file the session last read its work from or wrote it to,
    // and the digest of its bytes then; a restart tells by it whether an
    // autosave's file was written since.
    CUtlText m_SessionFilePath;
    uint64_t m_nSessionFileDigest = 0;
    bool m_bSessionFileKnown = false;
    CSaveNameLinks m_SaveNameLinks;
    bool m_Options[5] = {true, false, false, false, false};
    CUtlText m_SettingsText;
    bool m_bCanceled = false;
    int m_nCompileTimeMs = 0;
    CToolProcess* m_ToolProcesses[TOOL_SLOT_COUNT] = {};
    double m_flCurrentFrameTime = 0.0;
    double m_flPreviousFrameTime = 0.0;
};

// The one main window, or null before the plug-in has created it.
CQJqEditorMainWindow* GetEditorMainWindow();

// The process-wide cursor stack of long operations: a push shows its shape
// until the matching pop; the normal cursor (0) stays at the bottom. Empty
// until the first push or pop.
const CUtlDynArray<int>& BusyCursorStack();
void PushBusyCursor(int shape);
void PopBusyCursor();

// Host console switches; a variable the host lacks reads as off.
bool CellwrightPlaySoundsEnabled();      // "cellwright_play_sounds"
bool CellwrightShowBudgetNumbers();      // "cellwright_show_budget_numbers"
bool CellwrightBudgetBarEnabled();       // "cellwright_enable_budget_bar"

// Frees an owned array and its memory (unless external); the caller's
// pointer is left as it was.
template <class T>
void DestroyOwnedDynArray(CUtlDynArray<T>** array)
{
    if (!array || !*array)
        return;
    (*array)->Purge();
    delete *array;
}
