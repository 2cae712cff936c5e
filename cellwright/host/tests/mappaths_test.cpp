// The map paths of the main window in a temporary tools folder: paths split
// as the host resolves them, the map base names of the three modes, and the
// file copy that leaves the old file alone when it cannot finish.
#include "cellwright/host/mappaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "standin/game/headlessgame.h"
#include "tests/support/editorworld.h"
#include "tests/support/toolsfolder.h"

namespace {

class MapPathsTest : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        // The window keeps its key bindings and item definitions for the process.
        SkipBalanceCheck();
        m_Tools.MakeWorkingDirectory();
        m_Game.Files().AddSearchPath(m_Tools.Root(), "GAME");
        m_Game.Bind();
        m_pWindow = std::make_unique<CQJqEditorMainWindow>();
    }

    void TearDown() override
    {
        m_pWindow.reset();
        m_Game.Unbind();
        EditorWorldTest::TearDown();
    }

    CQJqEditorMainWindow& Window() { return *m_pWindow; }
    bool Copy(const std::string& from, const std::string& to)
    {
        return CQJqEditorMainWindow::CopyFileContents(m_Tools.Path(from).c_str(), m_Tools.Path(to).c_str());
    }

    ToolsFolder m_Tools;
    standin::HeadlessGame m_Game;
    std::unique_ptr<CQJqEditorMainWindow> m_pWindow;
};

TEST_F(MapPathsTest, ResolveGamePathSplitsTheFullPath)
{
    m_Tools.WriteFile("quindle2/puzzles/found.jqc", "");
    const std::string root = m_Tools.Root();
    struct Case
    {
        std::string path, directory, baseName, extension, fileName, fullPath;
    };
    const Case cases[] = {
        {"/a/b/file.kmx", "/a/b", "file", "kmx", "file.kmx", "/a/b/file.kmx"},
        {"/a/b/noext", "/a/b", "noext", "", "noext.", "/a/b/noext"},
        {"/a/b.c/name.v2.jqc", "/a/b.c", "name.v2", "jqc", "name.v2.jqc", "/a/b.c/name.v2.jqc"},
        {"/a\\b\\c.bsp", "/a/b", "c", "bsp", "c.bsp", "/a/b/c.bsp"},
        // Relative paths are placed on the "GAME" search path.
        {"quindle2\\puzzles\\found.jqc", root + "quindle2/puzzles", "found", "jqc", "found.jqc",
         root + "quindle2/puzzles/found.jqc"},
        // One the host cannot place is split as given.
        {"nowhere/lost.jqc", "nowhere", "lost", "jqc", "lost.jqc", "nowhere/lost.jqc"},
    };
    for (const Case& c : cases)
    {
        const FoundFileInfo_t info = ResolveGamePath(c.path.c_str());
        EXPECT_EQ(info.directory.Text(), c.directory) << c.path;
        EXPECT_EQ(info.baseName.Text(), c.baseName) << c.path;
        EXPECT_EQ(info.extension.Text(), c.extension) << c.path;
        EXPECT_EQ(info.fileName.Text(), c.fileName) << c.path;
        EXPECT_EQ(info.fullPath.Text(), c.fullPath) << c.path;
    }
}

TEST_F(MapPathsTest, SetFileNameNamesTheSavePathAndTitle)
{
    m_Tools.WriteFile("quindle2/puzzles/found.v2", "");
    const struct
    {
        std::string path, savePath, title;
    } cases[] = {
        {"/a/b/Lab.v2", "/a/b/Lab.v2.jqc", "Lab.v2"},
        {"quindle2/puzzles/found.v2", "quindle2/puzzles/found.v2.jqc", "found.v2"},
        // The title is the resolved file name, which marks a missing extension.
        {"/a/b/Lab", "/a/b/Lab.jqc", "Lab."},
    };
    for (const auto& c : cases)
    {
        Window().GetPuzzleInfo().fileID = 1234;
        Window().SetFileName(c.path.c_str());
        EXPECT_EQ(Window().GetPuzzleInfo().savePath.Text(), c.savePath) << c.path;
        EXPECT_EQ(Window().GetTitle().Text(), c.title) << c.path;
        EXPECT_EQ(Window().GetPuzzleInfo().fileID, 0u) << c.path;
    }
}

