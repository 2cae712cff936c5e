// The headless game host as a user runs it: it refuses bad input with one
// clear message before anything runs, and its default session leaves a
// chamber file, a map source and a screenshot that show the edits made.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/instancemapreader.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/tests/gamefolder.h"
#include "foundation/utltext.h"
#include "host/processes.h"
#include "image/imageloader.h"
#include "keel/memalloc.h"
#include "standin/game/gamehost/hostscript.h"
#include "standin/game/gamehost/locate.h"
#include "standin/game/headlessgame.h"
#include "standin/game/process_standin.h"
#include "tests/support/editorworld.h"
#include "tests/support/shippedchambers.h"

namespace fs = std::filesystem;

namespace {

struct HostRun
{
    int exitCode = -1;
    std::string output;  // standard output and standard error, as they came
};

// Runs the host once for each argument line, all at once, through the
// headless game's process utilities, which start a 32-bit program through the
// emulator where the machine needs one. Every session is a whole editor run:
// side by side they take the time of the longest.
std::vector<HostRun> RunHosts(const std::vector<std::string>& argumentLines)
{
    standin::Processes processes;
    std::vector<IHostProcess*> started;
    std::vector<HostRun> runs(argumentLines.size());
    for (const std::string& arguments : argumentLines)
    {
        const std::string commandLine = std::string(CW_GAMEHOST_PATH) + " " + arguments;
        started.push_back(
            processes.StartProcess(commandLine.c_str(), HOST_PROCESS_PIPE_OUTPUT | HOST_PROCESS_NO_INPUT, ""));
        if (!started.back())
            ADD_FAILURE() << "cannot start " << commandLine;
    }
    // Every pipe is drained while any runs, so that none blocks on a full one.
    const auto drain = [&](size_t i) {
        CUtlText text;
        for (IHostPipe* pipe : {started[i]->GetStdoutPipe(), started[i]->GetStderrPipe()})
            while (pipe && pipe->Read(&text, 1 << 20) > 0)
                runs[i].output += text.Text();
    };
    for (bool running = true; running;)
    {
        running = false;
        for (size_t i = 0; i < started.size(); ++i)
            if (started[i] && !started[i]->IsComplete())
            {
                running = true;
                drain(i);
            }
        if (running)
            usleep(10000);
    }
    for (size_t i = 0; i < started.size(); ++i)
        if (started[i])
        {
            drain(i);
            runs[i].exitCode = started[i]->GetExitCode();
            started[i]->Release();
        }
    return runs;
}

HostRun RunHost(const std::string& arguments) { return RunHosts({arguments})[0]; }

class GameHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cw_gamehost_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Scratch = pattern;
    }
    void TearDown() override
    {
        std::error_code failure;
        fs::remove_all(m_Scratch, failure);
    }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = m_Scratch + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string Arguments(const std::string& plugin, const std::string& content, const std::string& out,
                          const std::string& script) const
    {
        return "--plugin " + plugin + " --content " + content + " --out " + out + " --script " + script;
    }

    // Plays the script with the shipped content into the folder Out() names.
    HostRun PlayScript(const std::string& name, const std::string& text) const
    {
        return RunHost(Arguments(CW_PLUGIN_PATH, std::string(CW_SOURCE_ROOT) + "/content", Out(), Write(name, text)));
    }
    std::string Out() const { return m_Scratch + "/out"; }

    std::string m_Scratch;
};

