// The entry object as the host makes it for the frame benchmarks: made and
// initialised over a headless game, with the host's flashlight and its
// shadow map; the editor world and the registered host services are put
// back as they were when it goes. It starts as the game host starts it:
// nothing makes a chamber before its start-up has read the item file.
#pragma once

#include <string.h>

#include <memory>

#include "cellwright/core/hostservices.h"
#include "cellwright/host/cellwright.h"
#include "host/flashlight.h"
#include "standin/game/headlessgame.h"
#include "tests/support/editorworld.h"

class BenchEntry
{
public:
    explicit BenchEntry(standin::HeadlessGame& game)
    {
        m_pTestServices = GetEditorHostServices();
        m_pPreviousEntry = g_pCellwright;
        m_Entry = std::make_unique<CCellwright>();
        g_pCellwright = m_Entry.get();
        m_Entry->Init(&game.Panel());
    }
    ~BenchEntry()
    {
        m_Entry.reset();
        SetEditorHostServices(m_pTestServices);
        g_pCellwright = m_pPreviousEntry;
        editorworld::Clear();
    }
    BenchEntry(const BenchEntry&) = delete;
    BenchEntry& operator=(const BenchEntry&) = delete;

    CCellwright& Entry() { return *m_Entry; }

private:
    std::unique_ptr<CCellwright> m_Entry;
    IEditorHostServices* m_pTestServices = nullptr;
    CCellwright* m_pPreviousEntry = nullptr;
};

// The flashlight state the entry object hands the host, with a shadow map of
// the given size, and the map's two render targets.
struct BenchFlashlight
{
    BenchFlashlight(CCellwright& entry, float shadowMapSize)
    {
        memset(&state, 0, sizeof(state));
        entry.GetFlashlightState(&state);
        state.shadowMapSize = shadowMapSize;
    }

    // The scene with its depth shadow map and flashlight pass.
    void RenderScene(CCellwright& entry) { entry.RenderCellwright(&state, &depth, &colour, 0); }

    HostFlashlightState state;
    standin::Texture depth{"shadowdepth"}, colour{"shadowcolour"};
};
