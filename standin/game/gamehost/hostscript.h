// The headless game host's script: a text file of our own, one command a
// line, '#' starting a comment. Reading it checks every line before anything
// runs, so that a bad script stops with one clear message and no session.
//
//   frames <count>                        runs that many frames (1 to 100000)
//   wait <seconds>                        lets that much game time pass in
//                                         one frame (1 to 3600)
//   key <chord>                           presses and releases a key, held
//                                         modifiers first: "ctrl+shift+z",
//                                         "delete", "f9", "a"
//   click <target> [left|right|middle]    presses and releases a button
//   double-click <target> [button]
//   drag <target> to <target> [button]    presses at the first target, moves
//                                         to the second over frames, releases
//   wheel <target> <steps>                turns the wheel there (not 0)
//   new | save | open | compile | screenshot | undo | redo
//   save <file>                           also copies the chamber file saved
//                                         into the output folder as <file>
//                                         (a name without a folder)
//   open <file>                           opens a chamber file: a path below
//                                         the output folder or a whole one
//   title <text>                          names the chamber (the rest of the line)
//   menu <text>                           clicks the entry of the open menu
//                                         that reads the text (the rest of
//                                         the line): "menu Polarity"
//   export <name>                         writes the map source under name
//                                         (the editor takes its last part)
//   expect modified yes|no
//   expect compile ok|failed
//   expect command <text>                 a console command the editor sent
//   expect file <path>                    a file below the output folder
//
// A target is a screen point "at <x> <y>", a chamber face
// "face <x> <y> <z> <side>" (side one of +x -x +y -y +z -z), a palette
// entry "palette <image>" (its palette image name, "cw_cube_standard") or
// "handle", the grip of the selected item's movement handle.
#pragma once

#include <string>
#include <vector>

namespace gamehost {

enum class CommandKind
{
    Frames,
    Wait,
    Key,
    Click,
    DoubleClick,
    Drag,
    Wheel,
    New,
    Title,
    Save,
    Open,
    Export,
    Compile,
    Screenshot,
    Undo,
    Redo,
    Menu,
    Expect,
};

enum class TargetKind { Point, Face, Palette, Handle };

// Chamber face sides in the order the script names them: +x -x +y -y +z -z.
enum class FaceSide { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };

struct Target
{
    TargetKind kind = TargetKind::Point;
    int x = 0, y = 0;      // a screen point
    int voxel[3] = {0, 0, 0};
    FaceSide side = FaceSide::PlusZ;
    std::string image;     // a palette entry's image name
};

// A key as the host reports it: the host key code and the codes of the
// modifier keys held around it.
struct KeyChord
{
    int hostCode = 0;
    std::vector<int> modifierCodes;
};

enum class ExpectKind { Modified, CompileResult, Command, File };

struct ScriptCommand
{
    CommandKind kind = CommandKind::Frames;
    int line = 0;           // 1-based line in the script
    std::string source;     // the line as written, without its comment

    int count = 0;          // frames; seconds waited; wheel steps
    KeyChord key;
    Target target, to;
    int button = 0;         // host mouse button code
    std::string text;       // title, menu entry, save copy, file opened, export name, expected command or file
    ExpectKind expect = ExpectKind::Modified;
    bool flag = false;      // expect modified yes, expect compile ok
};

struct ScriptError
{
    std::string file;
    int line = 0;
    std::string text;       // the line as written, its start only when it is long
    std::string expected;   // what the reader wanted instead

    // "<file>:<line>: cannot read "<text>": expected <expected>".
    std::string Message() const;
};

struct HostScript
{
    std::vector<ScriptCommand> commands;
    bool ok = true;
    ScriptError error;      // the first line that did not parse, when !ok
};

// Reads a whole script; fileName only names it in the error.
HostScript ParseHostScript(const std::string& text, const std::string& fileName);

// The host key code of a key name ("a", "7", "delete", "f12", "ctrl"); 0 for
// none. Names are matched in any case.
int HostKeyCode(const std::string& name);

// The name of a command kind as scripts spell it.
const char* CommandName(CommandKind kind);

// A script line as messages quote it: its first 80 characters and "..."
// when it is longer (a script may hold a line of megabytes).
std::string QuotableLine(const std::string& line);

}  // namespace gamehost
