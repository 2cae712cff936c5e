// The compile-and-play chain: the chamber is exported as map source, the
// three map compilers run one after the other as the frame poll finds each
// one ended, and the compiled map is copied into the game, which is asked to
// load it (or, for a publish, to publish it). Nothing here waits for a tool.
#include <stdlib.h>

#include <initializer_list>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/cqfile.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/mainwindowmessages.h"
#include "cellwright/host/mappaths.h"
#include "cellwright/items/editoritemfactory.h"
#include "host/hostinterfaces.h"
#include "keel/platform.h"

bool g_bPreviewCompile = true;

namespace {

// Set for the game's own process before the first compiler starts, so that
// every compiler inherits it: they then run without the game's launcher.
constexpr const char* kNoLauncherVariable = "QUINDLE2_NO_LAUNCHERMGR_REQUIRED_IN_MATERIAL_SYSTEM";
constexpr const char* kCompileFailedTitle = "Simulation Failed";

// A compile's mode names its map.
static_assert(int(kCompileModePreview) == int(kMapNamePreview) && int(kCompileModePublish) == int(kMapNameCreationTime),
              "a preview compiles \"preview\", a publish the map named after the chamber's creation");

// The output length at which each compiler's progress estimate reaches 1/1.2;
// indexed by compile step.
float ExpectedOutputLength(int step)
{
    switch (step)
    {
    case kCompileStepBrushcomp: return 1300.0f;
    case kCompileStepSightcomp: return 650.0f;
    case kCompileStepLightcomp: return 7100.0f;
    default: return 1.0f;
    }
}

CUtlText Joined(const CUtlText& head, const char* tail)
{
    CUtlText text = head;
    text.AppendCString(tail);
    return text;
}

CUtlText ToolsBinFolder() { return Joined(g_ToolsDir, "bin/"); }

// The game folder as sightcomp and lightcomp take it, without its slash.
CUtlText GameFolderWithoutSlash() { return Joined(g_ToolsDir, "quindle2"); }

}  // namespace

void CQJqEditorMainWindow::Publish()
{
    // A second chain would find the compilers' slots taken and orphan their tools.
    if (IsCompileRunning())
        return;
    if (!g_EditorItemFactory.ValidateItems())
    {
        WarnEditor(kEditorWarningTitle, "\nCannot publish to Nimbrel.  One or more items are in an invalid state.\n");
        return;
    }
    SaveBeforePublish();
    CompileMap(kCompileModePublish);
}

void CQJqEditorMainWindow::BeginCompileTiming()
{
    *m_pCompileStartTime = Plat_FloatTime();
    m_bCompileFailed = false;
    m_nFailedExitCode = 0;
    m_bCanceled = false;
    m_FailedToolName = "";
    PushBusyCursor(kBusyCursorKind);
}

int64_t CQJqEditorMainWindow::ElapsedCompileMilliseconds() const
{
    return int64_t((Plat_FloatTime() - *m_pCompileStartTime) * 1000.0);
}

void CQJqEditorMainWindow::LogCompileTime(const char* label, const char* remark) const
{
    CEditorLogLine line;
    line.AppendText(label).AppendInt64(ElapsedCompileMilliseconds()).AppendText("(ms)");
    if (remark)
        line.AppendText(remark);
}

CUtlText CQJqEditorMainWindow::ErrorChamberPath() const { return Joined(GetPuzzlesFolder(), g_ErrorFileName); }

void CQJqEditorMainWindow::StartTool(ToolSlot slot, const char* tool, std::initializer_list<CUtlText> arguments,
                                     const char* nextStepLabel)
{
    CUtlDynArray<CUtlText> argumentList;
    for (const CUtlText& argument : arguments)
        argumentList.AddToTail(argument);
    const CUtlText bin = ToolsBinFolder();
    StartToolProcess(slot, Joined(bin, tool), argumentList, bin, nextStepLabel);
}

void CQJqEditorMainWindow::CompileMap(int publishMode)
{
    m_nCompileMode = publishMode;
    const CUtlText mapsFolder = Joined(g_ToolsDir, g_MapsFolder.Text());
    if (!CQFile::Exists(mapsFolder))
    {
        WarnToolsMissing(" Can't export. Needs: ", mapsFolder);
        return;
    }
    if (!g_EditorItemFactory.ValidateItems())
    {
        WarnEditor(kEditorWarningTitle, "\nCannot compile.  One or more items are in an invalid state.\n");
        return;
    }
    // The map and the chamber left behind show every wire as it will stand,
    // also right after an open.
    g_EditorItemFactory.SettleWiresForWriting();
    // Left behind by a compile that does not finish.
    g_VoxelTestChamber.WriteFile(ErrorChamberPath());
    BeginCompileTiming();
    g_bPreviewCompile = publishMode == kCompileModePreview;
    m_MapBasePath = BuildMapBaseName(m_nCompileMode);
    const CUtlText source = Joined(m_MapBasePath, ".kmx");
    if (!g_VoxelTestChamber.ExportFile(source))
    {
        PopBusyCursor();
        WarnEditor(kCompileFailedTitle, "KMX Export failed.");
        return;
    }
    LogCompileTime("Compilation time (after export):");
    m_PuzzleInfo.compiledMapPath = Joined(m_MapBasePath, ".bsp");
    setenv(kNoLauncherVariable, "1", 1);
    StartTool(TOOL_SLOT_GEOMETRY, "brushcomp_linux", {"-entity_limit", "1750", "-game", g_GameDir, source},
                  "1CompileMapVis(int)");
    m_nCompileStep = kCompileStepBrushcomp;
}