TEST_F(GameHostTest, RefusesBadInputWithAClearMessageBeforeAnythingRuns)
{
    const std::string content = std::string(CW_SOURCE_ROOT) + "/content";
    const std::string good = Write("good.txt", "frames 1\n");
    const std::string out = m_Scratch + "/out";
    const std::string blocker = Write("blocker", "a file where a folder would go");
    const std::string bare = m_Scratch + "/bare";
    fs::create_directories(bare);

    const struct
    {
        const char* what;
        std::string arguments;
        std::string message;
    } cases[] = {
        {"a script line that does not parse",
         Arguments(CW_PLUGIN_PATH, content, out, Write("bad.txt", "frames 2\n# fine\nclick face 1 2\n")),
         m_Scratch + "/bad.txt:3: cannot read \"click face 1 2\": expected \"click <target>"},
        {"a script that is not there", Arguments(CW_PLUGIN_PATH, content, out, m_Scratch + "/none.txt"),
         "the script " + m_Scratch + "/none.txt cannot be read"},
        {"a script that is a folder", Arguments(CW_PLUGIN_PATH, content, out, bare),
         "the script " + bare + " is not a regular file"},
        {"a missing plug-in", Arguments(m_Scratch + "/none.so", content, out, good),
         "the plug-in " + m_Scratch + "/none.so does not exist"},
        {"a missing content file", Arguments(CW_PLUGIN_PATH, bare, out, good),
         "the content file " + bare + "/editoritems.txt does not exist"},
        {"an output folder that cannot be made", Arguments(CW_PLUGIN_PATH, content, blocker + "/out", good),
         "the output folder " + blocker + "/out cannot be made"},
        {"a read-only folder below the output folder that names nothing",
         Arguments(CW_PLUGIN_PATH, content, out, good) +
             " --read-only quindle2/puzzles/player --read-only quindle2/nothing",
         "the read-only folder " + out + "/quindle2/nothing does not exist"},
        {"a whole read-only folder that names nothing",
         Arguments(CW_PLUGIN_PATH, content, out, good) + " --read-only " + bare + "/nothing",
         "the read-only folder " + bare + "/nothing does not exist"},
        {"a read-only folder that is a file", Arguments(CW_PLUGIN_PATH, content, out, good) + " --read-only " + blocker,
         "the read-only folder " + blocker + " is not a folder"},
        {"an unknown option", "--plugin " + std::string(CW_PLUGIN_PATH) + " --colour blue", "unknown option --colour"},
        {"an end that is neither clean nor a crash", Arguments(CW_PLUGIN_PATH, content, out, good) + " --end abrupt",
         "--end takes clean or crash, not abrupt"},
    };
    for (const auto& c : cases)
    {
        const HostRun run = RunHost(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
        EXPECT_EQ(run.output.find("step "), std::string::npos) << c.what << ": nothing ran";
        EXPECT_FALSE(fs::exists(out)) << c.what << ": nothing was made";
    }
}

std::string ReadText(const std::string& path);

// A step that cannot do what it says fails with the reason, ending the
// session with status 1 after the steps before it. The sessions run side by
// side, each in a folder of its own.
TEST_F(GameHostTest, AStepThatDoesNotDoWhatItSaysFailsWithItsReason)
{
    const std::string content = std::string(CW_SOURCE_ROOT) + "/content";
    const std::string floating = std::string(CW_SOURCE_ROOT) + "/tests/fixtures/chambers/floating_button.jqc";
    const std::string whole = ReadText(floating);
    const std::string notes = Write("notes.jqc", "milk, eggs\n");
    const std::string cutInHeader = Write("header.jqc", whole.substr(0, whole.find("\"ChamberSize\"")));
    const struct
    {
        const char* what;
        std::string script;
        std::string message;
    } cases[] = {
        {"a file that is no chamber, which the editor's reason says", "new\nopen " + notes + "\n",
         "step 2/2 (line 2): open " + notes +
             " ... failed: the editor could not read puzzles/player/notes.jqc: File could not be read\n"},
        {"a chamber file cut short in its header, which the editor's line says", "new\nopen " + cutInHeader + "\n",
         "step 2/2 (line 2): open " + cutInHeader +
             " ... failed: the editor could not read puzzles/player/header.jqc: [QUINDLE2 CELLWRIGHT] Chamber file "
             "\"puzzles/player/header.jqc\" was cut short in its header and is not opened: none of its chamber was "
             "read\n"},
        {"a wire clicked to the bare floor",
         "new\ndrag palette cw_button_pedestal to face 2 3 0 +z\nclick face 2 3 0 +z\nkey k\nclick face 4 1 0 +z\n",
         "step 5/5 (line 5): click face 4 1 0 +z ... failed: the click at "},
        {"a chamber file that is not there", "new\nopen missing.jqc\n",
         "step 2/2 (line 2): open missing.jqc ... failed: there is no chamber file "},
        {"a palette entry that is not there", "new\nclick palette cw_nothing\n",
         "step 2/2 (line 2): click palette cw_nothing ... failed: the palette drawer shows no entry cw_nothing"},
        {"the palette behind a context menu",
         "new\ndrag palette cw_button_pedestal to face 2 3 0 +z\nclick face 2 3 0 +z right\n"
         "click palette cw_panel_flip\n",
         "step 4/4 (line 4): click palette cw_panel_flip ... failed: a menu is open, and the palette drawer does not "
         "open while one is"},
        {"the palette of a hidden editor", "new\nkey tab\nframes 30\ndrag palette cw_panel_flip to face 2 3 0 +z\n",
         "step 4/4 (line 4): drag palette cw_panel_flip to face 2 3 0 +z ... failed: the editor is hidden"},
        {"a menu step with no menu open", "new\nmenu Polarity\n",
         "step 2/2 (line 2): menu Polarity ... failed: no menu is open (a right click opens one, and so does a wire "
         "clicked to a tractor beam)\n"},
        {"a greyed-out entry, asked for right after the right click that opens its menu",
         "new\nclick face 6 5 0 -y right\nmenu Delete item\n",
         "step 3/3 (line 3): menu Delete item ... failed: the entry \"Delete item\" is greyed out: the editor does not "
         "offer it here\n"},
        {"a text no entry of an item's menu reads, which lists the entries and not the keys beside them",
         "new\ndrag palette cw_button_pedestal to face 2 3 0 +z\nclick face 2 3 0 +z right\nmenu Nothing\n",
         "step 4/4 (line 4): menu Nothing ... failed: the open menu has no entry \"Nothing\"; it shows \"Connect to\", "
         "\"Connection visibility\", \"Delete item\", \"Quindleable\", \"Extrude\", \"Carve\"\n"},
        {"a wire from a button that an entry chosen right after the right click deleted",
         "new\ndrag palette cw_button_pedestal to face 2 3 0 +z\nclick face 2 3 0 +z right\nmenu Delete item\n"
         "click face 2 3 0 +z\nkey k\nclick face 6 5 0 -y\n",
         "step 7/7 (line 7): click face 6 5 0 -y ... failed: the click at "},
        {"a wire kind the tractor beam's menu does not offer",
         "new\ndrag palette cw_button_pedestal to face 2 3 0 +z\ndrag palette cw_tbeam to face 4 3 0 +z\n"
         "click face 2 3 0 +z\nkey k\nclick face 4 3 0 +z\nmenu Reverse\n",
         "step 7/7 (line 7): menu Reverse ... failed: the open menu has no entry \"Reverse\"; it shows \"Activate\", "
         "\"Polarity\"\n"},
        {"an export of a chamber with an item in an invalid state", "new\nopen " + floating + "\nexport floating\n",
         "step 3/3 (line 3): export floating ... failed: the editor wrote no map source in sdk_content/maps/: Cannot "
         "export.  One or more items are in an invalid state. (INVALID ITEM: pedestal ( 4 , 4 , 2 ))\n"},
    };
    std::vector<std::string> arguments;
    for (size_t i = 0; i < std::size(cases); ++i)
        arguments.push_back(Arguments(CW_PLUGIN_PATH, content, m_Scratch + "/out" + std::to_string(i),
                                      Write("s" + std::to_string(i) + ".txt", cases[i].script)));
    const std::vector<HostRun> runs = RunHosts(arguments);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(runs[i].exitCode, 1) << cases[i].what << ": " << runs[i].output;
        EXPECT_NE(runs[i].output.find(cases[i].message), std::string::npos) << cases[i].what << ": " << runs[i].output;
    }
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// How a chamber file starts a placed item of the type at the voxel.
std::string PlacedItemText(const std::string& type, const std::string& voxel)
{
    return "\"" + type + "\"\n\t\t\t\"Deletable\"\t\t\"1\"\n\t\t\t\"VoxelPos\"\t\t\"" + voxel + "\"";
}

// A chamber file cut short opens with what was read of it: the open step
// quotes the editor's line, the work is unsaved, and its save writes a new
// file, leaving the cut one as it was. Cut where its connections begin, it
// keeps its doors, each linked to its twin again.
TEST_F(GameHostTest, AChamberFileCutShortOpensWithWhatWasReadAndTheStepQuotesTheEditor)
{
    const std::string whole = ReadText(std::string(CW_SOURCE_ROOT) + "/tests/fixtures/chambers/floating_button.jqc");
    const size_t connections = whole.find("\t\"Connections\"");
    ASSERT_NE(connections, std::string::npos);
    const std::string cut = whole.substr(0, connections);
    const HostRun run =
        PlayScript("cut.txt", "new\nopen " + Write("cut.jqc", cut) + "\nexpect modified yes\nsave\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_TRUE(Contains(run.output, "open: the file was cut short: [QUINDLE2 CELLWRIGHT] Chamber file "
                                     "\"puzzles/player/cut.jqc\" was cut short: opened with its 6 items and no "
                                     "wires: the rest of its wires were not read; its first save makes a new file\n"))
        << run.output;
    const std::string players = Out() + "/quindle2/puzzles/player/";
    EXPECT_EQ(ReadText(players + "cut.jqc"), cut);
    int saved = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(players))
    {
        const std::string name = entry.path().filename().string();
        if (name == "cut.jqc" || entry.path().extension() != ".jqc")
            continue;
        const std::string text = ReadText(entry.path().string());
        if (!Contains(text, "\"Title\"\t\t\"Floating\""))
            continue;
        ++saved;
        for (const char* door : {"ITEM_ENTRY_DOOR", "ITEM_COOP_ENTRY_DOOR", "ITEM_EXIT_DOOR", "ITEM_COOP_EXIT_DOOR"})
            EXPECT_EQ(Count(text, std::string("\"") + door + "\""), 1u) << door;
        EXPECT_EQ(Count(text, "CONNECTION_BARRIER_ANCHOR_TO_EXTENT"), 2u) << "each door linked to its twin";
    }
    EXPECT_EQ(saved, 1) << "the work read is saved to a file of its own";
}

