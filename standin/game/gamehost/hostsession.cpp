#include "standin/game/gamehost/hostsession.h"

#include <math.h>
#include <string.h>
#include <strings.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "cellwright/core/hostservices.h"
#include "foundation/keyvalues.h"
#include "foundation/utltext.h"
#include "host/input.h"
#include "standin/keel/testcontrol.h"
#include "standin/tools/toolslayout.h"

namespace fs = std::filesystem;

namespace gamehost {

namespace {

// Frames for the show transition (0.4 s) to end and input to be handed over.
constexpr int kShowFrames = 40;
// Where the palette drawer's handle is (it is some pixels wide), frames for
// the drawer to slide, and how often the pointer touches the handle before
// the host gives up on the drawer opening.
constexpr int kPaletteHandleX = 1;
constexpr int kPaletteSlideFrames = 40;
constexpr int kPaletteTouches = 3;
// Frames a mouse drag takes from its press to its release, and how far its
// first move goes: past the 8 pixels after which a pressed widget starts a
// drag, but still inside a palette button.
constexpr int kDragSteps = 8;
constexpr double kDragStartPixels = 12.0;
// Frames a screenshot may take to be written.
constexpr int kScreenshotFrames = 10;
// Real seconds a compile may take with the stand-in compilers.
constexpr double kCompileSeconds = 120.0;

constexpr int kCtrlCode = 83;
constexpr int kShiftCode = 79;
constexpr int kZCode = 36;
// K starts a wire from the selected item, and the next left click on an
// item it can be wired to makes the wire, with the editor's connect sound.
const char kWireKey[] = "k";
const char kConnectSound[] = "JqEditor.ConnectItems";
// Frames within which a menu a click opened shows in the full colour the
// host tells it by (it takes 7 to 8), and within which a click on an entry
// closes the menu or opens the entry's flyout beside it.
constexpr int kMenuFrames = 12;
// The editor's console line for a wire it refuses, followed by why.
const char kRefusedWireLine[] = "Cannot wire ";

const char kPlayerFolder[] = "player";
// Folders of the game and tools layout the editor names its files by.
constexpr const char* kGameFolder = standin_tools::kContentGameFolder;
const char kPuzzlesFolder[] = "puzzles/";
const char kMapSourceFolder[] = "sdk_content/maps/";
const char kMapSourceExtension[] = ".kmx";

// The player's own folders the host makes below the output folder, besides
// the tools layout: the chambers' and the compiled maps'.
std::vector<std::string> PlayerFolders()
{
    return {std::string(kGameFolder) + kPuzzlesFolder + kPlayerFolder,
            std::string(kGameFolder) + "maps/cellwright/" + kPlayerFolder};
}

// Whether the folder (relative to the output folder) is one the host lays
// out or lies on the way to one.
bool IsLaidOut(const fs::path& folder, const std::string& content)
{
    std::vector<std::string> laidOut = standin_tools::LaidOutFolders(content);
    const std::vector<std::string> player = PlayerFolders();
    laidOut.insert(laidOut.end(), player.begin(), player.end());
    for (const std::string& made : laidOut)
    {
        const fs::path relative = fs::path(made).lexically_relative(folder);
        if (!relative.empty() && *relative.begin() != "..")
            return true;
    }
    return false;
}

// The console lines of an open that read its chamber file and of a save
// that wrote one, which the path follows.
const char kLoadedChamberLine[] = "Loaded puzzle";
const std::string kSavedChamberLine = "Saved puzzle: ";
// Every editor line starts so; its warnings read "[QUINDLE2 CELLWRIGHT]
// (title) (text)".
const char kEditorLineStart[] = "[QUINDLE2 CELLWRIGHT] ";
const char kEditorWarningStart[] = "[QUINDLE2 CELLWRIGHT] (";
const char kEditorWarningMiddle[] = ") (";
const char kSaveChamberCommand[] = "cellwright_save_chamber";
// The game's localisation file keeps its texts in this block, by token
// names that the editor asks for with the mark before them.
const char kTokensBlock[] = "Tokens";
const char kTokenMark[] = "#";
// The editor's line for each item that stops an export or a compile.
const char kInvalidItemLine[] = "INVALID ITEM:";
const char kShowCommand[] = "cellwright_show ";

// The screenshot the plug-in reported finished; the callback has no context.
std::string g_ScreenshotPath;
bool g_ScreenshotDone = false;

void OnScreenshotDone(const char* path)
{
    g_ScreenshotPath = path ? path : "";
    g_ScreenshotDone = true;
}

double RealSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::string Forward(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The text of an editor's warning line, without its blanks around; empty
// for any other line.
std::string WarningText(const std::string& line)
{
    if (line.compare(0, strlen(kEditorWarningStart), kEditorWarningStart) != 0)
        return std::string();
    const size_t middle = line.find(kEditorWarningMiddle);
    const size_t end = line.rfind(')');
    if (middle == std::string::npos || end == std::string::npos || end < middle + strlen(kEditorWarningMiddle))
        return std::string();
    std::string text = line.substr(middle + strlen(kEditorWarningMiddle), end - middle - strlen(kEditorWarningMiddle));
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

// The text with each run of blanks and tabs as one blank, as a quote in a
// one-line reason reads best.
std::string OnOneBlankEach(const std::string& text)
{
    std::string single;
    for (const char c : text)
    {
        const bool blank = c == ' ' || c == '\t';
        if (!blank || (!single.empty() && single.back() != ' '))
            single += blank ? ' ' : c;
    }
    return single;
}

// A file's bytes; empty when it cannot be read.
std::string FileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitCommands(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        piece.erase(0, piece.find_first_not_of(' '));
        piece.erase(piece.find_last_not_of(' ') + 1);
        if (!piece.empty())
            pieces.push_back(piece);
        start = end + 1;
    }
    return pieces;
}

// Every regular file below a folder, by its path below it.
FileStamps StampFilesBelow(const std::string& folder)
{
    FileStamps stamps;
    std::error_code failure;
    for (fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, failure), end;
         !failure && entry != end; entry.increment(failure))
    {
        std::error_code unreadable;
        if (!entry->is_regular_file(unreadable))
            continue;
        const std::string path = entry->path().lexically_relative(folder).string();
        stamps[path] = FileStamp{entry->last_write_time(unreadable), entry->file_size(unreadable)};
    }
    return stamps;
}

// The map sources of a folder by the time each was last written.
using FileTimes = std::map<std::string, fs::file_time_type>;

FileTimes MapSources(const std::string& folder)
{
    FileTimes times;
    std::error_code failure;
    for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end; entry.increment(failure))
        if (entry->path().extension() == kMapSourceExtension && entry->is_regular_file(failure))
            times[entry->path().string()] = entry->last_write_time(failure);
    return times;
}

// The file written between the two looks, the newest when there were more.
std::string ChangedFile(const FileTimes& before, const FileTimes& after)
{
    std::string newest;
    fs::file_time_type newestTime{};
    for (const auto& [path, time] : after)
    {
        const auto earlier = before.find(path);
        if ((earlier == before.end() || earlier->second != time) && (newest.empty() || time > newestTime))
        {
            newest = path;
            newestTime = time;
        }
    }
    return newest;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool IsMapCommand(const std::string& command)
{
    return StartsWith(command, "map ") || StartsWith(command, "changelevel ") ||
           StartsWith(command, "cellwright_switch_session ");
}

std::string MatrixText(const standin::Matrix& matrix)
{
    std::string text;
    char number[32];
    for (float value : matrix)
    {
        snprintf(number, sizeof(number), " %.9g", double(value));
        text += number;
    }
    return text;
}

}  // namespace

// ---- The log ----------------------------------------------------------------------------

RunLog::~RunLog()
{
    if (m_File)
        fclose(m_File);
}

bool RunLog::Open(const std::string& path, std::string* error)
{
    m_File = fopen(path.c_str(), "w");
    if (!m_File)
    {
        *error = "cannot write the log " + path;
        return false;
    }
    m_Taken = keeltest::LogCount();
    return true;
}

void RunLog::Progress(const std::string& line)
{
    TakePluginLines();
    printf("%s\n", line.c_str());
    fflush(stdout);
    if (m_File)
    {
        fprintf(m_File, "%s\n", line.c_str());
        fflush(m_File);
    }
}

void RunLog::TakePluginLines()
{
    const size_t count = keeltest::LogCount();
    for (; m_Taken < count; ++m_Taken)
    {
        const keeltest::LogEntry entry = keeltest::LogAt(m_Taken);
        if (m_File && entry.text)
            fputs(entry.text, m_File);
    }
}

// ---- Start and stop ---------------------------------------------------------------------

std::string ReadOnlyFolderProblem(const HostOptions& options)
{
    for (const std::string& folder : options.readOnly)
    {
        const fs::path whole = (fs::path(options.out) / folder).lexically_normal();
        std::error_code failure;
        if (fs::exists(whole, failure))
        {
            if (!fs::is_directory(whole, failure))
                return "the read-only folder " + whole.string() + " is not a folder";
            continue;
        }
        const fs::path below = whole.lexically_relative(fs::path(options.out).lexically_normal());
        if (below.empty() || *below.begin() == ".." || !IsLaidOut(below, options.content))
            return "the read-only folder " + whole.string() + " does not exist";
    }
    return std::string();
}

HostSession::HostSession(const HostOptions& options, RunLog& log) : m_Options(options), m_Log(log) {}

HostSession::~HostSession() { Stop(); }

bool HostSession::Start(std::string* error)
{
    std::error_code failure;
    const fs::path root = fs::absolute(m_Options.out, failure);
    m_Root = root.lexically_normal().string();
    if (m_Root.empty() || m_Root.back() != '/')
        m_Root += '/';
    if (!LayOutOutputFolder(error))
        return false;
    m_FilesAtStart = StampFilesBelow(m_Root);
    if (chdir(m_Root.c_str()) != 0)
    {
        *error = "cannot work in the output folder " + m_Root;
        return false;
    }
    if (!LoadGameTexts(error) || !m_Plugin.Load(m_Options.plugin, error))
        return false;
    return StartEditor(error);
}

bool HostSession::LayOutOutputFolder(std::string* error)
{
    if (!standin_tools::LayOutToolsFolder(m_Root, m_Options.compiler, error))
        return false;
    std::error_code failure;
    for (const std::string& folder : PlayerFolders())
    {
        fs::create_directories(m_Root + folder, failure);
        if (failure)
        {
            *error = "cannot make " + m_Root + folder + ": " + failure.message();
            return false;
        }
    }
    return standin_tools::LayOutContent(m_Root, m_Options.content, error);
}

bool HostSession::LoadGameTexts(std::string* error)
{
    std::ifstream file(m_Options.texts, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    KeyValues* root = new KeyValues("lang");
    const bool read = file.good() || file.eof();
    const bool parsed = read && root->LoadFromText(m_Options.texts.c_str(), text.c_str());
    const KeyValues* tokens = parsed ? root->LookupPath(kTokensBlock) : nullptr;
    if (tokens)
        for (KeyValues* token = tokens->FirstChild(); token; token = token->NextSibling())
            m_Game.Localization().Add(std::string(kTokenMark) + token->KeyName(), token->ReadWideString());
    KeyValues::Destroy(root);
    if (!tokens)
        *error = "cannot read the game's texts " + m_Options.texts;
    return tokens != nullptr;
}

bool HostSession::StartEditor(std::string* error)
{
    keeltest::UseManualClock(1000.0);
    m_Game.Engine().SetScreenSize(kScreenWidth, kScreenHeight);
    m_Game.Render().SetViewport(kScreenWidth, kScreenHeight);
    m_Game.Files().AddSearchPath(m_Root + "quindle2", "GAME");
    m_Game.Files().AddSearchPath(m_Root + "quindle2", "MOD");
    for (const std::string& folder : m_Options.readOnly)
        m_Game.Files().RefuseWritesBelow(folder[0] == '/' ? folder : m_Root + folder);
    // The editor keeps a player's chambers in a sub-folder named after the
    // last component of the engine's directory.
    m_Game.Engine().SetDirectory(std::string("/home/") + kPlayerFolder + "/");
    m_Game.ModelInformation().LoadFilesThrough(m_Game.Files(), m_Game.Models());
    m_Game.Bind();

    ICellwright& editor = Editor();
    editor.SetHostInterfaces(&m_Game.Files(), &m_Game.Engine(), &m_Game.Materials(), &m_Game.Frame(),
                             &m_Game.Models(), &m_Game.ModelInformation(), &m_Game.ModelRenderer(), &m_Game.Studio(),
                             &m_Game.GuiSurface(), &m_Game.InputState(), &m_Game.Localization(),
                             &m_Game.ProcessUtilities(), &m_Game.Vars(), &m_Game.Events());
    editor.Init(&m_Game.Panel());
    editor.ApplySchemeSettings(&m_Game.GuiScheme());
    editor.LoadAssets();
    for (const std::string& refused : m_Game.ModelInformation().RefusedFiles())
        m_Log.Progress("start: model file " + refused);
    editor.FinishInit();
    m_Started = true;
    editor.SetActive(true);
    return ShowEditor(error);
}

void HostSession::Stop()
{
    if (m_Started && !m_Options.crashAtEnd)
    {
        Editor().Close();
        Editor().Quit();
        m_Log.TakePluginLines();
        m_Started = false;
    }
    m_Plugin.Unload();
    m_Log.TakePluginLines();
}

// ---- Frames -----------------------------------------------------------------------------

bool HostSession::Frame(float seconds)
{
    m_Game.Frame().NextFrame(seconds);
    // What the editor draws is kept only for the frame after it, where the
    // host looks up faces and palette entries.
    m_Game.Render().ClearRecording();
    m_Game.GuiSurface().ClearTextsDrawn();
    m_Visible = Editor().Update(false);
    if (m_Visible)
        DrawFrame();
    AnswerConsoleCommands();
    m_Log.TakePluginLines();
    return m_Visible;
}

void HostSession::RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

void HostSession::DrawFrame()
{
    ICellwright& editor = Editor();
    editor.RenderCellwright(nullptr, nullptr, nullptr, 0);
    editor.RenderCellwrightGlow();
    editor.RenderCellwrightUI(0, 0);
}

// The game answers the editor's show and hide commands and loads the maps it
// names; every other command is only recorded. A save request is never
// answered by saving: the editor sends it because it could not save.
void HostSession::AnswerConsoleCommands()
{
    const std::vector<std::string> commands = m_Game.Engine().Commands();
    for (; m_CommandsAnswered < commands.size(); ++m_CommandsAnswered)
        for (const std::string& command : SplitCommands(commands[m_CommandsAnswered]))
        {
            if (StartsWith(command, kShowCommand))
                SetShowing(atoi(command.c_str() + strlen(kShowCommand)) != 0);
            else if (IsMapCommand(command))
                m_MapCommand = command;
        }
}

void HostSession::SetShowing(bool showing)
{
    m_Showing = showing;
    Editor().SetShowing(showing);
}

bool HostSession::ShowEditor(std::string* reason)
{
    SetShowing(true);
    bool visible = false;
    for (int i = 0; i < kShowFrames; ++i)
        visible = Frame();
    if (!visible)
    {
        *reason = "the editor did not show";
        return false;
    }
    return true;
}

// ---- Input ------------------------------------------------------------------------------

bool HostSession::Locate(const Target& target, ScreenPoint* point, std::string* reason)
{
    switch (target.kind)
    {
    case TargetKind::Point:
        point->x = target.x;
        point->y = target.y;
        return true;
    case TargetKind::Face:
        return LocateFace(m_Game.Render().Draws(), kScreenWidth, kScreenHeight, target.voxel, target.side, point,
                          reason);
    case TargetKind::Palette: return LocatePaletteEntry(target.image, point, reason);
    case TargetKind::Handle: return LocateHandleGrip(point, reason);
    }
    return false;
}

// The editor draws handles for picking when the pointer moves over the
// view: a pointer that has not moved is moved by a pixel first.
bool HostSession::LocateHandleGrip(ScreenPoint* point, std::string* reason)
{
    if (LocateHandle(m_Game.Render().Draws(), kScreenWidth, kScreenHeight, point, reason))
        return true;
    MoveTo({m_Pointer.x > 0 ? m_Pointer.x - 1 : m_Pointer.x + 1, m_Pointer.y});
    return LocateHandle(m_Game.Render().Draws(), kScreenWidth, kScreenHeight, point, reason);
}

// The entry once the drawer stands open: a drawer still sliding draws its
// buttons short of where they take the pointer, and one still closing goes
// on closing whatever the pointer does. A closed drawer slides out when the
// pointer touches its handle, which runs down the screen's left edge across
// the middle.
bool HostSession::LocatePaletteEntry(const std::string& image, ScreenPoint* point, std::string* reason)
{
    if (!m_Showing || !m_Visible)
    {
        *reason = "the editor is hidden, so its palette drawer cannot open (key tab shows it again)";
        return false;
    }
    PaletteView last;
    int touches = 0, framesSinceTouch = 0;
    // A slide out after each touch, and one in, whatever was running, before.
    for (int frame = 0; frame < (kPaletteTouches + 1) * kPaletteSlideFrames; ++frame)
    {
        const PaletteView view = ReadPalette(m_Game.Render().Draws(), kScreenHeight, image);
        if (view.shown && view.StandsAsIn(last))
        {
            *point = view.entry;
            if (!view.hasEntry)
                *reason = "the palette drawer shows no entry " + image;
            return view.hasEntry;
        }
        last = view;
        const bool opening = touches > 0 && framesSinceTouch < kPaletteSlideFrames;
        if (view.shown || opening)
        {
            Frame();
            ++framesSinceTouch;
            continue;
        }
        if (touches == kPaletteTouches)
            break;
        TouchPaletteHandle();
        ++touches;
        framesSinceTouch = 0;
    }
    if (IsMenuShown(m_Game.Render().Draws()))
        *reason = "a menu is open, and the palette drawer does not open while one is: a click beside the menu "
                  "closes it";
    else
        *reason = "the palette drawer did not open when the pointer touched its handle";
    return false;
}

// A pointer already on the handle has to move to be seen there again.
void HostSession::TouchPaletteHandle()
{
    MoveTo({m_Pointer.x == kPaletteHandleX ? kPaletteHandleX + 1 : kPaletteHandleX, kScreenHeight / 2});
}

void HostSession::MoveTo(const ScreenPoint& point)
{
    m_Pointer = point;
    m_Game.InputState().SetCursorPos(point.x, point.y);
    Editor().MouseMove(point.x, point.y);
    Frame();
}

void HostSession::PressButton(int button)
{
    m_Game.InputState().Press(button);
    Editor().MousePress(button);
    Frame();
}

void HostSession::ReleaseButton(int button)
{
    m_Game.InputState().Release(button);
    Editor().MouseRelease(button);
    Frame();
}

void HostSession::PressChord(const KeyChord& chord)
{
    m_WireStarted = false;
    ICellwright& editor = Editor();
    for (int modifier : chord.modifierCodes)
    {
        m_Game.InputState().Press(modifier);
        editor.KeyPress(modifier);
    }
    m_Game.InputState().Press(chord.hostCode);
    editor.KeyPress(chord.hostCode);
    Frame();
    m_Game.InputState().Release(chord.hostCode);
    editor.KeyRelease(chord.hostCode);
    for (auto modifier = chord.modifierCodes.rbegin(); modifier != chord.modifierCodes.rend(); ++modifier)
    {
        m_Game.InputState().Release(*modifier);
        editor.KeyRelease(*modifier);
    }
    Frame();
}

bool HostSession::Click(const ScriptCommand& command, std::string* reason)
{
    ScreenPoint point;
    if (!Locate(command.target, &point, reason))
        return false;
    const bool wiring = m_WireStarted;
    m_WireStarted = false;
    const size_t soundsBefore = m_Game.Panel().Sounds().size();
    const size_t logBefore = keeltest::LogCount();
    MoveTo(point);
    PressButton(command.button);
    ReleaseButton(command.button);
    if (command.kind == CommandKind::DoubleClick)
    {
        m_Game.InputState().Press(command.button);
        Editor().MouseDoubleClick(command.button);
        Frame();
        ReleaseButton(command.button);
    }
    if (wiring && command.button == HOST_MOUSE_LEFT)
        return MadeWire(point, soundsBefore, logBefore, reason);
    return true;
}

// The editor makes a wire with its connect sound, except to a tractor beam:
// there the sound comes with a menu that asks which kind of wire to make,
// and the wire is made only once the menu closes.
bool HostSession::MadeWire(const ScreenPoint& point, size_t soundsBefore, size_t logBefore, std::string* reason)
{
    const std::string click = "the click at " + std::to_string(point.x) + " " + std::to_string(point.y);
    if (!PlayedSince(soundsBefore, kConnectSound))
    {
        const std::string refusal = LineLoggedSince(logBefore, kRefusedWireLine);
        *reason = click + " made no wire: " +
                  (refusal.empty() ? "K wires the one item selected to an item clicked next that it can be wired to"
                                   : refusal);
        return false;
    }
    if (WaitForMenu())
    {
        std::string kinds;
        for (const MenuEntry& entry : MenuEntries())
            kinds += (kinds.empty() ? "" : ", ") + entry.text;
        m_Log.Progress("wire: the editor asks in a menu which kind of wire to make (" + kinds +
                       ") and makes it as the menu closes: a menu step answers it");
    }
    return true;
}

std::vector<MenuEntry> HostSession::MenuEntries()
{
    return ReadMenuEntries(m_Game.Render().Draws(), m_Game.GuiSurface().TextsDrawn(), kScreenHeight);
}

// A menu opens some frames after the click that asks for it.
bool HostSession::WaitForMenu()
{
    for (int frame = 0; frame < kMenuFrames && !IsMenuShown(m_Game.Render().Draws()); ++frame)
        Frame();
    return IsMenuShown(m_Game.Render().Draws());
}

bool HostSession::Menu(const std::string& text, std::string* reason)
{
    m_WireStarted = false;
    if (!WaitForMenu())
    {
        *reason = "no menu is open (a right click opens one, and so does a wire clicked to a tractor beam)";
        return false;
    }
    const std::vector<MenuEntry> entries = MenuEntries();
    const auto entry = std::find_if(entries.begin(), entries.end(), [&text](const MenuEntry& shown) {
        return strcasecmp(shown.text.c_str(), text.c_str()) == 0;
    });
    if (entry == entries.end())
    {
        std::string shown;
        for (const MenuEntry& other : entries)
            shown += (shown.empty() ? "\"" : ", \"") + other.text + "\"";
        *reason = "the open menu has no entry \"" + text + "\"; it shows " + (shown.empty() ? "none" : shown);
        return false;
    }
    if (entry->greyedOut)
    {
        *reason = "the entry \"" + entry->text + "\" is greyed out: the editor does not offer it here";
        return false;
    }
    // Entering the entry first is what a hand does, and what an entry that
    // chooses as the pointer passes (a wire's kind) needs.
    MoveTo(entry->point);
    PressButton(HOST_MOUSE_LEFT);
    ReleaseButton(HOST_MOUSE_LEFT);
    if (!MenuChangedFrom(entries))
    {
        *reason = "the click on the entry \"" + entry->text + "\" changed nothing: the menu stays open as it was";
        return false;
    }
    return true;
}

// A chosen entry closes the menu, or opens its flyout, whose entries then
// show beside the menu's.
bool HostSession::MenuChangedFrom(const std::vector<MenuEntry>& before)
{
    const auto changed = [this, &before]() {
        const std::vector<MenuEntry> now = MenuEntries();
        return !IsMenuShown(m_Game.Render().Draws()) ||
               !std::equal(now.begin(), now.end(), before.begin(), before.end(),
                           [](const MenuEntry& a, const MenuEntry& b) { return a.text == b.text; });
    };
    for (int frame = 0; frame < kMenuFrames && !changed(); ++frame)
        Frame();
    return changed();
}

bool HostSession::PlayedSince(size_t first, const char* sound)
{
    const std::vector<std::string>& sounds = m_Game.Panel().Sounds();
    return std::find(sounds.begin() + long(first), sounds.end(), sound) != sounds.end();
}

// Any other input, a cancel among them, ends what K started.
void HostSession::Key(const KeyChord& chord)
{
    PressChord(chord);
    m_WireStarted = chord.hostCode == HostKeyCode(kWireKey) && chord.modifierCodes.empty();
}

bool HostSession::Drag(const ScriptCommand& command, std::string* reason)
{
    m_WireStarted = false;
    ScreenPoint from, to;
    if (!Locate(command.target, &from, reason))
        return false;
    MoveTo(from);
    PressButton(command.button);
    if (!Locate(command.to, &to, reason))
    {
        ReleaseButton(command.button);
        return false;
    }
    // A hand's first move is a short one: it leaves the pressed widget only
    // after the widget saw the pointer pass its drag threshold.
    const double length = hypot(double(to.x - from.x), double(to.y - from.y));
    if (length > kDragStartPixels)
    {
        const double start = kDragStartPixels / length;
        MoveTo({from.x + int(lround((to.x - from.x) * start)), from.y + int(lround((to.y - from.y) * start))});
    }
    for (int step = 1; step <= kDragSteps; ++step)
        MoveTo({from.x + (to.x - from.x) * step / kDragSteps, from.y + (to.y - from.y) * step / kDragSteps});
    ReleaseButton(command.button);
    return true;
}

bool HostSession::Wheel(const ScriptCommand& command, std::string* reason)
{
    m_WireStarted = false;
    ScreenPoint point;
    if (!Locate(command.target, &point, reason))
        return false;
    MoveTo(point);
    Editor().MouseWheel(command.count);
    Frame();
    return true;
}

// ---- Chambers ---------------------------------------------------------------------------

void HostSession::Title(const std::string& title)
{
    PuzzleInfo record = *Editor().GetPuzzleInfo();
    record.title = CUtlText(title.c_str());
    Editor().SetPuzzleInfo(&record);
    Frame();
}

bool HostSession::Save(const std::string& copyName, std::string* reason)
{
    const size_t commandsBefore = m_Game.Engine().Commands().size();
    const size_t logBefore = keeltest::LogCount();
    Editor().SaveFromGame(false);
    Frame();
    const std::vector<std::string> commands = m_Game.Engine().Commands();
    if (std::find(commands.begin() + long(commandsBefore), commands.end(), kSaveChamberCommand) != commands.end())
    {
        *reason = "the chamber has no title, so the editor asked the game to save it: name it with title first";
        return false;
    }
    // A failed save leaves the record's path as it was, empty for a chamber
    // never saved: only the editor's own line says that this one was written.
    const std::string savePath = Editor().GetPuzzleInfo()->savePath.Text();
    const std::string written = FindWritten(savePath);
    if (savePath.empty() || written.empty() || !LoggedSince(logBefore, (kSavedChamberLine + savePath).c_str()))
    {
        *reason = "the editor did not save the chamber: " + EditorWarningsSince(logBefore);
        return false;
    }
    m_LastSavePath = savePath;
    return copyName.empty() || CopyIntoOutput(written, copyName, reason);
}

bool HostSession::Open(const std::string& file, std::string* reason)
{
    std::string editorPath = m_LastSavePath;
    if (!file.empty() && !PlaceChamberToOpen(file, &editorPath, reason))
        return false;
    if (editorPath.empty())
    {
        *reason = "no chamber was saved in this session to open";
        return false;
    }
    const size_t logBefore = keeltest::LogCount();
    Editor().OpenPuzzle(editorPath.c_str());
    Frame();
    if (!LoggedSince(logBefore, kLoadedChamberLine))
    {
        *reason = "the editor could not read " + editorPath + ": " + EditorWarningsSince(logBefore, true);
        return false;
    }
    // The editor opens a file it read only part of with no file to save the
    // work to, where any other open keeps the path it was given; its own
    // lines say what was not read.
    const PuzzleInfo* record = Editor().GetPuzzleInfo();
    if (record && record->savePath.CharCount() == 0)
        m_Log.Progress("open: the file was cut short: " + EditorWarningsSince(logBefore, true));
    m_LastSavePath = editorPath;
    return true;
}

// A chamber file to open is copied among the player's chambers, as the game
// keeps them, and opened there: saving it again then changes the copy and
// never the file the script named. A file already there is opened in place.
// A chamber of that name among the player's is never replaced: it may hold
// work saved since an earlier open placed it, and it is opened as it is.
bool HostSession::PlaceChamberToOpen(const std::string& file, std::string* editorPath, std::string* reason)
{
    std::error_code failure;
    const fs::path source = fs::absolute(fs::path(m_Root) / file, failure).lexically_normal();
    if (failure || !fs::is_regular_file(source, failure))
    {
        *reason = "there is no chamber file " + source.string();
        return false;
    }
    const std::string folder = Forward(Editor().GetPuzzleInfo()->folder.Text());
    const fs::path placed = fs::path(m_Root) / kGameFolder / kPuzzlesFolder / folder / source.filename();
    *editorPath = std::string(kPuzzlesFolder) + folder + source.filename().string();
    if (fs::equivalent(source, placed, failure))
        return true;
    failure.clear();
    if (fs::symlink_status(placed, failure).type() != fs::file_type::not_found)
    {
        if (!fs::is_regular_file(fs::symlink_status(placed, failure)))
        {
            *reason = "the player's chambers hold a " + source.filename().string() + " that is no chamber file: " +
                      placed.string();
            return false;
        }
        if (FileBytes(placed) != FileBytes(source))
            m_Log.Progress("open: the player's chambers hold a " + source.filename().string() +
                           " of their own, which is opened as it is; " + source.string() + " is not copied over it");
        return true;
    }
    // Copied only while nothing has that name: a file put there since the
    // look is never replaced.
    fs::copy_file(source, placed, fs::copy_options::none, failure);
    if (failure)
    {
        *reason = "cannot copy " + source.string() + " to " + placed.string() + ": " + failure.message();
        return false;
    }
    return true;
}

std::string HostSession::EditorWarningsSince(size_t first, bool untitledToo) const
{
    std::string texts;
    for (size_t i = first; i < keeltest::LogCount(); ++i)
    {
        const keeltest::LogEntry entry = keeltest::LogAt(i);
        if (entry.level != keeltest::LogLevel::Warning || !entry.text)
            continue;
        std::string text = WarningText(entry.text);
        if (text.empty() && untitledToo && strncmp(entry.text, kEditorLineStart, strlen(kEditorLineStart)) == 0)
            text = OnOneBlankEach(std::string(entry.text, strcspn(entry.text, "\r\n")));
        if (!text.empty() && texts.find(text) == std::string::npos)
            texts += (texts.empty() ? "" : "; ") + text;
    }
    return texts.empty() ? "see " + std::string(kLogFileName) : texts;
}

std::string HostSession::LinesLoggedSince(size_t first, const char* fragment) const
{
    std::string lines;
    for (size_t i = first; i < keeltest::LogCount(); ++i)
    {
        const keeltest::LogEntry entry = keeltest::LogAt(i);
        const char* at = entry.text ? strstr(entry.text, fragment) : nullptr;
        if (!at)
            continue;
        lines += (lines.empty() ? "" : "; ") + OnOneBlankEach(std::string(at, strcspn(at, "\r\n")));
    }
    return lines;
}

bool HostSession::LoggedSince(size_t first, const char* fragment) const
{
    return !LineLoggedSince(first, fragment).empty();
}

std::string HostSession::LineLoggedSince(size_t first, const char* fragment) const
{
    for (size_t i = first; i < keeltest::LogCount(); ++i)
    {
        const keeltest::LogEntry entry = keeltest::LogAt(i);
        const char* at = entry.text ? strstr(entry.text, fragment) : nullptr;
        if (at)
            return std::string(at, strcspn(at, "\r\n"));
    }
    return std::string();
}

// The editor names the map source after the last part of the name it is
// given; the host finds the file by what changed in the maps folder.
bool HostSession::Export(const std::string& name, std::string* reason)
{
    const std::string mapsFolder = m_Root + kMapSourceFolder;
    const FileTimes before = MapSources(mapsFolder);
    const size_t logBefore = keeltest::LogCount();
    Editor().ExportToPath(name.c_str());
    Frame();
    const std::string written = ChangedFile(before, MapSources(mapsFolder));
    if (written.empty())
    {
        const std::string invalidItems = LinesLoggedSince(logBefore, kInvalidItemLine);
        *reason = "the editor wrote no map source in " + std::string(kMapSourceFolder) + ": " +
                  EditorWarningsSince(logBefore) + (invalidItems.empty() ? "" : " (" + invalidItems + ")");
        return false;
    }
    const std::string fileName = fs::path(written).filename().string();
    m_Log.Progress("export: the editor wrote " + std::string(kMapSourceFolder) + fileName + ", copied to " + fileName);
    return CopyIntoOutput(written, fileName, reason);
}

bool HostSession::Compile(std::string* reason)
{
    m_Compiled = true;
    m_CompileSucceeded = false;
    const std::string mapBefore = m_MapCommand;
    m_MapCommand.clear();
    Editor().Compile();
    Frame();
    const double deadline = RealSeconds() + kCompileSeconds;
    while (Editor().IsCompiling())
    {
        if (RealSeconds() > deadline)
        {
            Editor().CancelCompile();
            *reason = "the compile did not end within " + std::to_string(int(kCompileSeconds)) + " s";
            return false;
        }
        usleep(2000);
        Frame();
    }
    RunFrames(2);
    int exitCode = 0, step = 0;
    CUtlText output;
    const float result = Editor().GetCompileResult(&exitCode, output, &step);
    if (result < 0.0f)
    {
        *reason = std::string(output.Text()) + " failed with exit code " + std::to_string(exitCode);
        return false;
    }
    if (m_MapCommand.empty())
    {
        m_MapCommand = mapBefore;
        *reason = "the compile ended without loading a map (see " + std::string(kLogFileName) + ")";
        return false;
    }
    m_CompileSucceeded = true;
    return true;
}

bool HostSession::Screenshot(std::string* reason)
{
    // A compile that loaded its map hid the editor: the player comes back to
    // it. Right after the compile the editor may still be fading out, and a
    // picture then would show it farther off than a shown editor does.
    if (!m_Showing && !ShowEditor(reason))
        return false;
    g_ScreenshotDone = false;
    g_ScreenshotPath.clear();
    Editor().RequestScreenshot(&OnScreenshotDone, false, false);
    for (int i = 0; i < kScreenshotFrames && !g_ScreenshotDone; ++i)
        Frame();
    if (!g_ScreenshotDone)
    {
        *reason = "no screenshot was reported within " + std::to_string(kScreenshotFrames) + " frames";
        return false;
    }
    const std::string written = FindWritten(g_ScreenshotPath);
    if (written.empty())
    {
        *reason = "the screenshot " + g_ScreenshotPath + " was reported but not written";
        return false;
    }
    LogCamera();
    return CopyIntoOutput(written, "screenshot.jpg", reason);
}

bool HostSession::Run(const ScriptCommand& command, std::string* reason)
{
    switch (command.kind)
    {
    case CommandKind::Frames: RunFrames(command.count); return true;
    case CommandKind::Wait:
        // One long frame, then a usual one for the steps after it.
        Frame(float(command.count) - kFrameSeconds);
        Frame();
        return true;
    case CommandKind::Key: Key(command.key); return true;
    case CommandKind::Undo: PressChord({kZCode, {kCtrlCode}}); return true;
    case CommandKind::Redo: PressChord({kZCode, {kCtrlCode, kShiftCode}}); return true;
    case CommandKind::Click:
    case CommandKind::DoubleClick: return Click(command, reason);
    case CommandKind::Drag: return Drag(command, reason);
    case CommandKind::Wheel: return Wheel(command, reason);
    case CommandKind::New:
        Editor().NewPuzzle(false);
        Frame();
        return true;
    case CommandKind::Title:
        Title(command.text);
        return true;
    case CommandKind::Save: return Save(command.text, reason);
    case CommandKind::Open: return Open(command.text, reason);
    case CommandKind::Export: return Export(command.text, reason);
    case CommandKind::Compile: return Compile(reason);
    case CommandKind::Screenshot: return Screenshot(reason);
    case CommandKind::Menu: return Menu(command.text, reason);
    case CommandKind::Expect: return Expect(command, reason);
    }
    *reason = "unknown command";
    return false;
}

bool HostSession::Expect(const ScriptCommand& command, std::string* reason)
{
    switch (command.expect)
    {
    case ExpectKind::Modified:
    {
        const bool modified = Editor().IsModified();
        if (modified != command.flag)
            *reason = modified ? "the chamber has unsaved changes" : "the chamber has no unsaved changes";
        return modified == command.flag;
    }
    case ExpectKind::CompileResult:
        if (!m_Compiled)
            *reason = "nothing was compiled";
        else if (m_CompileSucceeded != command.flag)
            *reason = m_CompileSucceeded ? "the compile succeeded" : "the compile failed";
        return m_Compiled && m_CompileSucceeded == command.flag;
    case ExpectKind::Command:
    {
        for (const std::string& sent : m_Game.Engine().Commands())
            for (const std::string& piece : SplitCommands(sent))
                if (piece == command.text)
                    return true;
        *reason = "the editor sent no console command \"" + command.text + "\"";
        return false;
    }
    case ExpectKind::File:
    {
        std::error_code failure;
        if (fs::exists(m_Root + command.text, failure))
            return true;
        *reason = "there is no file " + command.text + " in the output folder";
        return false;
    }
    }
    return false;
}

// The view the screenshot shows, so that a reader of the log can find where
// a voxel face lands in it.
void HostSession::LogCamera()
{
    const std::vector<standin::RecordedDraw>& draws = m_Game.Render().Draws();
    for (auto draw = draws.rbegin(); draw != draws.rend(); ++draw)
        if (IsSceneDraw(*draw))
        {
            m_Log.Progress("screenshot camera: view" + MatrixText(draw->view) + " projection" +
                           MatrixText(draw->projection) + " screen " + std::to_string(kScreenWidth) + " " +
                           std::to_string(kScreenHeight));
            return;
        }
}

// ---- Files ------------------------------------------------------------------------------

std::string HostSession::FindWritten(const std::string& editorPath) const
{
    const std::string path = Forward(editorPath);
    std::error_code failure;
    // An empty path, or one naming a folder, would find the folder it is
    // looked for in: only a regular file was written.
    if (path.empty())
        return std::string();
    if (path[0] == '/')
        return fs::is_regular_file(path, failure) ? fs::path(path).lexically_normal().string() : std::string();
    for (const std::string& folder : {m_Root + kGameFolder, m_Root})
        if (fs::is_regular_file(folder + path, failure))
            return fs::path(folder + path).lexically_normal().string();
    return std::string();
}

bool HostSession::CopyIntoOutput(const std::string& source, const std::string& name, std::string* reason)
{
    std::error_code failure;
    fs::copy_file(source, m_Root + name, fs::copy_options::overwrite_existing, failure);
    if (failure)
    {
        *reason = "cannot copy " + source + " to " + m_Root + name + ": " + failure.message();
        return false;
    }
    return true;
}

std::vector<std::string> HostSession::LeftFiles() const
{
    std::vector<std::string> left;
    for (const auto& [path, stamp] : StampFilesBelow(m_Root))
    {
        const auto before = m_FilesAtStart.find(path);
        if (path != kLogFileName && (before == m_FilesAtStart.end() || !(before->second == stamp)))
            left.push_back(path);
    }
    return left;
}

}  // namespace gamehost
