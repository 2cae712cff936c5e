/*
 * Turns the text of a script into typed commands, or into a single error for the first line that
 * does not fit. ParseHostScript cuts out a line, drops its comment and splits it into words;
 * FindCommand then picks the kind from the first word and ReadArguments checks the rest against
 * that kind, with LineReader stepping through targets and buttons. The spelling and key tables
 * serve both the parser and the lookups offered to callers, HostKeyCode and CommandName. No state
 * outlives a call: a command is filled in on the way down and kept only once its whole line has
 * been accepted.
 */
#include "standin/game/gamehost/hostscript.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>

#include <algorithm>

namespace gamehost {

namespace {

// ExpectedArguments spells these three limits out as digits in its messages, so a change here has
// to be made there too.
constexpr int kMaxFrames = 100000;
constexpr int kMaxWaitSeconds = 3600;
constexpr int kMaxWheelSteps = 100;
// Screen and voxel coordinates a script may name; a chamber is far smaller.
constexpr int kMaxCoordinate = 65535;
// A bad line is quoted in its message up to this many characters: a script
// may hold a line of megabytes.
constexpr size_t kQuotedLineLimit = 80;

// Host mouse button codes.
constexpr int kLeftButton = 107;
constexpr int kRightButton = 108;
constexpr int kMiddleButton = 109;

// Names in the table are lower case because HostKeyCode lowers the name it looks up before
// comparing.
struct KeyName
{
    const char* name;
    int code;
};

// Host key codes of the named keys; digits and letters are runs of their own.
const KeyName kKeyNames[] = {
    {"[", 53},        {"]", 54},       {";", 55},       {"'", 56},        {"/", 60},
    {"\\", 61},       {"-", 62},       {"=", 63},       {"enter", 64},    {"space", 65},
    {"backspace", 66}, {"tab", 67},    {"escape", 70},  {"insert", 72},   {"delete", 73},
    {"home", 74},     {"end", 75},     {"pageup", 76},  {"pagedown", 77}, {"pause", 78},
    {"shift", 79},    {"alt", 81},     {"ctrl", 83},    {"menu", 87},     {"up", 88},
    {"left", 89},     {"down", 90},    {"right", 91},
};
// The code of F1; the others follow in order, so F12 is 92 + 12 - 1 = 103.
constexpr int kFirstFunctionKeyCode = 92;

// Each of these must also stand in kKeyNames, since ReadChord gets its code from HostKeyCode.
const char* const kModifierNames[] = {"ctrl", "shift", "alt"};

// In the order of FaceSide: ReadTarget casts the index of the matching name straight to that enum.
const char* const kSideNames[] = {"+x", "-x", "+y", "-y", "+z", "-z"};

struct CommandSpelling
{
    CommandKind kind;
    const char* name;
};

// Lower case, as FindCommand lowers the script's word first. A kind without an entry could not be
// written in a script, and CommandName would give "?" for it.
const CommandSpelling kCommandNames[] = {
    {CommandKind::Frames, "frames"},   {CommandKind::Wait, "wait"},
    {CommandKind::Key, "key"},
    {CommandKind::Click, "click"},     {CommandKind::DoubleClick, "double-click"},
    {CommandKind::Drag, "drag"},       {CommandKind::Wheel, "wheel"},
    {CommandKind::New, "new"},         {CommandKind::Title, "title"},
    {CommandKind::Save, "save"},       {CommandKind::Open, "open"},
    {CommandKind::Export, "export"},   {CommandKind::Compile, "compile"},
    {CommandKind::Screenshot, "screenshot"}, {CommandKind::Undo, "undo"},
    {CommandKind::Redo, "redo"},       {CommandKind::Menu, "menu"},
    {CommandKind::Expect, "expect"},
};

std::string Lowered(std::string text)
{
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast.
    for (char& c : text)
        c = char(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The carriage return counts as blank so that a script with Windows line ends reads the same as
// one without.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits at runs of blanks, so "wheel  handle -3" gives "wheel", "handle" and "-3"; text of blanks
// alone gives an empty list.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        // Blanks at the end of the text leave i equal to start, which must not add an empty word.
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string Trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    // Stops at first, so text of blanks alone ends as an empty range rather than running past its
    // start.
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// A whole word of decimal digits with an optional sign, within the bounds.
bool ReadInt(const std::string& word, int low, int high, int* value)
{
    // The empty case has to go first, because back() below needs at least one character.
    if (word.empty() || word.size() > 12)
        return false;
    // strtol reports a number out of range through errno but does not reset it on success, so an
    // older error would be taken for one of this word.
    errno = 0;
    char* end = nullptr;
    const long number = strtol(word.c_str(), &end, 10);
    // The end of the word, not the first zero byte: "5\0junk9" is no number.
    if (errno != 0 || end != word.c_str() + word.size() || !(isdigit(static_cast<unsigned char>(word.back()))))
        return false;
    // Compared while still a long, so the narrowing below cannot change the number. On failure the
    // caller's value is left as it was.
    if (number < low || number > high)
        return false;
    *value = int(number);
    return true;
}

// A name the host copies a file to at the top of the output folder: one
// component, so that it cannot climb out of the folder or into another.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The cast keeps bytes above 127, as in UTF-8 names, from comparing as negative and being
    // refused as control characters.
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ')
            return false;
    return true;
}

// A name handed to the editor that may hold folders but ends in a file name:
// the editor names what it writes after that last part.
bool EndsInFileName(const std::string& name)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // checked. "maps/a" is checked as "a", while "maps/" leaves an empty last part and fails. The
    // second test covers control characters in the folder part.
    return IsPlainFileName(name.substr(name.find_last_of("/\\") + 1)) &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
}

bool ReadButton(const std::string& word, int* button)
{
    const std::string name = Lowered(word);
    if (name == "left")
        *button = kLeftButton;
    else if (name == "right")
        *button = kRightButton;
    else if (name == "middle")
        *button = kMiddleButton;
    else
        return false;
    return true;
}

// Strips modifiers off the front, then looks up what is left as the key: "Ctrl+Shift+Z" gives the
// modifier codes 83 and 79 and the key code 36. The codes keep the script's order, in which
// HostSession::PressChord presses them before releasing them in reverse. A modifier by itself,
// such as "ctrl", is looked up as an ordinary key.
bool ReadChord(const std::string& word, KeyChord* chord)
{
    std::string rest = Lowered(word);
    // "+" and "=" are keys too, so a separator only counts with a modifier before it.
    for (;;)
    {
        bool took = false;
        for (const char* modifier : kModifierNames)
        {
            const std::string prefix = std::string(modifier) + "+";
            // Strictly longer, so that something remains to be the key: "ctrl+" is not stripped,
            // and its lookup then fails.
            if (rest.size() > prefix.size() && rest.compare(0, prefix.size(), prefix) == 0)
            {
                chord->modifierCodes.push_back(HostKeyCode(modifier));
                rest.erase(0, prefix.size());
                took = true;
            }
        }
        // One pass tries ctrl before shift, so "shift+ctrl+z" needs a second pass to strip its
        // ctrl; the loop ends after a pass that stripped nothing.
        if (!took)
            break;
    }
    chord->hostCode = HostKeyCode(rest);
    return chord->hostCode != 0;
}

// A cursor over the words of one line. It holds a reference to the list, which must outlive it.
class LineReader
{
public:
    explicit LineReader(const std::vector<std::string>& words) : m_Words(words) {}