TEST_F(MapPathsTest, TheMapBaseNameLiesInTheMapsFolderWithoutExtension)
{
    const std::string maps = m_Tools.Root() + "sdk_content/maps/";
    struct Case
    {
        int mode;
        const char* title;
        std::string base;
    };
    const Case cases[] = {
        {kMapNamePreview, "Ignored", maps + "preview"},
        {kMapNameCreationTime, "Ignored", maps + "1700000042"},
        {kMapNameTitle, "My.Chamber v2", maps + "My.Chamber v2"},
        {kMapNameTitle, "trailing.kmx", maps + "trailing.kmx"},
        // A title cannot lead the export out of the maps folder.
        {kMapNameTitle, "../../escape", maps + "escape"},
        {kMapNameTitle, "sub\\folder", maps + "folder"},
    };
    Window().GetPuzzleInfo().createdTime = 1700000042;
    for (const Case& c : cases)
    {
        Window().GetPuzzleInfo().title = c.title;
        EXPECT_EQ(Window().BuildMapBaseName(c.mode).Text(), c.base) << c.mode << " " << c.title;
    }
}

TEST_F(MapPathsTest, CopyFileContentsCopiesEveryByte)
{
    // What the stand-in compilers leave in a map, with bytes a text copy would lose.
    const std::string contents[] = {std::string("brushcomp\nsightcomp\n\0\x01\xff", 23), ""};
    for (const std::string& bytes : contents)
    {
        m_Tools.WriteFile("sdk_content/maps/preview.bsp", bytes);
        m_Tools.WriteFile("quindle2/maps/cellwright/preview.bsp", "an older map");
        EXPECT_TRUE(Copy("sdk_content/maps/preview.bsp", "quindle2/maps/cellwright/preview.bsp")) << bytes.size();
        EXPECT_EQ(m_Tools.ReadFile("quindle2/maps/cellwright/preview.bsp"), bytes);
    }
    // Backslashes separate as they do for the host.
    EXPECT_TRUE(Copy("sdk_content\\maps\\preview.bsp", "quindle2\\maps\\cellwright\\copy.bsp"));
    EXPECT_EQ(m_Tools.ReadFile("quindle2/maps/cellwright/copy.bsp"), "");
}

TEST_F(MapPathsTest, AFailedCopyAnswersFalseAndLeavesTheOldFile)
{
    const std::string map(3000, 'm');
    m_Tools.WriteFile("sdk_content/maps/preview.bsp", map);
    m_Tools.WriteFile("quindle2/maps/cellwright/preview.bsp", "an older map");

    EXPECT_FALSE(Copy("sdk_content/maps/missing.bsp", "quindle2/maps/cellwright/preview.bsp"));
    EXPECT_EQ(m_Tools.ReadFile("quindle2/maps/cellwright/preview.bsp"), "an older map");

    for (const standin::FileSystem::WriteFailure failure : standin::FileSystem::EveryWriteFailure())
    {
        m_Game.Files().InjectWriteFailure(failure, long(map.size()));
        EXPECT_FALSE(Copy("sdk_content/maps/preview.bsp", "quindle2/maps/cellwright/preview.bsp"))
            << standin::FileSystem::Describe(failure);
        m_Game.Files().ClearWriteFailures();
        EXPECT_EQ(m_Tools.ReadFile("quindle2/maps/cellwright/preview.bsp"), "an older map")
            << standin::FileSystem::Describe(failure);
    }
    EXPECT_FALSE(Copy("sdk_content/maps/preview.bsp", "no/such/folder/preview.bsp"));
}

}  // namespace
