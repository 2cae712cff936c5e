// A headless game bound for one test, whose "GAME" search path is a fresh
// temporary folder that is removed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "standin/game/headlessgame.h"

class GameFolder
{
public:
    GameFolder()
    {
        char pattern[] = "/tmp/cw_gamefolder_XXXXXX";
        if (mkdtemp(pattern))
            m_Root = pattern;
        EXPECT_FALSE(m_Root.empty());
        m_Game.Files().AddSearchPath(m_Root, "GAME");
        m_Game.Bind();
    }
    ~GameFolder()
    {
        m_Game.Unbind();
        std::string command = "rm -rf '" + m_Root + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    // Writes a file below the folder, making its sub-folders.
    void WriteFile(const std::string& name, const std::string& bytes)
    {
        std::string path = m_Root + "/" + name;
        std::string command = "mkdir -p '" + path.substr(0, path.rfind('/')) + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }

    // The file's bytes, or "(missing)".
    std::string ReadFile(const std::string& name) const { return ReadWholeFile(m_Root + "/" + name); }

    // The bytes of any file, or "(missing)".
    static std::string ReadWholeFile(const std::string& path)
    {
        FILE* file = fopen(path.c_str(), "rb");
        if (!file)
            return "(missing)";
        std::string bytes;
        char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.append(chunk, got);
        fclose(file);
        return bytes;
    }

    // Bytes whose value tells their position, so that a misplaced block shows.
    static std::string PatternBytes(size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 251) & 0xFF);
        return bytes;
    }

    standin::FileSystem& Files() { return m_Game.Files(); }
    standin::HeadlessGame& Game() { return m_Game; }
    const std::string& Root() const { return m_Root; }

private:
    std::string m_Root;
    standin::HeadlessGame m_Game;
};