// A script's file is copied among the player's chambers only while they
// hold none of its name: a second open of the name opens the player's
// chamber as it was saved since, and the file named stays as it was.
TEST_F(GameHostTest, ASecondOpenOfANameOpensThePlayersSavedChamber)
{
    const std::string whole = ReadText(std::string(CW_SOURCE_ROOT) + "/tests/fixtures/chambers/floating_button.jqc");
    const std::string named = Write("keep.jqc", whole);
    const HostRun run = PlayScript("keep.txt", "new\nopen " + named + "\ntitle Kept\nsave\nopen " + named +
                                                   "\nexpect modified no\nsave second.jqc\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string players = ReadText(Out() + "/quindle2/puzzles/player/keep.jqc");
    EXPECT_TRUE(Contains(players, "\"Title\"\t\t\"Kept\"")) << "the player's save, kept";
    EXPECT_TRUE(Contains(ReadText(Out() + "/second.jqc"), "\"Title\"\t\t\"Kept\"")) << "the player's chamber opened";
    EXPECT_TRUE(ReadText(named) == whole) << "the file named, as it was";
    EXPECT_TRUE(Contains(run.output, "open: the player's chambers hold a keep.jqc of their own, which is opened as it "
                                     "is; " +
                                         named + " is not copied over it\n"))
        << run.output;
}

// The palette opens however the pointer left it: while the drawer is still
// closing and after a double click on the background. A chamber file a
// script names is opened from a copy, and an export says which file the
// editor wrote for a name with folders.
TEST_F(GameHostTest, PaletteOpenAndExportDoWhatTheScriptAsks)
{
    const HostRun run = PlayScript("commands.txt",
                                   "new\n"
                                   "title Commands\n"
                                   "click at 1 270\n"      // the pointer on the handle slides the drawer out,
                                   "frames 20\n"
                                   "click at 500 100\n"    // and leaving it, the drawer slides back in
                                   "drag palette cw_button_pedestal to face 2 3 0 +z\n"
                                   "double-click at 850 400\n"
                                   "drag palette cw_panel_flip to face 5 2 0 +z\n"
                                   "save first.jqc\n"
                                   "export maps/nested/named\n"
                                   "new\n"
                                   "open first.jqc\n"
                                   "expect modified no\n"
                                   "title Reopened\n"
                                   "save second.jqc\n");
    const std::string out = Out();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_TRUE(Contains(run.output, "export: the editor wrote sdk_content/maps/named.kmx, copied to named.kmx\n"))
        << run.output;
    EXPECT_EQ(ReadText(out + "/named.kmx"), ReadText(out + "/sdk_content/maps/named.kmx"));

    const std::string first = ReadText(out + "/first.jqc"), second = ReadText(out + "/second.jqc");
    for (const std::string& item :
         {PlacedItemText("ITEM_BUTTON_PEDESTAL", "2 3 0"), PlacedItemText("ITEM_PANEL_FLIP", "5 2 0")})
    {
        EXPECT_TRUE(Contains(first, item)) << item;
        EXPECT_TRUE(Contains(second, item)) << "opened with the chamber: " << item;
    }
    EXPECT_TRUE(Contains(second, "\"Title\"\t\t\"Reopened\""));
    EXPECT_TRUE(Contains(first, "\"Title\"\t\t\"Commands\"")) << "the file named was opened from a copy";
    EXPECT_EQ(ReadText(out + "/quindle2/puzzles/player/first.jqc"), second) << "the copy opened is the one saved";
}

// Six wires, each made by clicks (select the sender or the receiver, K,
// click the other), between floor buttons, a pedestal button, floor panels
// and the exit door; the host fails any click that makes no wire.
TEST_F(GameHostTest, WiresSixPairsOfItemsByClicks)
{
    const HostRun run = PlayScript("wires.txt",
                                   "new\n"
                                   "title Six wires\n"
                                   "drag palette cw_button_weighted to face 3 5 0 +z\n"
                                   "drag palette cw_panel_flip to face 3 1 0 +z\n"
                                   "drag palette cw_button_cube to face 1 3 0 +z\n"
                                   "drag palette cw_piston_platform to face 3 3 0 +z\n"
                                   "drag palette cw_button_sphere to face 5 1 0 +z\n"
                                   "drag palette cw_panel_angled to face 7 1 0 +z\n"
                                   "drag palette cw_button_pedestal to face 5 3 0 +z\n"
                                   "drag palette cw_panel_stairs to face 7 4 0 +z\n"
                                   "click face 3 5 0 +z\nkey k\nclick face 3 1 0 +z\n"
                                   "click face 3 3 0 +z\nkey k\nclick face 1 3 0 +z\n"
                                   "click face 5 1 0 +z\nkey k\nclick face 7 1 0 +z\n"
                                   "click face 5 3 0 +z\nkey k\nclick face 6 5 0 -y\n"
                                   "click face 5 3 0 +z\nkey k\nclick face 7 4 0 +z\n"
                                   "click face 3 5 0 +z\nkey k\nclick face 7 1 0 +z\n"
                                   "save wired.jqc\n");
    const std::string out = Out();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Items by their place in the file: the doors and the observation room
    // come first, then the placed ones in order (the piston platform's two
    // extents after it).
    const std::string text = ReadText(out + "/wired.jqc");
    const struct
    {
        int sender, receiver;
    } wires[] = {{5, 6}, {7, 8}, {11, 12}, {13, 2}, {13, 14}, {5, 12}};
    for (const auto& wire : wires)
        EXPECT_TRUE(Contains(text, "\"Sender\"\t\t\"" + std::to_string(wire.sender) + "\"\n\t\t\t\"Receiver\"\t\t\"" +
                                       std::to_string(wire.receiver) +
                                       "\"\n\t\t\t\"Type\"\t\t\"CONNECTION_STANDARD\""))
            << wire.sender << " to " << wire.receiver;
}

// One pedestal button wired by clicks to three flip panels round it: each
// wire leaves the button at a connection point of its own, so none is
// refused, and all three are in the chamber saved, reopened and saved again.
TEST_F(GameHostTest, WiresOneButtonToThreeReceiversByClicks)
{
    const HostRun run = PlayScript("three.txt",
                                   "new\n"
                                   "title Three wires\n"
                                   "drag palette cw_button_pedestal to face 3 3 0 +z\n"
                                   "drag palette cw_panel_flip to face 3 1 0 +z\n"
                                   "drag palette cw_panel_flip to face 1 3 0 +z\n"
                                   "drag palette cw_panel_flip to face 5 3 0 +z\n"
                                   "click face 3 3 0 +z\nkey k\nclick face 3 1 0 +z\n"
                                   "click face 3 3 0 +z\nkey k\nclick face 1 3 0 +z\n"
                                   "click face 3 3 0 +z\nkey k\nclick face 5 3 0 +z\n"
                                   "save three.jqc\n"
                                   "open\n"
                                   "frames 60\n"
                                   "save reopened.jqc\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The doors and the observation room come first: the button is item 5,
    // the panels 6 to 8.
    for (const char* file : {"three.jqc", "reopened.jqc"})
    {
        const std::string text = ReadText(Out() + "/" + file);
        for (int receiver = 6; receiver <= 8; ++receiver)
            EXPECT_TRUE(Contains(text, "\"Sender\"\t\t\"5\"\n\t\t\t\"Receiver\"\t\t\"" + std::to_string(receiver) +
                                           "\"\n\t\t\t\"Type\"\t\t\"CONNECTION_STANDARD\""))
                << file << ": the button to " << receiver;
    }
}

// The README's script of two wires to a tractor beam plays to its end: each
// click on the beam leaves the wire waiting in the editor's menu of kinds,
// and the menu step after it makes the wire of the kind it names.
TEST_F(GameHostTest, TheReadmesTractorBeamExamplePlaysToItsEnd)
{
    const std::string readme = ReadText(std::string(CW_SOURCE_ROOT) + "/README.md");
    const size_t start = readme.find("# Two wires to a tractor beam");
    ASSERT_NE(start, std::string::npos) << "the README holds the example";
    const std::string script = readme.substr(start, readme.find("```", start) - start);
    const HostRun run = PlayScript("tractor-beam.txt", script);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, "wire: the editor asks in a menu which kind of wire to make (Activate, Polarity)"),
              2u)
        << run.output;

    // The doors and the observation room come first: the beam is item 5,
    // the pedestal button 6 and the floor button 7.
    const std::string text = ReadText(Out() + "/tractor-beam.jqc");
    for (const auto& [sender, type] : {std::pair<int, std::string>(6, "CONNECTION_STANDARD"),
                                       std::pair<int, std::string>(7, "CONNECTION_TBEAM_POLARITY")})
        EXPECT_TRUE(Contains(text, "\"Sender\"\t\t\"" + std::to_string(sender) +
                                       "\"\n\t\t\t\"Receiver\"\t\t\"5\"\n\t\t\t\"Type\"\t\t\"" + type + "\""))
            << type << ": " << text;
}

// A wire the editor refuses fails its step, and the session's log holds the
// one line in which the editor says why.
TEST_F(GameHostTest, ARefusedWireFailsItsStepAndTheEditorSaysWhyOnce)
{
    const HostRun run = PlayScript("twice.txt",
                                   "new\n"
                                   "drag palette cw_button_pedestal to face 2 3 0 +z\n"
                                   "drag palette cw_panel_flip to face 4 3 0 +z\n"
                                   "click face 2 3 0 +z\nkey k\nclick face 4 3 0 +z\n"
                                   "click face 2 3 0 +z\nkey k\nclick face 4 3 0 +z\n");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string why =
        "Cannot wire Pedestal Button at (2, 3, 0) to Flip Panel at (4, 3, 0): they are already wired\n";
    EXPECT_TRUE(Contains(run.output, "step 9/9 (line 9): click face 4 3 0 +z ... failed: the click at ")) << run.output;
    EXPECT_TRUE(Contains(run.output, " made no wire: " + why)) << "the step quotes the editor: " << run.output;

    const std::string log = ReadText(Out() + "/session.log");
    const std::string line = "[QUINDLE2 CELLWRIGHT]  " + why;
    EXPECT_EQ(Count(log, line), 1u) << log;
    EXPECT_EQ(Count(log, "[QUINDLE2 CELLWRIGHT]  Cannot wire"), 1u) << "one line: " << log;
}