bool CQJqEditorMainWindow::FinishCompiler(ToolSlot slot, const char* toolName, int exitCode)
{
    FinishToolProcess(slot, toolName, exitCode);
    if (m_bCanceled || exitCode != 0)
    {
        PopBusyCursor();
        m_nCompileStep = kCompileStepIdle;
        return false;
    }
    CUtlText label("Compilation time (after ");
    label.AppendCString(toolName);
    label.AppendCString("):");
    LogCompileTime(label.Text());
    return true;
}

void CQJqEditorMainWindow::CompileMapVis(int exitCode)
{
    if (!FinishCompiler(TOOL_SLOT_GEOMETRY, "BRUSHCOMP", exitCode))
        return;
    StartTool(TOOL_SLOT_VISIBILITY, "sightcomp_linux",
                  {"-game", GameFolderWithoutSlash(), Joined(m_MapBasePath, ".bsp")}, "1CompileMapLight(int)");
    m_nCompileStep = kCompileStepSightcomp;
}

void CQJqEditorMainWindow::CompileMapLight(int exitCode)
{
    if (!FinishCompiler(TOOL_SLOT_VISIBILITY, "SIGHTCOMP", exitCode))
        return;
    StartTool(TOOL_SLOT_LIGHTING, "lightcomp_linux",
                  {"-final", "-staticproppolys", "-staticproplighting", "-textureshadows", "-hdr", "-game",
                   GameFolderWithoutSlash(), Joined(m_MapBasePath, ".bsp")},
                  "1CopyToGameMaps(int)");
    m_nCompileStep = kCompileStepLightcomp;
}

void CQJqEditorMainWindow::CopyToGameMaps(int exitCode)
{
    if (!FinishCompiler(TOOL_SLOT_LIGHTING, "LIGHTCOMP", exitCode))
        return;
    const CUtlText source = Joined(m_MapBasePath, ".bsp");
    CUtlText destination = Joined(g_GameDir, "maps/cellwright/");
    if (IsPublishCompile())
        destination.AppendText(m_PuzzleInfo.folder);
    destination.AppendText(ResolveGamePath(m_MapBasePath).baseName);
    destination.AppendCString(".bsp");
    if (!CopyFileContents(source, destination))
    {
        CUtlText text("CQJqEditorMainWindow::CopyToGameMaps - could not copy (");
        text.AppendText(source);
        text.AppendCString(") to (");
        text.AppendText(destination);
        text.AppendCString(")");
        WarnEditor(kCompileFailedTitle, text);
        PopBusyCursor();
        m_nCompileStep = kCompileStepIdle;
        return;
    }
    LaunchCompiledMap();
}

void CQJqEditorMainWindow::LaunchCompiledMap()
{
    PopBusyCursor();
    const int64_t total = ElapsedCompileMilliseconds();
    LogCompileTime("Compilation time (complete):", IsPublishCompile() ? "...publishing map!" : "...launching map!");
    m_nCompileTimeMs = int(total);
    g_VoxelTestChamber.SetCompileTime(float(total) / 1000.0f);
    m_nCompileStep = kCompileStepIdle;
    const CUtlText errorChamber = ErrorChamberPath();
    if (CQFile::Exists(errorChamber))
        g_pHostFiles->RemoveFile(errorChamber, nullptr);
    if (m_bCanceled)
        return;
    g_VoxelTestChamber.SetPublishPending(true);
    g_VoxelTestChamber.SetPreviewDirty(false);
    g_pCellwright->ExecuteEngineCommand(PlayCommand().Text());
}

CUtlText CQJqEditorMainWindow::PlayCommand() const
{
    if (IsPublishCompile())
        return CUtlText("cellwright_request_publish");
    CUtlText command;
    if (m_PuzzleInfo.coop == g_pCellwright->IsMultiplayerSession())
    {
        command = "cellwright_show 0; changelevel cellwright/";
        command.AppendText(g_PreviewMapName);
        return command;
    }
    command = "cellwright_show 0; cellwright_switch_session cellwright/";
    command.AppendText(g_PreviewMapName);
    command.AppendCString(m_PuzzleInfo.coop ? " mp" : " sp");
    return command;
}

void CQJqEditorMainWindow::CancelCompile()
{
    LogEditor({"Compilation canceled"});
    m_bCanceled = true;
    PopBusyCursor();
    for (ToolSlot slot : {TOOL_SLOT_GEOMETRY, TOOL_SLOT_VISIBILITY, TOOL_SLOT_LIGHTING})
        FinishToolProcess(slot, "", 0);
    m_nCompileStep = kCompileStepIdle;
}

float CQJqEditorMainWindow::GetCompileResult(int* exitCode, CUtlText* text, int* step)
{
    *step = m_nCompileStep;
    if (m_bCompileFailed)
    {
        *exitCode = m_nFailedExitCode;
        *text = m_FailedToolName;
        return -1.0f;
    }
    CToolProcess* run = nullptr;
    if (m_nCompileStep == kCompileStepBrushcomp)
        run = m_ToolProcesses[TOOL_SLOT_GEOMETRY];
    else if (m_nCompileStep == kCompileStepSightcomp)
        run = m_ToolProcesses[TOOL_SLOT_VISIBILITY];
    else if (m_nCompileStep == kCompileStepLightcomp)
        run = m_ToolProcesses[TOOL_SLOT_LIGHTING];
    // What the tool has printed, not the blank line the report puts between
    // its two streams: a tool that printed nothing shows no progress.
    const float x = float(run ? run->CollectOutputLength() : 0) / ExpectedOutputLength(m_nCompileStep);
    return x / (0.2f + x);
}
