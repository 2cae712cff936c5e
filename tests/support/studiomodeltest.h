// Fixture for tests that pose or query a built model: the headless game is
// bound for the test, the model is read through a CStudioHdr, and the bone
// setup's scratch blocks are freed again before the allocation check.
#pragma once

#include <memory>

#include "animation/bonepools.h"
#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studiomodelbuilder.h"

class StudioModelTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
    }
    void TearDown() override
    {
        m_Hdr.reset();
        FreeAllScratchPools();
        m_Game.Unbind();
        RuntimeTest::TearDown();
    }

    studiotest::StudioModelData& Bind(std::unique_ptr<studiotest::StudioModelData> model)
    {
        m_Model = std::move(model);
        m_Hdr = std::make_unique<CStudioHdr>(m_Model->Header(), nullptr);
        return *m_Model;
    }
    const StudioSequenceDesc& Sequence(int index) const { return *m_Hdr->VirtualModelSequenceDesc(index); }

    standin::HeadlessGame m_Game;
    std::unique_ptr<studiotest::StudioModelData> m_Model;
    std::unique_ptr<CStudioHdr> m_Hdr;
};