// A cube from the palette waits in the dropper the editor hangs above it,
// and is picked there by its subtype's second model: dragged by it, the cube
// and its dropper move to the voxel it is dropped on.
TEST_F(GameHostTest, ACubeInItsDropperIsPickedWhereItStands)
{
    const HostRun run = PlayScript("cube.txt",
                                   "new\n"
                                   "title Cube\n"
                                   "drag palette cw_cube_standard to face 3 3 0 +z\n"
                                   "drag face 3 3 0 +z to face 5 2 0 +z\n"
                                   "save cube.jqc\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string text = ReadText(Out() + "/cube.jqc");
    EXPECT_TRUE(Contains(text, PlacedItemText("ITEM_CUBE", "5 2 0"))) << text;
    EXPECT_TRUE(Contains(text, "\"ITEM_PROPERTY_DROPPER_ENABLED\"\t\t\"1\"")) << text;
    EXPECT_TRUE(Contains(text, PlacedItemText("ITEM_DROPPER_CUBE", "5 2 3"))) << "the dropper above it: " << text;
}

// Each placed item of a chamber file as its type and voxel, in file order.
std::vector<std::string> ItemsOf(const std::string& chamber)
{
    std::vector<std::string> items;
    std::istringstream lines(chamber);
    std::string type;
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        if (key == "\"Type\"")
            type = value;
        else if (key == "\"VoxelPos\"")
            items.push_back(type + " at " + line.substr(line.find(value)));
    }
    return items;
}

// A paint splat from the palette on the floor gets its dropper on the
// ceiling above. A block cleared around either of them leaves no half of
// the pair alone: cleared around the splat both go; cleared around the
// dropper, the dropper is only switched off and stays linked. An export
// then keeps every item, and the saved chamber opens as it was saved.
TEST_F(GameHostTest, AClearedBlockSplitsNoPaintPairAndTheChamberOpensAsSaved)
{
    const std::string content = std::string(CW_SOURCE_ROOT) + "/content";
    const struct
    {
        const char* what;
        const char* block;  // a drag over faces that selects the block
        std::vector<std::string> kept;
    } cases[] = {
        {"the block around the splat", "drag face 3 1 0 +z to face 7 2 1 -x\n", {}},
        {"the block around the dropper", "drag face 3 5 3 -y to face 7 1 3 -x\n",
         {"\"ITEM_PAINT_SPLAT\" at \"3 2 0\"", "\"ITEM_DROPPER_PAINT\" at \"3 2 3\""}},
    };
    std::vector<std::string> arguments;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string script = std::string("new\ntitle Pair\n"
                                               "drag palette cw_paint_splat to face 3 2 0 +z\n"
                                               "save placed.jqc\n") +
                                   cases[i].block +
                                   "key -\n"
                                   "export pair\n"
                                   "save cleared.jqc\n"
                                   "open\n"
                                   "save reopened.jqc\n";
        arguments.push_back(Arguments(CW_PLUGIN_PATH, content, m_Scratch + "/out" + std::to_string(i),
                                      Write("s" + std::to_string(i) + ".txt", script)));
    }
    const std::vector<HostRun> runs = RunHosts(arguments);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        const std::string out = m_Scratch + "/out" + std::to_string(i);
        ASSERT_EQ(runs[i].exitCode, 0) << runs[i].output;
        const std::vector<std::string> placed = ItemsOf(ReadText(out + "/placed.jqc"));
        const std::vector<std::string> cleared = ItemsOf(ReadText(out + "/cleared.jqc"));
        EXPECT_EQ(ItemsOf(ReadText(out + "/reopened.jqc")), cleared);
        EXPECT_FALSE(Contains(ReadText(out + "/session.log"), "is not fully formed")) << runs[i].output;
        // The doors and the observation room stay; of the pair, what the
        // case keeps.
        std::vector<std::string> expected;
        for (const std::string& item : placed)
            if (!Contains(item, "PAINT"))
                expected.push_back(item);
        expected.insert(expected.end(), cases[i].kept.begin(), cases[i].kept.end());
        EXPECT_EQ(cleared, expected);
    }
    EXPECT_TRUE(Contains(ReadText(m_Scratch + "/out1/cleared.jqc"), "\"ITEM_PROPERTY_DROPPER_ENABLED\"\t\t\"0\""));
}

// The files the summary line lists, in the order it lists them.
std::vector<std::string> SummaryFiles(const std::string& output, const std::string& out)
{
    const std::string marker = "files in " + out + ":";
    const size_t at = output.find(marker);
    if (at == std::string::npos)
        return {};
    std::istringstream line(output.substr(at + marker.size(), output.find('\n', at) - at - marker.size()));
    std::vector<std::string> files;
    for (std::string file; line >> file;)
        files.push_back(file);
    return files;
}

// The autosave files, chamber or thumbnail, below the folder, by their paths
// relative to it.
std::vector<std::string> AutosaveFilesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name == "autosave.jqc" || name == "autosave.jpg")
            found.push_back(entry.path().lexically_relative(folder).string());
    }
    return found;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += " " + part;
    return text;
}

// The log says the session autosaved into the puzzles folder itself, as the
// first frame does, and into the player's chamber folder.
void ExpectAutosavesInBothFolders(const std::string& log, const std::string& puzzles)
{
    for (const char* folder : {"\\", "\\player\\"})
        EXPECT_TRUE(Contains(log, "Saved puzzle: " + puzzles + folder + "autosave.jqc\n"))
            << "an autosave in " << folder << ": " << log;
}

// A session that ends as a player ends it takes its autosaves along, from
// the folder of the first frames as from the chamber's: the next start in
// the same folder restores nothing. A crash leaves the empty chamber of the
// first frames and the player's work: the restart restores the work only,
// once; after it ends as a player ends it, the next start restores nothing.
TEST_F(GameHostTest, OnlyAnAutosaveACrashLeftIsRestoredAtTheNextStart)
{
    const std::string puzzles = Out() + "/quindle2/puzzles";
    const std::string work = "new\n"
                             "title Lab\n"
                             "drag palette cw_button_pedestal to face 2 3 0 +z\n";
    const HostRun first = PlayScript("first.txt", work + "save lab.jqc\nwait 61\n");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::string firstLog = ReadText(Out() + "/session.log");
    ExpectAutosavesInBothFolders(firstLog, puzzles);
    EXPECT_EQ(Joined(AutosaveFilesBelow(puzzles)), "") << "left by a session that ended as a player ends it";

    const HostRun second = PlayScript("second.txt", "expect modified no\n");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const std::string secondLog = ReadText(Out() + "/session.log");
    EXPECT_FALSE(Contains(secondLog, "Autosave found and loaded.")) << secondLog;
    EXPECT_FALSE(Contains(secondLog, "has unsaved changes")) << secondLog;

    // Other work than the first session saved: started in the same second,
    // the same work would have the saved file's name and its content, and
    // leave nothing to restore.
    const std::string crashedWork = "new\n"
                                    "title Lost Lab\n"
                                    "drag palette cw_button_pedestal to face 2 3 0 +z\n";
    const std::string crashArguments = Arguments(CW_PLUGIN_PATH, std::string(CW_SOURCE_ROOT) + "/content", Out(),
                                                 Write("crashing.txt", crashedWork + "wait 61\n")) +
                                       " --end crash";
    const HostRun crashing = RunHost(crashArguments);
    ASSERT_EQ(crashing.exitCode, 0) << crashing.output;
    ExpectAutosavesInBothFolders(ReadText(Out() + "/session.log"), puzzles);
    ASSERT_NE(Joined(AutosaveFilesBelow(puzzles)), "") << "a crash leaves its autosaves";

    const HostRun restarted = PlayScript("restarted.txt", "expect modified yes\nsave restored.jqc\n");
    ASSERT_EQ(restarted.exitCode, 0) << restarted.output;
    const std::string restartedLog = ReadText(Out() + "/session.log");
    EXPECT_EQ(Count(restartedLog, "(Quindle2 Trialsmith) (Autosave found and loaded.)"), 1u) << restartedLog;
    EXPECT_FALSE(Contains(restartedLog, "An older autosave")) << "the empty chamber is no work: " << restartedLog;
    const std::string restored = ReadText(Out() + "/restored.jqc");
    EXPECT_TRUE(Contains(restored, "\"Title\"\t\t\"Lost Lab\"")) << restored.substr(0, 400);
    EXPECT_TRUE(Contains(restored, PlacedItemText("ITEM_BUTTON_PEDESTAL", "2 3 0"))) << restored;
    EXPECT_EQ(Joined(AutosaveFilesBelow(puzzles)), "") << "taken in, saved, and the session ended";

    const HostRun after = PlayScript("after.txt", "expect modified no\n");
    ASSERT_EQ(after.exitCode, 0) << after.output;
    EXPECT_FALSE(Contains(ReadText(Out() + "/session.log"), "Autosave found and loaded."));
}