    bool AtEnd() const { return m_Next >= m_Words.size(); }
    // Does not check for the end: callers test AtEnd or Left first.
    const std::string& Take() { return m_Words[m_Next++]; }
    size_t Left() const { return m_Words.size() - m_Next; }

    // A target at the current word; moves past it.
    bool ReadTarget(Target* target)
    {
        // On failure the target may be half filled and the cursor moved on; ParseHostScript throws
        // the command away then.
        if (AtEnd())
            return false;
        const std::string kind = Lowered(Take());
        // Left is asked after the kind was taken, so it counts the target's own words. With too
        // few, control falls through to the final false.
        if (kind == "at" && Left() >= 2)
        {
            target->kind = TargetKind::Point;
            return ReadInt(Take(), 0, kMaxCoordinate, &target->x) && ReadInt(Take(), 0, kMaxCoordinate, &target->y);
        }
        // Three voxel coordinates and the side.
        if (kind == "face" && Left() >= 4)
        {
            target->kind = TargetKind::Face;
            for (int& axis : target->voxel)
                if (!ReadInt(Take(), 0, kMaxCoordinate, &axis))
                    return false;
            const std::string side = Lowered(Take());
            for (int i = 0; i < 6; ++i)
                if (side == kSideNames[i])
                {
                    target->side = FaceSide(i);
                    return true;
                }
            return false;
        }
        if (kind == "handle")
        {
            target->kind = TargetKind::Handle;
            return true;
        }
        if (kind == "palette" && Left() >= 1)
        {
            target->kind = TargetKind::Palette;
            // Kept in the case it was written in, unlike the keywords.
            target->image = Take();
            return true;
        }
        return false;
    }

