// The host script reader: every command with arguments that fit and that do
// not, and the one message a bad line stops the script with.
#include "standin/game/gamehost/hostscript.h"

#include <gtest/gtest.h>

namespace gamehost {
namespace {

// Writes a target as words, using the fields its kind fills and no others. A face's side appears
// as its enum number, so the table's "+x" reads side0 and "-z" reads side5.
std::string DescribeTarget(const Target& target)
{
    switch (target.kind)
    {
    case TargetKind::Point: return "at " + std::to_string(target.x) + " " + std::to_string(target.y);
    case TargetKind::Face:
        return "face " + std::to_string(target.voxel[0]) + " " + std::to_string(target.voxel[1]) + " " +
               std::to_string(target.voxel[2]) + " side" + std::to_string(int(target.side));
    case TargetKind::Palette: return "palette " + target.image;
    case TargetKind::Handle: return "handle";
    }
    // Reached when the kind is none of those listed above; the "?" then fails the comparison in
    // the table instead of passing unnoticed.
    return "?";
}

// One line per command with the fields its kind uses, so that a table can
// say in a few words what a line must become.
std::string Describe(const ScriptCommand& command)
{
    // The text opens with the name the kind maps to, not with the word in the script, which is how
    // "CLICK face ..." can be checked against "click face ...".
    std::string text = CommandName(command.kind);
    switch (command.kind)
    {
    case CommandKind::Frames:
    case CommandKind::Wait: return text + " " + std::to_string(command.count);
    case CommandKind::Key:
    {
        // Modifiers are written in the order the command holds them, so "ctrl+shift+z" must give
        // mod83 before mod79, with the key itself last.
        for (int modifier : command.key.modifierCodes)
            text += " mod" + std::to_string(modifier);
        return text + " code" + std::to_string(command.key.hostCode);
    }
    // The button is printed even when the line names none, which pins the default: 107 without a
    // word, 108 for right, 109 for middle.
    case CommandKind::Click:
    case CommandKind::DoubleClick:
        return text + " " + DescribeTarget(command.target) + " button" + std::to_string(command.button);
    // A drag has two targets but one button, so a trailing "right" counts for the whole movement.
    case CommandKind::Drag:
        return text + " " + DescribeTarget(command.target) + " to " + DescribeTarget(command.to) + " button" +
               std::to_string(command.button);
    case CommandKind::Wheel: return text + " " + DescribeTarget(command.target) + " steps" + std::to_string(command.count);
    // The brackets show where the text starts and ends: spaces left over at either end would be
    // visible, and "save" without a name gives "save []".
    case CommandKind::Title:
    case CommandKind::Menu:
    case CommandKind::Save:
    case CommandKind::Open:
    case CommandKind::Export: return text + " [" + command.text + "]";
    // Kind, flag and text are all printed whichever expectation it is, so the ones a line doesn't
    // use must keep their empty values: "expect file screenshot.jpg" has flag0, "expect modified
    // yes" has [].
    case CommandKind::Expect:
        return text + " kind" + std::to_string(int(command.expect)) + " flag" + std::to_string(command.flag) + " [" +
               command.text + "]";
    // Commands without arguments, such as new or undo, are their name alone. A new kind that
    // carries fields needs its own case above, or the table would not notice a wrong value in
    // them.
    default: return text;
    }
}

// Parses each line as a script of its own and compares what Describe makes of the command. The
// table takes both ends of the ranges (1 and 100000 frames, 1 and 3600 seconds), upper and lower
// case, spare spaces, defaults left out, and paths: open takes a full path and export takes
// folders.
TEST(HostScript, ReadsEveryCommandWithArgumentsThatFit)
{
    const struct
    {
        const char* line;
        const char* read;
    } cases[] = {
        {"frames 1", "frames 1"},
        {"frames 100000", "frames 100000"},
        {"wait 1", "wait 1"},
        {"wait 3600", "wait 3600"},
        {"key a", "key code11"},
        {"key Z", "key code36"},
        {"key 0", "key code1"},
        {"key ctrl+z", "key mod83 code36"},
        {"key ctrl+shift+z", "key mod83 mod79 code36"},
        {"key shift+-", "key mod79 code62"},
        {"key =", "key code63"},
        {"key Delete", "key code73"},
        {"key f1", "key code92"},
        {"key f12", "key code103"},
        {"key ctrl", "key code83"},
        {"click at 10 20", "click at 10 20 button107"},
        {"click at 0 0 right", "click at 0 0 button108"},
        {"CLICK face 1 2 3 -z middle", "click face 1 2 3 side5 button109"},
        {"click palette cw_cube_standard", "click palette cw_cube_standard button107"},
        {"double-click face 4 0 9 +x", "double-click face 4 0 9 side0 button107"},
        {"drag face 1 1 0 +z to face 1 1 2 +y", "drag face 1 1 0 side4 to face 1 1 2 side2 button107"},
        {"drag palette cw_catapult to at 300 200 right", "drag palette cw_catapult to at 300 200 button108"},
        {"drag handle to face 6 3 0 +z", "drag handle to face 6 3 0 side4 button107"},
        {"wheel at 5 6 -3", "wheel at 5 6 steps-3"},
        {"wheel face 2 2 2 -y 100", "wheel face 2 2 2 side3 steps100"},
        {"new", "new"},
        {"title  My first chamber ", "title [My first chamber]"},
        {"save", "save []"},
        {"save first.jqc", "save [first.jqc]"},
        {"open", "open []"},
        {"open chamber.jqc", "open [chamber.jqc]"},
        {"open /home/me/lab/first.jqc", "open [/home/me/lab/first.jqc]"},
        {"export mychamber", "export [mychamber]"},
        {"export maps/a/b/name", "export [maps/a/b/name]"},
        {"compile", "compile"},
        {"screenshot", "screenshot"},
        {"undo", "undo"},
        {"redo", "redo"},
        {"menu Polarity", "menu [Polarity]"},
        {"menu  Select all ", "menu [Select all]"},
        {"expect modified yes", "expect kind0 flag1 []"},
        {"expect modified NO", "expect kind0 flag0 []"},
        {"expect compile ok", "expect kind1 flag1 []"},
        {"expect compile failed", "expect kind1 flag0 []"},
        {"expect command map  cellwright/preview", "expect kind2 flag0 [map  cellwright/preview]"},
        {"expect file screenshot.jpg", "expect kind3 flag0 [screenshot.jpg]"},
    };
    for (const auto& c : cases)
    {
        const HostScript script = ParseHostScript(c.line, "s.txt");
        // ASSERT rather than EXPECT here and for the size below, because commands[0] must not be
        // read from an empty list.
        ASSERT_TRUE(script.ok) << c.line << ": " << script.error.Message();
        ASSERT_EQ(script.commands.size(), 1u) << c.line;
        EXPECT_EQ(Describe(script.commands[0]), c.read) << c.line;
    }
}

// The counterpart of the table above: values just past the ranges (0 and 100001, 0 and 3601), a
// number too large for 64 bits, missing words and words too many. Save refuses folders that open
// accepts, so "save /tmp/x.jqc" must fail though "open /home/me/lab/first.jqc" is read.
TEST(HostScript, RefusesArgumentsThatDoNotFitNamingWhatItWanted)
{
    const struct
    {
        const char* line;
        const char* wanted;  // a piece of what the message says was expected
    } cases[] = {
        {"frames", "frames <count>"},
        {"frames 0", "from 1 to 100000"},
        {"frames 100001", "from 1 to 100000"},
        {"frames -2", "from 1 to 100000"},
        {"frames 3x", "from 1 to 100000"},
        {"frames 2 3", "from 1 to 100000"},
        {"frames 99999999999999999999", "from 1 to 100000"},
        {"wait", "wait <seconds>"},
        {"wait 0", "from 1 to 3600"},
        {"wait 3601", "from 1 to 3600"},
        {"wait 1.5", "from 1 to 3600"},
        {"key", "key name"},
        {"key ctrl+", "key name"},
        {"key hyper+a", "key name"},
        {"key f13", "key name"},
        {"key f0", "key name"},
        {"key a b", "key name"},
        {"click", "click <target>"},
        {"click at 10", "click <target>"},
        {"click at 10 -1", "click <target>"},
        {"click at ten 20", "click <target>"},
        {"click face 1 2 3", "face <x> <y> <z>"},
        {"click face 1 2 3 up", "face <x> <y> <z>"},
        {"click palette", "palette <image>"},
        {"click at 1 2 sideways", "[left|right|middle]"},
        {"click at 1 2 left left", "[left|right|middle]"},
        {"double-click nowhere", "double-click <target>"},
        {"drag at 1 2", "drag <target> to <target>"},
        {"drag at 1 2 at 3 4", "drag <target> to <target>"},
        {"drag at 1 2 to", "drag <target> to <target>"},
        {"wheel at 1 2", "wheel <target> <steps>"},
        {"wheel at 1 2 0", "but 0"},
        {"wheel at 1 2 101", "-100 to 100"},
        {"title", "title <text>"},
        {"menu", "menu <text>"},
        {"menu   ", "menu <text>"},
        {"save a b", "save <file>"},
        {"save ../../x.jqc", "without a folder"},
        {"save sub/x.jqc", "without a folder"},
        {"save sub\\x.jqc", "without a folder"},
        {"save ..", "without a folder"},
        {"save /tmp/x.jqc", "without a folder"},
        {"export", "export <name>"},
        {"export a b", "export <name>"},
        {"export .", "ends in a file name"},
        {"export a/..", "ends in a file name"},
        {"export a/", "ends in a file name"},
        {"open a b", "open <file>"},
        {"open lab/", "open <file>"},
        {"new chamber", "\"new\" alone"},
        {"undo 2", "\"undo\" alone"},
        {"compile now", "\"compile\" alone"},
        {"expect", "expect modified yes|no"},
        {"expect modified maybe", "expect modified yes|no"},
        {"expect modified yes no", "expect modified yes|no"},
        {"expect compile", "expect compile ok|failed"},
        {"expect command", "expect command <text>"},
        {"expect file a b", "expect file <path>"},
        {"expect weather sunny", "expect file <path>"},
    };
    for (const auto& c : cases)
    {
        const HostScript script = ParseHostScript(c.line, "s.txt");
        ASSERT_FALSE(script.ok) << c.line;
        // The search is for a piece of the expected text, so the wording around "from 1 to 100000"
        // may change without touching the table, while the range itself may not.
        EXPECT_NE(script.error.expected.find(c.wanted), std::string::npos)
            << c.line << " gave: " << script.error.Message();
    }
}

// The strings are built with explicit lengths because a std::string made from a bare literal would
// stop at the zero byte. "frames 5" is 8 bytes, the zero 1 and "junk9" 5, hence 14.
TEST(HostScript, ANumberIsTheWholeWordUpToItsLastByte)
{
    // A zero byte ends a C string but not the word the script holds.
    for (const std::string& line : {std::string("frames 5\0junk9", 14), std::string("frames 5\0", 9),
                                   std::string("click at 1\0 2 3", 16)})
    {
        // Reading the count as far as the zero would give a valid "frames 5", so the failure
        // asserted here shows that the bytes after it were looked at.
        const HostScript script = ParseHostScript(line, "s.txt");
        EXPECT_FALSE(script.ok) << script.commands.size() << " commands read";
    }
}

TEST(HostScript, ALongBadLineIsQuotedByItsStartOnly)
{
    // A megabyte of digits is both far out of range and far too long to print.
    const std::string line = "frames " + std::string(1024 * 1024, '7');
    const HostScript script = ParseHostScript(line, "s.txt");
    ASSERT_FALSE(script.ok);
    // The quote holds 80 characters, here "frames " and 73 sevens, and the three dots mark that
    // more followed.
    EXPECT_EQ(script.error.Message(), "s.txt:1: cannot read \"" + line.substr(0, 80) +
                                          "...\": expected \"frames <count>\" with a count from 1 to 100000");
    // Exactly 80 characters is the longest line quoted in full. The row of x is no command, so it
    // still fails and fills error.text.
    const std::string exact(80, 'x');
    EXPECT_EQ(ParseHostScript(exact, "s.txt").error.text, exact) << "a line that fits is quoted whole";
}

TEST(HostScript, UnknownCommandNamesFileLineTextAndTheCommandsThereAre)
{
    const HostScript script = ParseHostScript("frames 2\n\n  jump at 1 2  # hop\nframes 3\n", "edits/my script.txt");
    ASSERT_FALSE(script.ok);
    EXPECT_TRUE(script.commands.empty()) << "a bad script runs nothing";
    // The whole message is compared. The quote loses the line's indentation but keeps its comment,
    // and the list names the commands in a fixed order, so adding a command means changing this
    // text too.
    EXPECT_EQ(script.error.Message(),
              "edits/my script.txt:3: cannot read \"jump at 1 2  # hop\": expected a command (frames, wait, key, "
              "click, double-click, drag, wheel, new, title, save, open, export, compile, screenshot, undo, redo, menu or "
              "expect)");
}

TEST(HostScript, SkipsCommentsAndBlankLinesAndCountsEveryLine)
{
    const std::string text =
        "# an edit\r\n"
        "\r\n"
        "   \t\n"
        "new   # a fresh chamber\r\n"
        "#frames 9\n"
        "title Lab # the rest is a comment\n"
        "\tframes 4";  // no newline at the end
    const HostScript script = ParseHostScript(text, "s.txt");
    ASSERT_TRUE(script.ok) << script.error.Message();
    ASSERT_EQ(script.commands.size(), 3u);
    EXPECT_EQ(script.commands[0].line, 4);
    // The source of a good command is cut before the comment, and neither the spaces nor the
    // carriage return remain.
    EXPECT_EQ(script.commands[0].source, "new");
    EXPECT_EQ(Describe(script.commands[1]), "title [Lab]");
    EXPECT_EQ(script.commands[1].line, 6);
    EXPECT_EQ(Describe(script.commands[2]), "frames 4");
    // The last line has no newline and must still be read, not dropped.
    EXPECT_EQ(script.commands[2].line, 7);

    // A script with nothing to do is valid: ok is true and the list is empty, so callers can't
    // take an empty list for a failure.
    for (const char* empty : {"", "\n\n", "# only a comment", "   "})
    {
        const HostScript nothing = ParseHostScript(empty, "s.txt");
        EXPECT_TRUE(nothing.ok) << empty;
        EXPECT_TRUE(nothing.commands.empty()) << empty;
    }
}

TEST(HostScript, TheFirstBadLineIsTheOneReported)
{
    const HostScript script = ParseHostScript("frames 1\nframes x\nfly\n", "s.txt");
    ASSERT_FALSE(script.ok);
    EXPECT_EQ(script.error.line, 2);
    EXPECT_EQ(script.error.text, "frames x");
}

}  // namespace
}  // namespace gamehost