// A crash after a save, or after a save and an autosave with nothing changed
// since, leaves no work: the next start restores nothing, and no autosave,
// chamber or thumbnail, is left. The cases run side by side.
TEST_F(GameHostTest, ACrashAfterASaveLeavesNothingToRestore)
{
    const std::string content = std::string(CW_SOURCE_ROOT) + "/content";
    const std::string work = "new\n"
                             "title Lab\n"
                             "drag palette cw_button_pedestal to face 2 3 0 +z\n";
    const struct
    {
        const char* what;
        std::string script;
    } cases[] = {
        {"saved after the autosaves", work + "wait 61\nsave\n"},
        {"autosaved after the save", work + "save\nwait 61\n"},
    };
    std::vector<std::string> crashing, restarted;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string out = m_Scratch + "/out" + std::to_string(i);
        crashing.push_back(Arguments(CW_PLUGIN_PATH, content, out, Write("c" + std::to_string(i) + ".txt",
                                                                          cases[i].script)) +
                           " --end crash");
        restarted.push_back(Arguments(CW_PLUGIN_PATH, content, out, Write("restarted.txt", "expect modified no\n")));
    }
    const std::vector<HostRun> crashes = RunHosts(crashing);
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_EQ(crashes[i].exitCode, 0) << cases[i].what << ": " << crashes[i].output;
    const std::vector<HostRun> restarts = RunHosts(restarted);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        const std::string out = m_Scratch + "/out" + std::to_string(i);
        EXPECT_EQ(restarts[i].exitCode, 0) << restarts[i].output;
        const std::string log = ReadText(out + "/session.log");
        EXPECT_FALSE(Contains(log, "Autosave found and loaded.")) << log;
        EXPECT_EQ(Joined(AutosaveFilesBelow(out + "/quindle2/puzzles")), "");
    }
}

// A player who may not write the chamber folder: the save step fails with
// the editor's own message, the autosaves that fail say so once, and the
// summary names only files.
TEST_F(GameHostTest, ASessionThatCannotWriteThePlayersFolderFailsItsSave)
{
    const HostRun run = RunHost(Arguments(CW_PLUGIN_PATH, std::string(CW_SOURCE_ROOT) + "/content", Out(),
                                          Write("locked.txt", "new\ntitle Locked\nwait 61\nwait 61\nwait 61\nsave\n")) +
                                " --read-only quindle2/puzzles/player");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "step 5/6 (line 5): wait 61 ... ok\nstep 6/6 (line 6): save ... failed: "
                                     "the editor did not save the chamber: Unable to save file.\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "summary: 5 of 6 steps done")) << run.output;
    const std::string log = ReadText(Out() + "/session.log");
    const std::string warning = "[QUINDLE2 CELLWRIGHT] (Quindle2 Trialsmith) ( Unable to save file.";
    const size_t waited = log.find("step 5/6 (line 5): wait 61 ... ok");
    ASSERT_NE(waited, std::string::npos) << log;
    EXPECT_EQ(Count(log.substr(0, waited), warning), 1u) << "three failed autosaves, said once: " << log;
    EXPECT_EQ(Count(log, warning), 2u) << "and the save: " << log;
    const std::vector<std::string> files = SummaryFiles(run.output, Out());
    ASSERT_FALSE(files.empty()) << run.output;
    for (const std::string& file : files)
        EXPECT_TRUE(fs::is_regular_file(Out() + "/" + file)) << file << " in the summary is no file";
    EXPECT_TRUE(fs::is_empty(Out() + "/quindle2/puzzles/player"));
}

// A chamber opened where the player may not write keeps its file as it was:
// the save step fails, though the file the editor names is there.
TEST_F(GameHostTest, ASaveOverAChamberThePlayerMayNotWriteFailsAndLeavesTheFile)
{
    const std::string chamber = std::string(CW_SOURCE_ROOT) + "/tests/fixtures/chambers/v13.jqc";
    const HostRun run = RunHost(Arguments(CW_PLUGIN_PATH, std::string(CW_SOURCE_ROOT) + "/content", Out(),
                                          Write("retitle.txt", "new\nopen " + chamber + "\ntitle B\nsave\n")) +
                                " --read-only quindle2/puzzles/player");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "step 4/4 (line 4): save ... failed: the editor did not save the chamber: Unable "
                                     "to save file.\n"))
        << run.output;
    EXPECT_EQ(ReadText(Out() + "/quindle2/puzzles/player/v13.jqc"), ReadText(chamber));
}

// A chamber file named like the autosave, opened as the host opens files:
// placed over the player's autosave and named with '/'. The editor takes it
// for the autosave it now is, so the session's work lands in a chamber file
// of its own, whether saved or left to a crash and restored, and the file
// the script named stays as it was.
TEST_F(GameHostTest, AChamberOpenedUnderTheAutosavesNameKeepsTheSessionsEdit)
{
    const std::string content = std::string(CW_SOURCE_ROOT) + "/content";
    const std::string chamber = ReadText(std::string(CW_SOURCE_ROOT) + "/tests/fixtures/chambers/v13.jqc");
    const std::string opened = "new\nframes 5\nopen kept/autosave.jqc\ntitle Edited\nframes 5\n";
    const struct
    {
        const char* what;
        std::string script;
        bool crash;
    } cases[] = {
        {"saved", opened + "save\n", false},
        {"autosaved, then a crash", opened + "wait 61\n", true},
    };
    std::vector<std::string> sessions, restarts;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string out = m_Scratch + "/out" + std::to_string(i);
        Write("out" + std::to_string(i) + "/kept/autosave.jqc", chamber);
        const std::string script = Write("s" + std::to_string(i) + ".txt", cases[i].script);
        sessions.push_back(Arguments(CW_PLUGIN_PATH, content, out, script) + (cases[i].crash ? " --end crash" : ""));
        restarts.push_back(Arguments(CW_PLUGIN_PATH, content, out,
                                     Write("r" + std::to_string(i) + ".txt",
                                           cases[i].crash ? "expect modified yes\nsave\n" : "expect modified no\n")));
    }
    const std::vector<HostRun> runs = RunHosts(sessions);
    const std::vector<HostRun> restarted = RunHosts(restarts);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        const std::string out = m_Scratch + "/out" + std::to_string(i);
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].output;
        EXPECT_EQ(restarted[i].exitCode, 0) << restarted[i].output;
        EXPECT_EQ(ReadText(out + "/kept/autosave.jqc"), chamber);
        std::vector<std::string> edited;
        for (const fs::directory_entry& entry : fs::directory_iterator(out + "/quindle2/puzzles/player"))
            if (entry.path().extension() == ".jqc" &&
                Contains(ReadText(entry.path().string()), "\"Title\"\t\t\"Edited\""))
                edited.push_back(entry.path().filename().string());
        EXPECT_EQ(edited.size(), 1u) << Joined(edited) << "\n" << ReadText(out + "/session.log");
        EXPECT_EQ(Joined(AutosaveFilesBelow(out + "/quindle2/puzzles")), "");
    }
}