    // Also closes the line: the button, left when none is given, must be the last word, so "click
    // handle right now" fails on "now".
    bool ReadOptionalButton(int* button)
    {
        *button = kLeftButton;
        if (AtEnd())
            return true;
        return ReadButton(Take(), button) && AtEnd();
    }

private:
    const std::vector<std::string>& m_Words;
    size_t m_Next = 0;
};

constexpr const char* kTargetWords =
    "a target (\"at <x> <y>\", \"face <x> <y> <z> <+x|-x|+y|-y|+z|-z>\", \"palette <image>\" or \"handle\")";

// Leaves the kind untouched for an unknown word, so the result has to be checked before the kind
// is used.
bool FindCommand(const std::string& word, CommandKind* kind)
{
    const std::string name = Lowered(word);
    for (const CommandSpelling& spelling : kCommandNames)
        if (name == spelling.name)
        {
            *kind = spelling.kind;
            return true;
        }
    return false;
}

// What the rest of a command's line must hold, for the error message.
std::string ExpectedArguments(CommandKind kind)
{
    const std::string target = kTargetWords;
    switch (kind)
    {
    case CommandKind::Frames: return "\"frames <count>\" with a count from 1 to 100000";
    case CommandKind::Wait: return "\"wait <seconds>\" with a whole number of seconds from 1 to 3600";
    case CommandKind::Key: return "\"key <key>\" with a key name and optional ctrl+, shift+ or alt+ before it";
    case CommandKind::Click: return "\"click <target> [left|right|middle]\" with " + target;
    case CommandKind::DoubleClick: return "\"double-click <target> [left|right|middle]\" with " + target;
    case CommandKind::Drag: return "\"drag <target> to <target> [left|right|middle]\" with " + target;
    case CommandKind::Wheel: return "\"wheel <target> <steps>\" with steps from -100 to 100 but 0, and " + target;
    case CommandKind::Title: return "\"title <text>\"";
    case CommandKind::Menu: return "\"menu <text>\" with the text of an entry of the open menu";
    case CommandKind::Save: return "\"save\" or \"save <file>\" with a file name without a folder";
    case CommandKind::Export: return "\"export <name>\" with a name that ends in a file name";
    case CommandKind::Open: return "\"open\" or \"open <file>\"";
    case CommandKind::Expect:
        return "\"expect modified yes|no\", \"expect compile ok|failed\", \"expect command <text>\" or "
               "\"expect file <path>\"";
    // The commands without arguments: new, compile, screenshot, undo and redo.
    default: return std::string("\"") + CommandName(kind) + "\" alone";
    }
}

bool ReadExpectation(const std::vector<std::string>& words, const std::string& rest, ScriptCommand* command)
{
    // Each form has at least three words, which makes the two lookups below valid.
    if (words.size() < 3)
        return false;
    const std::string what = Lowered(words[1]);
    const std::string value = Lowered(words[2]);
    if (what == "modified" && words.size() == 3 && (value == "yes" || value == "no"))
    {
        command->expect = ExpectKind::Modified;
        command->flag = value == "yes";
        return true;
    }
    if (what == "compile" && words.size() == 3 && (value == "ok" || value == "failed"))
    {
        command->expect = ExpectKind::CompileResult;
        command->flag = value == "ok";
        return true;
    }
    // The text after the second word, as written.
    const std::string text = Trimmed(Trimmed(rest).substr(words[1].size()));
    // The text keeps its case and inner blanks: for "expect command map  Test", rest is trimmed to
    // "command map  Test", loses the 7 characters of "command" and is trimmed again to "map
    // Test". HostSession::Expect compares it exactly with the pieces the editor sent.
    if (what == "command")
    {
        command->expect = ExpectKind::Command;
        command->text = text;
        return true;
    }
    // Exactly three words, so a path with a blank in it is refused.
    if (what == "file" && words.size() == 3)
    {
        command->expect = ExpectKind::File;
        command->text = text;
        return true;
    }
    return false;
}

// Reads the arguments after the command word; false when they do not fit.
bool ReadArguments(const std::vector<std::string>& words, const std::string& rest, ScriptCommand* command)
{
    LineReader reader(words);
    // Steps over the command word; the caller has made sure there is one.
    reader.Take();
    switch (command->kind)
    {
    case CommandKind::Frames: return words.size() == 2 && ReadInt(words[1], 1, kMaxFrames, &command->count);
    case CommandKind::Wait: return words.size() == 2 && ReadInt(words[1], 1, kMaxWaitSeconds, &command->count);
    case CommandKind::Key: return words.size() == 2 && ReadChord(words[1], &command->key);
    case CommandKind::Click:
    case CommandKind::DoubleClick:
        return reader.ReadTarget(&command->target) && reader.ReadOptionalButton(&command->button);
    case CommandKind::Drag:
        // The order of these calls is the grammar: each moves the cursor on, and && stops at the
        // first that fails.
        return reader.ReadTarget(&command->target) && !reader.AtEnd() && Lowered(reader.Take()) == "to" &&
               reader.ReadTarget(&command->to) && reader.ReadOptionalButton(&command->button);
    case CommandKind::Wheel:
        // The steps must be the last word. Zero lies within the range ReadInt accepts, so it is
        // refused separately.
        return reader.ReadTarget(&command->target) && reader.Left() == 1 &&
               ReadInt(reader.Take(), -kMaxWheelSteps, kMaxWheelSteps, &command->count) && command->count != 0;
    case CommandKind::Title:
    case CommandKind::Menu:
        // Taken from the raw rest of the line, not from the words, so that blanks inside a title
        // or menu entry survive.
        command->text = Trimmed(rest);
        return !command->text.empty();
    case CommandKind::Save:
        // A bare "save" leaves the text empty, which HostSession::Save takes as no copy wanted.
        if (words.size() == 2)
            command->text = words[1];
        return words.size() == 1 || (words.size() == 2 && IsPlainFileName(command->text));
    case CommandKind::Export:
        command->text = words.size() == 2 ? words[1] : "";
        return words.size() == 2 && EndsInFileName(command->text);
    case CommandKind::Open:
        // A bare "open" leaves the text empty, and HostSession::Open then falls back on the last
        // path saved or opened.
        if (words.size() == 2)
            command->text = words[1];
        return words.size() == 1 || (words.size() == 2 && EndsInFileName(command->text));
    case CommandKind::Expect: return ReadExpectation(words, rest, command);
    default: return words.size() == 1;
    }
}

}  // namespace

std::string QuotableLine(const std::string& line)
{
    if (line.size() <= kQuotedLineLimit)
        return line;
    // Cut by bytes, so a line of 90 becomes 80 and three dots, 83 in all.
    return line.substr(0, kQuotedLineLimit) + "...";
}

std::string ScriptError::Message() const
{
    return file + ":" + std::to_string(line) + ": cannot read \"" + text + "\": expected " + expected;
}

// Digits, letters and function keys are computed, the rest looked up: "0" is 1, "7" is 8, "a" is
// 11 and "z" is 36. The codes start at 1, which leaves 0 free to mean no such key.
int HostKeyCode(const std::string& name)
{
    const std::string key = Lowered(name);
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return 1 + (key[0] - '0');
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z')
        return 11 + (key[0] - 'a');
    int number = 0;
    // ReadInt accepts a sign, so the character after the f is tested as well to refuse "f+5". A
    // lone "f" has already returned as a letter.
    if (key.size() >= 2 && key[0] == 'f' && ReadInt(key.substr(1), 1, 12, &number) && isdigit(static_cast<unsigned char>(key[1])))
        return kFirstFunctionKeyCode + number - 1;
    for (const KeyName& entry : kKeyNames)
        if (key == entry.name)
            return entry.code;
    return 0;
}

const char* CommandName(CommandKind kind)
{
    for (const CommandSpelling& spelling : kCommandNames)
        if (spelling.kind == kind)
            return spelling.name;
    return "?";
}

// Stops at the first line that does not fit. Empty text, or text of blanks and comments, is a good
// script without commands.
HostScript ParseHostScript(const std::string& text, const std::string& fileName)
{
    HostScript script;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // The last line may lack its newline; start then lands past the end of the text and the
        // loop finishes.
        if (end == std::string::npos)
            end = text.size();
        // Counted before blank lines are skipped, so that numbers in messages match the file.
        ++lineNumber;
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        // Without a '#' find gives npos and substr keeps the whole line. The mark counts anywhere,
        // so a title or file name cannot contain one.
        const std::string body = Trimmed(line.substr(0, line.find('#')));
        const std::vector<std::string> words = Words(body);
        if (words.empty())
            continue;

        ScriptCommand command;
        command.line = lineNumber;
        command.source = body;
        const bool known = FindCommand(words[0], &command.kind);
        // The body is trimmed, so its first word starts at 0 and this is exactly what follows it.
        const std::string rest = body.substr(words[0].size());
        // An unknown word leaves the kind at its default, Frames, so the arguments must not be
        // read for it.
        if (!known || !ReadArguments(words, rest, &command))
        {
            script.ok = false;
            // Drops the good commands before the bad line, so a failed script holds nothing to
            // run.
            script.commands.clear();
            script.error = {fileName, lineNumber, QuotableLine(Trimmed(line)),
                            known ? ExpectedArguments(command.kind)
                                  : "a command (frames, wait, key, click, double-click, drag, wheel, new, title, save, "
                                    "open, export, compile, screenshot, undo, redo, menu or expect)"};
            return script;
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

}  // namespace gamehost
