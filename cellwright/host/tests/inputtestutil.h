// Shared fixture of the input event tests: a headless host, an entry object
// made fresh for each test, and the handled events in a short text form.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/host/cellwright.h"
#include "cellwright/host/keybindings.h"
#include "standin/game/headlessgame.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

namespace inputtest {

// "handler type [field=value ...]" with the fields the event's class has.
inline std::string Text(const editorworld::HandledEvent& event)
{
    char text[160];
    const std::string& h = event.handler;
    if (h == "keyPressEvent" || h == "keyReleaseEvent")
        snprintf(text, sizeof(text), "%s %d mods=%#x key=%#x", h.c_str(), event.type, unsigned(event.modifiers),
                 unsigned(event.key));
    else if (h == "wheelEvent")
        snprintf(text, sizeof(text), "%s %d mods=%#x at=%d,%d delta=%d", h.c_str(), event.type,
                 unsigned(event.modifiers), event.x, event.y, event.delta);
    else if (h.compare(0, 5, "mouse") == 0)
        snprintf(text, sizeof(text), "%s %d mods=%#x at=%d,%d button=%d buttons=%d", h.c_str(), event.type,
                 unsigned(event.modifiers), event.x, event.y, event.button, event.buttons);
    else if (h == "contextMenuEvent")
        snprintf(text, sizeof(text), "%s %d mods=%#x", h.c_str(), event.type, unsigned(event.modifiers));
    else
        snprintf(text, sizeof(text), "%s %d", h.c_str(), event.type);
    return text;
}

}  // namespace inputtest

class InputEventTest : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        m_Game.Bind();
        // Made after the allocation count starts, so that its queue nodes
        // are counted both ways.
        m_Cellwright = std::make_unique<CCellwright>();
        m_Cellwright->m_pHostPanel = &m_Game.Panel();
        // The key table as the main window's constructor fills it.
        BuildKeyBindingTable();
    }

    void TearDown() override
    {
        FreeKeyBindingTable();
        m_Cellwright.reset();
        m_Game.Unbind();
        EditorWorldTest::TearDown();
    }

    CCellwright& Editor() { return *m_Cellwright; }

    // Input on, without the enter event it queues.
    void EnableInput()
    {
        Editor().SetInputEnabled(true);
        Drain();
    }

    // Dispatches the queue and answers what the handlers were handed.
    std::vector<std::string> Drain()
    {
        editorworld::ClearHandledEvents();
        Editor().DispatchQueuedEvents();
        std::vector<std::string> texts;
        for (const editorworld::HandledEvent& event : editorworld::HandledEvents())
            texts.push_back(inputtest::Text(event));
        return texts;
    }

    // The host's mouse as a hand drives it: the pointer goes to x, y first,
    // then the button goes down or up; each call drains the queue.
    std::vector<std::string> QueuedPress(int hostButton, int x, int y)
    {
        m_Game.InputState().SetCursorPos(x, y);
        m_Game.InputState().Press(hostButton);
        Editor().MousePress(hostButton);
        return Drain();
    }
    // A move still holding the button comes first where the pointer moved.
    std::vector<std::string> QueuedRelease(int hostButton, int x, int y)
    {
        std::vector<std::string> texts = QueuedMove(x, y);
        m_Game.InputState().Release(hostButton);
        Editor().MouseRelease(hostButton);
        for (std::string& text : Drain())
            texts.push_back(std::move(text));
        return texts;
    }
    std::vector<std::string> QueuedMove(int x, int y)
    {
        m_Game.InputState().SetCursorPos(x, y);
        Editor().MouseMove(x, y);
        return Drain();
    }
    // A key pressed and released with modifier keys held, each modifier
    // going down before it and up after it as a player's fingers do.
    std::vector<std::string> QueuedChord(int hostCode, std::initializer_list<int> held = {})
    {
        for (const int modifier : held)
        {
            m_Game.InputState().Press(modifier);
            Editor().KeyPress(modifier);
        }
        Editor().KeyPress(hostCode);
        Editor().KeyRelease(hostCode);
        for (const int modifier : held)
        {
            m_Game.InputState().Release(modifier);
            Editor().KeyRelease(modifier);
        }
        return Drain();
    }

    standin::HeadlessGame m_Game;
    std::unique_ptr<CCellwright> m_Cellwright;
};

// Input into an 8 x 8 x 8 chamber with the clock held still, input on.
class ChamberInputTest : public InputEventTest
{
protected:
    void SetUp() override
    {
        InputEventTest::SetUp();
        keeltest::UseManualClock(100.0);
        editorworld::ResetChamber(IntVector3D(8, 8, 8));
        EnableInput();
    }

    void TearDown() override
    {
        keeltest::UseRealClock();
        InputEventTest::TearDown();
    }
};