// Two autosaves a run left, neither readable: the session keeps both, byte
// for byte, under names that say so, goes on autosaving, and at its end
// takes only its own autosaves along.
TEST_F(GameHostTest, ASessionStartedWithTwoUnreadableAutosavesKeepsBoth)
{
    const std::string puzzles = Out() + "/quindle2/puzzles/";
    const char olderBytes[] = "\x01\x02 older autosave \xff";
    const std::string older(olderBytes, sizeof(olderBytes) - 1), newer("newer autosave {");
    Write("out/quindle2/puzzles/autosave.jqc", older);
    Write("out/quindle2/puzzles/player/autosave.jqc", newer);
    const fs::path olderPath = puzzles + "autosave.jqc";
    fs::last_write_time(olderPath, fs::last_write_time(olderPath) - std::chrono::minutes(2));

    const HostRun run = PlayScript("kept.txt", "new\ntitle Kept\nwait 61\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadText(puzzles + "autosave.jqc.unreadable"), older);
    EXPECT_EQ(ReadText(puzzles + "player/autosave.jqc.unreadable"), newer);
    const std::string log = ReadText(Out() + "/session.log");
    EXPECT_EQ(Count(log, "Autosave found but it could not be read; it was not loaded and is kept as "), 2u) << log;
    EXPECT_EQ(Count(log, "LoadFromBuffer: missing {"), 2u) << "one line for each file: " << log;
    ExpectAutosavesInBothFolders(log, puzzles.substr(0, puzzles.size() - 1));
    const std::vector<std::string> files = SummaryFiles(run.output, Out());
    for (const char* file :
         {"quindle2/puzzles/autosave.jqc.unreadable", "quindle2/puzzles/player/autosave.jqc.unreadable"})
        EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file << " in " << run.output;
    EXPECT_EQ(Joined(AutosaveFilesBelow(puzzles)), "");
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The lines of a chamber file but the one of the second it was last changed.
std::vector<std::string> LinesWithoutModifiedStamp(const std::string& path)
{
    std::vector<std::string> lines = Lines(ReadText(path));
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return Contains(line, "\"Timestamp_Modified\""); }),
                lines.end());
    return lines;
}

// The number of the first line where two texts differ; 0 when they agree.
size_t FirstDifferingLine(const std::string& a, const std::string& b)
{
    const std::vector<std::string> linesA = Lines(a), linesB = Lines(b);
    for (size_t i = 0; i < std::max(linesA.size(), linesB.size()); ++i)
        if (i >= linesA.size() || i >= linesB.size() || linesA[i] != linesB[i])
            return i + 1;
    return 0;
}

// Right after an open the editor's ticks have not yet routed the wires; an
// export and a save made then write what they write sixty frames later: the
// pedestal button's timer at the exit door with its sound, and the overlays
// of the wire and of the door's signs. A compile right after an open writes
// the same timer and overlays into the map it compiles.
TEST_F(GameHostTest, AnExportAndASaveRightAfterAnOpenEqualThoseSixtyFramesLater)
{
    const HostRun run = PlayScript("reopened.txt",
                                   "new\n"
                                   "title Timed wire\n"
                                   "drag palette cw_button_pedestal to face 2 3 0 +z\n"
                                   "click face 2 3 0 +z\nkey k\nclick face 6 5 0 -y\n"
                                   "save chamber.jqc\n"
                                   "open\n"
                                   "save alone.jqc\n"
                                   "open\n"
                                   "export first\n"
                                   "save first.jqc\n"
                                   "frames 60\n"
                                   "export later\n"
                                   "save later.jqc\n"
                                   "open\n"
                                   "compile\n"
                                   "expect compile ok\n");
    const std::string out = Out();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string firstMap = ReadText(out + "/first.kmx"), laterMap = ReadText(out + "/later.kmx");
    EXPECT_TRUE(Contains(laterMap, "\"replace02\" \"$timer_sound 1\"")) << "the wire ends in a timer";
    EXPECT_TRUE(Contains(laterMap, "\"targetname\" \"exitdoor_arrow\""));
    EXPECT_EQ(FirstDifferingLine(firstMap, laterMap), 0u) << "the map sources differ at that line";

    EXPECT_TRUE(Contains(ReadText(out + "/first.jqc"), "\"ITEM_PROPERTY_TIMER_SOUND\"\t\t\"1\""));
    EXPECT_EQ(LinesWithoutModifiedStamp(out + "/first.jqc"), LinesWithoutModifiedStamp(out + "/later.jqc"));
    // A save with no export before it in that frame: the button's timer
    // sound comes from its wire all the same.
    EXPECT_EQ(LinesWithoutModifiedStamp(out + "/alone.jqc"), LinesWithoutModifiedStamp(out + "/later.jqc"));

    const std::string compiledMap = ReadText(out + "/sdk_content/maps/preview.kmx");
    EXPECT_TRUE(Contains(compiledMap, "\"replace02\" \"$timer_sound 1\""));
    EXPECT_EQ(Count(compiledMap, "\"classname\" \"info_overlay\""), Count(laterMap, "\"classname\" \"info_overlay\""));
}

// ---- The default session ----------------------------------------------------------------

// The items the default script places, where they stand at its end: the
// flip panel was dragged one voxel along +y.
struct PlacedItem
{
    const char* type;
    int voxel[3];
};
const PlacedItem kPlacedItems[] = {
    {"ITEM_BUTTON_PEDESTAL", {2, 3, 0}},
    {"ITEM_PANEL_FLIP", {5, 3, 0}},
    {"ITEM_BUTTON_FLOOR", {6, 1, 0}},
};

std::string VoxelText(const int voxel[3])
{
    return std::to_string(voxel[0]) + " " + std::to_string(voxel[1]) + " " + std::to_string(voxel[2]);
}

// The chamber the default script builds, without its items, shot as the
// default script shoots it: saved and reopened, which puts the view back
// where an opened chamber's view starts.
const char kEmptyChamberScript[] =
    "new\n"
    "title Sample Chamber\n"
    "click face 3 2 0 +z\n"
    "key =\n"
    "click face 7 2 1 -x\n"
    "key -\n"
    "save\n"
    "open\n"
    "screenshot\n";

// The default script and content, played once for all the checks below as
// make run plays them, beside the empty chamber its screenshot is compared
// with.
class DefaultSession : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/cw_session_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_Scratch = pattern;
        s_Out = s_Scratch + "/session";
        s_EmptyOut = s_Scratch + "/empty";
        const std::string emptyScript = s_Scratch + "/empty-chamber.txt";
        std::ofstream(emptyScript, std::ios::binary) << kEmptyChamberScript;
        const std::string plugin = "--plugin " + std::string(CW_PLUGIN_PATH);
        const std::string content = " --content " + std::string(CW_SOURCE_ROOT) + "/content";
        std::vector<HostRun> runs = RunHosts(
            {plugin + content + " --out " + s_Out, plugin + content + " --out " + s_EmptyOut + " --script " + emptyScript});
        s_Run = new HostRun(runs[0]);
        s_EmptyRun = new HostRun(runs[1]);
    }
    static void TearDownTestSuite()
    {
        delete s_Run;
        s_Run = nullptr;
        delete s_EmptyRun;
        s_EmptyRun = nullptr;
        std::error_code failure;
        fs::remove_all(s_Scratch, failure);
    }

    static std::string Out(const std::string& name) { return s_Out + "/" + name; }
    static std::string EmptyOut(const std::string& name) { return s_EmptyOut + "/" + name; }
    static const HostRun& Run() { return *s_Run; }
    static const HostRun& EmptyRun() { return *s_EmptyRun; }

    static std::string s_Scratch, s_Out, s_EmptyOut;
    static HostRun* s_Run;
    static HostRun* s_EmptyRun;
};

std::string DefaultSession::s_Scratch, DefaultSession::s_Out, DefaultSession::s_EmptyOut;
HostRun* DefaultSession::s_Run = nullptr;
HostRun* DefaultSession::s_EmptyRun = nullptr;

TEST_F(DefaultSession, PlaysEveryStepOfTheScriptWithAProgressLineEachAndASummary)
{
    ASSERT_EQ(Run().exitCode, 0) << Run().output;
    // Every block the plug-in freed was its own: the runtime's allocator
    // complains of any other (where the sanitizers do not stand in for it).
    EXPECT_FALSE(Contains(Run().output, "which this allocator does not hold")) << Run().output;
    const std::string script = std::string(CW_SOURCE_ROOT) + "/content/scripts/edit-chamber.txt";
    const gamehost::HostScript parsed = gamehost::ParseHostScript(ReadText(script), script);
    ASSERT_TRUE(parsed.ok) << parsed.error.Message();
    ASSERT_FALSE(parsed.commands.empty());

    // The log holds the progress lines in order, the plug-in's lines between them.
    const std::vector<std::string> log = Lines(ReadText(Out("session.log")));
    auto next = log.begin();
    const size_t count = parsed.commands.size();
    for (size_t i = 0; i < count; ++i)
    {
        const gamehost::ScriptCommand& command = parsed.commands[i];
        const std::string line = "step " + std::to_string(i + 1) + "/" + std::to_string(count) + " (line " +
                                 std::to_string(command.line) + "): " + command.source + " ... ok";
        next = std::find(next, log.end(), line);
        ASSERT_NE(next, log.end()) << "no progress line \"" << line << "\" in order in the log";
        EXPECT_TRUE(Contains(Run().output, line + "\n")) << "printed as well: " << line;
    }
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("[QUINDLE2 CELLWRIGHT]", 0) == 0;
    })) << "the plug-in's console lines";

    const std::string summary = "summary: " + std::to_string(count) + " of " + std::to_string(count) + " steps done";
    EXPECT_TRUE(Contains(Run().output, summary)) << Run().output;
    EXPECT_TRUE(Contains(Run().output, "files in " + s_Out + ":")) << Run().output;
    for (const char* file : {"chamber.jqc", "reopened.jqc", "sample.kmx", "screenshot.jpg", "session.log"})
    {
        EXPECT_TRUE(Contains(Run().output, std::string(" ") + file)) << file << " in the summary";
        EXPECT_TRUE(fs::is_regular_file(Out(file))) << file;
    }
    EXPECT_TRUE(Contains(Run().output, "map command: changelevel cellwright/preview")) << Run().output;

    // Every file the editor left among the chambers is named too: the saved
    // chamber and its thumbnail, and only files. The session's autosaves
    // went with its end.
    const std::vector<std::string> files = SummaryFiles(Run().output, s_Out);
    for (const std::string& file : files)
        EXPECT_TRUE(fs::is_regular_file(Out(file))) << file;
    size_t chambers = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Out("quindle2/puzzles")))
        if (entry.is_regular_file())
        {
            ++chambers;
            const std::string file = entry.path().lexically_relative(s_Out).string();
            EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file << " in the summary";
        }
    EXPECT_GE(chambers, 2u) << "a chamber and its thumbnail";
    EXPECT_EQ(Joined(AutosaveFilesBelow(Out("quindle2/puzzles"))), "");
}

// The README's sample of a good run is this session's: each step, summary
// and map command line it shows is printed as it stands there.
TEST_F(DefaultSession, TheReadmesSampleOfAGoodRunIsWhatTheSessionPrints)
{
    const std::string readme = ReadText(std::string(CW_SOURCE_ROOT) + "/README.md");
    const size_t heading = readme.find("A good `make run` prints");
    ASSERT_NE(heading, std::string::npos) << "the README holds the sample";
    const size_t start = readme.find("```\n", heading);
    ASSERT_NE(start, std::string::npos);
    const size_t end = readme.find("```", start + 4);
    ASSERT_NE(end, std::string::npos);
    size_t shown = 0;
    for (const std::string& line : Lines(readme.substr(start + 4, end - start - 4)))
    {
        if (line.rfind("step ", 0) != 0 && line.rfind("summary: ", 0) != 0 && line.rfind("map command: ", 0) != 0)
            continue;
        ++shown;
        EXPECT_TRUE(Contains(Run().output, line + "\n")) << line << "\n" << Run().output;
    }
    EXPECT_GE(shown, 3u) << "the sample shows steps, the summary and the map command";
}

// Saved, reopened and saved again, the chamber is the same but for the
// second it was last changed.
TEST_F(DefaultSession, TheReopenedChamberSavesAsItWasSavedButForItsModificationStamp)
{
    ASSERT_EQ(Run().exitCode, 0) << Run().output;
    const std::vector<std::string> first = LinesWithoutModifiedStamp(Out("chamber.jqc"));
    ASSERT_GT(first.size(), 10u);
    EXPECT_EQ(LinesWithoutModifiedStamp(Out("reopened.jqc")), first);

    // The edits are in it: the niche widened the chamber by one voxel, the
    // items came from the palette onto the floor, and the wire that undo
    // took back and redo laid again runs from the button to the exit door.
    const std::string text = ReadText(Out("chamber.jqc"));
    EXPECT_TRUE(Contains(text, "\"Title\"\t\t\"Sample Chamber\"")) << text.substr(0, 400);
    EXPECT_TRUE(Contains(text, "\"ChamberSize\"\t\t\"9 6 4\"")) << text.substr(0, 400);
    for (const PlacedItem& item : kPlacedItems)
        EXPECT_TRUE(Contains(text, "\"Type\"\t\t" + PlacedItemText(item.type, VoxelText(item.voxel)))) << item.type;
    const size_t pedestal = text.find("\"ITEM_BUTTON_PEDESTAL\"");
    ASSERT_NE(pedestal, std::string::npos);
    const std::string pedestalItem = text.substr(pedestal, text.find('}', pedestal) - pedestal);
    EXPECT_TRUE(Contains(pedestalItem, "\"Facing\"")) << pedestalItem;
    EXPECT_FALSE(Contains(pedestalItem, "\"Facing\"\t\t\"0 0 0\"")) << "turned by its handle: " << pedestalItem;
    for (const char* sender : {"5", "7"})
        EXPECT_TRUE(Contains(text, "\"Sender\"\t\t\"" + std::string(sender) +
                                       "\"\n\t\t\t\"Receiver\"\t\t\"2\"\n\t\t\t\"Type\"\t\t\"CONNECTION_STANDARD\""))
            << "the pedestal button, sixth item, and the floor button, eighth, wired to the exit door, third: " << sender;
}

// The chamber file from its size on: its voxels, items and wires, without
// the header, which holds the file's identity, times and title.
std::string ChamberBody(const std::string& text)
{
    const size_t size = text.find("\t\"ChamberSize\"");
    return size == std::string::npos ? std::string() : text.substr(size);
}

// The chamber the benchmarks and the allocation tests build in place of
// playing the default script, saved by the editor in this process with the
// shipped item file once the editor's ticks have searched its wires' routes
// and counted its budget, as they do before the session saves.
std::string SaveShippedDefaultChamber()
{
    editorworld::Clear();
    std::string text;
    if (shippedchambers::ReadShippedItemDefinitions())
    {
        shippedchambers::BuildDefaultSessionChamber();
        EXPECT_TRUE(shippedchambers::RouteWires());
        CountBudgetTotals(g_VoxelTestChamber);
        GameFolder folder;
        folder.Files().AddSearchPath(folder.Root(), "MOD");
        const std::string path = folder.Root() + "/built.jqc";
        if (g_VoxelTestChamber.WriteFile(CUtlText(path.c_str())))
            text = ReadText(path);
    }
    g_EditorItemFactory.Clear();
    g_EditorItemFactory.ClearItemDefinitions();
    editorworld::Clear();
    return text;
}

// Where the two texts first differ, by line, or "" when they do not.
std::string FirstDifference(const std::string& built, const std::string& saved)
{
    const std::vector<std::string> builtLines = Lines(built), savedLines = Lines(saved);
    const auto lineOrEnd = [](const std::vector<std::string>& lines, size_t i) {
        return i < lines.size() ? lines[i] : std::string("(the end)");
    };
    for (size_t i = 0; i < std::max(builtLines.size(), savedLines.size()); ++i)
        if (lineOrEnd(builtLines, i) != lineOrEnd(savedLines, i))
            return "line " + std::to_string(i + 1) + ": built " + lineOrEnd(builtLines, i) + ", saved " +
                   lineOrEnd(savedLines, i);
    return "";
}

// What the default script leaves is what the shipped chamber stands for: the
// chamber built without it saves the same voxels, items and wires, so that
// an edit of the script is an edit of that chamber too.
TEST_F(DefaultSession, TheShippedDefaultChamberIsTheOneTheScriptSaves)
{
    ASSERT_EQ(Run().exitCode, 0) << Run().output;
    const std::string played = ChamberBody(ReadText(Out("chamber.jqc")));
    ASSERT_TRUE(Contains(played, "\"Items\"")) << ReadText(Out("chamber.jqc"));
    EXPECT_EQ(FirstDifference(ChamberBody(SaveShippedDefaultChamber()), played), "")
        << "counted from the chamber size; the items of the script's save: " << played.substr(played.find("\"Items\""));
}

// The map source reads back as the tree text the map compilers and the
// instance reader take, with the world, its brushes and the items' entities.
TEST_F(DefaultSession, TheMapSourceParsesBackWithTheInstanceMapReader)
{
    ASSERT_EQ(Run().exitCode, 0) << Run().output;
    ASSERT_TRUE(fs::is_regular_file(Out("sdk_content/maps/sample.kmx")));
    EXPECT_EQ(ReadText(Out("sample.kmx")), ReadText(Out("sdk_content/maps/sample.kmx")));

    standin::HeadlessGame game;
    game.Files().AddSearchPath(Out("quindle2"), "GAME");
    game.Bind();
    const CInstanceMapTree tree("sample.kmx");
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_GE(CountKMXKeys(tree.Root(), "world", true), 1) << "the map's own and its instances'";
    EXPECT_GT(CountKMXKeys(tree.Root(), "solid", true), 6);
    EXPECT_GT(CountKMXBrushSides(tree.Root()), 36);
    EXPECT_GT(CountKMXKeys(tree.Root(), "entity", true), 3) << "the doors, the observation room and the lights";
}

// How many overlays of the map source carry the material.
size_t CountOverlaysOf(const std::string& mapSource, const std::string& material)
{
    return Count(mapSource, "\t\"material\" \"" + material + "\"\n");
}

// Both wires to the exit door find their routes: the map source lays each
// as an antline, which starts with a turn piece, and no wire ends in the
// signs a wire without a route shows at both of its ends.
TEST_F(DefaultSession, BothWiresRunAsAntlinesInTheMapSource)
{
    ASSERT_EQ(Run().exitCode, 0) << Run().output;
    const std::string text = ReadText(Out("sample.kmx"));
    EXPECT_GE(CountOverlaysOf(text, "signage/indicator_lights/indicator_lights_corner_floor"), 2u);
    EXPECT_GE(CountOverlaysOf(text, "signage/indicator_lights/indicator_lights_floor"), 2u);
    for (const char* shape : {"signage/shape0", "signage/signage_shape_"})
        EXPECT_FALSE(Contains(text, "\t\"material\" \"" + std::string(shape))) << shape;
}

// The picture the host's view had at the screenshot, as the log gives it.
struct LoggedCamera
{
    standin::RecordedDraw view{};
    int width = 0, height = 0;
};

bool ReadCamera(const std::string& log, LoggedCamera* camera)
{
    const std::string marker = "screenshot camera: view ";
    const size_t at = log.rfind(marker);
    if (at == std::string::npos)
        return false;
    std::istringstream line(log.substr(at + marker.size(), log.find('\n', at) - at - marker.size()));
    std::string word;
    for (float& value : camera->view.view)
        line >> value;
    line >> word;
    for (float& value : camera->view.projection)
        line >> value;
    line >> word >> camera->width >> camera->height;
    return !line.fail() && word == "screen";
}

struct Picture
{
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    const unsigned char* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Picture LoadJpeg(const std::string& path)
{
    Picture picture;
    int result = 0;
    unsigned char* pixels = LoadJpegFileRGBA(path.c_str(), picture.width, picture.height, result);
    if (!pixels)
        return picture;
    picture.rgba.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 4);
    g_pMemAlloc->Free(pixels);
    return picture;
}

// Within what JPEG coding at quality 100 moves a flat area's colour.
bool NearColour(const unsigned char* pixel, const int rgb[3], int tolerance = 4)
{
    for (int i = 0; i < 3; ++i)
        if (abs(int(pixel[i]) - rgb[i]) > tolerance)
            return false;
    return true;
}

// Where the centre of an open voxel's face lands in the screenshot: the
// writer scales the screen until it covers the picture, then cuts its middle.
bool FaceInPicture(const LoggedCamera& camera, const Picture& picture, const int voxel[3], gamehost::FaceSide side,
                   int* x, int* y, std::string* reason)
{
    gamehost::ScreenPoint point;
    if (!gamehost::LocateFace({camera.view}, camera.width, camera.height, voxel, side, &point, reason))
        return false;
    const double scale = std::max(double(picture.width) / camera.width, double(picture.height) / camera.height);
    *x = int(floor((point.x + 0.5) * scale - (camera.width * scale - picture.width) * 0.5));
    *y = int(floor((point.y + 0.5) * scale - (camera.height * scale - picture.height) * 0.5));
    return *x >= 1 && *y >= 1 && *x + 1 < picture.width && *y + 1 < picture.height;
}

TEST_F(DefaultSession, TheScreenshotShowsTheEditedChamberWhereItsFacesProject)
{
    ASSERT_EQ(Run().exitCode, 0) << Run().output;
    const Picture picture = LoadJpeg(Out("screenshot.jpg"));
    ASSERT_EQ(picture.width, 555);
    ASSERT_EQ(picture.height, 312);

    std::set<uint32_t> colours;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const unsigned char* p = picture.At(x, y);
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 1u) << "not blank";

    // The step raised out of the floor: its top is the floor of the open
    // voxel above it, one voxel up in a room four high, unshaded by any
    // corner and drawn in a floor's colour (its tone flag set or clear)
    // darkened to 96% by the height cue, 100 - 4 x 1.3 + 1 x 2 whole percent.
    LoggedCamera camera;
    ASSERT_TRUE(ReadCamera(ReadText(Out("session.log")), &camera));
    const int top[3] = {3, 2, 1};
    int x = 0, y = 0;
    std::string reason;
    ASSERT_TRUE(FaceInPicture(camera, picture, top, gamehost::FaceSide::PlusZ, &x, &y, &reason)) << reason;
    const int toned[3] = {232, 233, 231}, plain[3] = {228, 229, 228};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const unsigned char* pixel = picture.At(x + dx, y + dy);
            EXPECT_TRUE(NearColour(pixel, toned) || NearColour(pixel, plain))
                << "at " << x + dx << " " << y + dy << ": " << int(pixel[0]) << " " << int(pixel[1]) << " "
                << int(pixel[2]);
        }
}

// Every item the default script places shows in its screenshot: where the
// floor under it projects, the picture differs from the empty chamber's,
// shot from the same view.
TEST_F(DefaultSession, TheScreenshotShowsEveryItemPlacedWhereItStands)
{
    ASSERT_EQ(Run().exitCode, 0) << Run().output;
    ASSERT_EQ(EmptyRun().exitCode, 0) << EmptyRun().output;
    LoggedCamera camera, emptyCamera;
    ASSERT_TRUE(ReadCamera(ReadText(Out("session.log")), &camera));
    ASSERT_TRUE(ReadCamera(ReadText(EmptyOut("session.log")), &emptyCamera));
    for (size_t i = 0; i < camera.view.view.size(); ++i)
        ASSERT_NEAR(camera.view.view[i], emptyCamera.view.view[i], 1e-4) << "the same view, element " << i;
    const Picture picture = LoadJpeg(Out("screenshot.jpg"));
    const Picture emptyPicture = LoadJpeg(EmptyOut("screenshot.jpg"));
    ASSERT_GT(picture.width, 0);
    ASSERT_EQ(picture.width, emptyPicture.width);
    ASSERT_EQ(picture.height, emptyPicture.height);

    // Well beyond what JPEG coding at quality 100 moves a pixel.
    constexpr int kShownDifference = 24;
    for (const PlacedItem& item : kPlacedItems)
    {
        int x = 0, y = 0;
        std::string reason;
        ASSERT_TRUE(FaceInPicture(camera, picture, item.voxel, gamehost::FaceSide::PlusZ, &x, &y, &reason))
            << item.type << ": " << reason;
        const unsigned char* shown = picture.At(x, y);
        const unsigned char* bare = emptyPicture.At(x, y);
        int difference = 0;
        for (int i = 0; i < 3; ++i)
            difference += abs(int(shown[i]) - int(bare[i]));
        EXPECT_GT(difference, kShownDifference)
            << item.type << " at " << x << " " << y << ": " << int(shown[0]) << " " << int(shown[1]) << " "
            << int(shown[2]) << " against " << int(bare[0]) << " " << int(bare[1]) << " " << int(bare[2]);
    }
}

}  // namespace
