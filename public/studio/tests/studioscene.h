// Models for the header-access tests, registered with the headless model
// cache:
//   "combined" (handle 1) includes "base" (handle 2) and "extra" (handle 3);
//   "base" includes "deep" (handle 4) in turn.
// Model-wide items of "combined", as (group, local index):
//   sequences    (0,0) (0,1) (1,0) (1,1) (1,2) (2,0)
//   animations   (0,0) (0,1) (1,0) (1,1) (1,2) (2,0)
//   attachments  (0,0) (1,0) (1,1)
//   pose params  (0,0) (1,1)
//   nodes        (0,0) (1,1) (1,0)
//   locks        (1,1)
#pragma once

#include <memory>

#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studiomodelbuilder.h"

namespace studiotest {

using Kind = StudioModelData::Kind;

struct StudioScene
{
    explicit StudioScene(standin::ModelCache& cache)
    {
        combined = StudioModelBuilder("combined")
                       .CacheHandle(0x50001)  // only the low 16 bits name the model
                       .FullName("models/props/combined.mdl")
                       .Stamps(50, 60)
                       .IncludeModels(2)
                       .Bone(-1, 0x100)
                       .Bone(0, 0x200)
                       .Bone(1, 0x400)
                       .Sequence({})
                       .Sequence({StudioSequenceDesc::FLAGGED, -1, 0, 1, 2})
                       .Animations(2)
                       .Attachment(2)
                       .PoseParameter(0.0f, 1.0f)
                       .Locks(1)
                       .Node("combined_a")
                       .Node("combined_b")
                       .Build();
        base = StudioModelBuilder("base")
                   .CacheHandle(2)
                   .Stamps(30, 70)
                   .IncludeModels(1)
                   .Bone(-1, 0)
                   .Bone(0, 0)
                   .Sequence({0, -1, 0, 1, 2})
                   .Sequence({StudioSequenceDesc::FLAGGED, -1, 0, 0, 0})
                   .Sequence({0, -1, 0, 2, 5})
                   .Animations(3)
                   .Attachment(0)
                   .Attachment(1)
                   .PoseParameter(-45.0f, 45.0f)
                   .PoseParameter(0.0f, 360.0f)
                   .Locks(2)
                   .Node("base_a")
                   .Node("base_b")
                   .Build();
        extra = StudioModelBuilder("extra")
                    .CacheHandle(3)
                    .Stamps(40, 20)
                    .Sequence({StudioSequenceDesc::FLAGGED, -1, 0, 0, 0})
                    .Animations(1)
                    .Build();
        deep = StudioModelBuilder("deep").CacheHandle(4).Stamps(10, 5).Build();

        IncludeGroup& self = AddGroup(combinedIndex, 1);
        SetMap(self.m_ModelBoneToGroup, {0, 1, 2});
        SetMap(self.m_GroupBoneToModel, {0, 1, 2});
        SetMap(self.m_GroupSequenceToModel, {0, 1});
        SetMap(self.m_GroupAnimationToModel, {0, 1});
        SetMap(self.m_GroupPoseParameterToModel, {0});
        SetMap(self.m_GroupNodeToModel, {0, 1});
        IncludeGroup& baseGroup = AddGroup(combinedIndex, 2);
        SetMap(baseGroup.m_ModelBoneToGroup, {-1, 0, 1});
        SetMap(baseGroup.m_GroupBoneToModel, {1, -1});
        SetMap(baseGroup.m_GroupSequenceToModel, {2, 3, 4});
        SetMap(baseGroup.m_GroupAnimationToModel, {2, 3, 4});
        SetMap(baseGroup.m_GroupPoseParameterToModel, {-1, 1});
        SetMap(baseGroup.m_GroupNodeToModel, {2, 1});
        AddGroup(combinedIndex, 3);
        for (const auto& entry : {std::pair<int, int>{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}})
        {
            AddSequence(combinedIndex, entry.first, entry.second);
            AddEntry(combinedIndex.m_Animations, entry.first, entry.second);
        }
        AddEntry(combinedIndex.m_Attachments, 0, 0);
        AddEntry(combinedIndex.m_Attachments, 1, 0);
        AddEntry(combinedIndex.m_Attachments, 1, 1);
        AddEntry(combinedIndex.m_PoseParameters, 0, 0);
        AddEntry(combinedIndex.m_PoseParameters, 1, 1);
        AddEntry(combinedIndex.m_Nodes, 0, 0);
        AddEntry(combinedIndex.m_Nodes, 1, 1);
        AddEntry(combinedIndex.m_Nodes, 1, 0);
        AddEntry(combinedIndex.m_Locks, 1, 1);

        AddGroup(baseIndex, 2);
        AddGroup(baseIndex, 4);

        cache.AddModel(1, combined->Header(), &combinedIndex);
        cache.AddModel(2, base->Header(), &baseIndex);
        cache.AddModel(3, extra->Header());
        cache.AddModel(4, deep->Header());
    }

    IncludeGroup& BaseGroup() { return combinedIndex.m_Groups[1]; }

    std::unique_ptr<StudioModelData> combined, base, extra, deep;
    IncludeModelIndex combinedIndex;
    IncludeModelIndex baseIndex;
};

// A bound headless game with the scene registered; the scene's include
// indices are freed before the allocation balance is checked.
class StudioSceneTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
        m_Scene = std::make_unique<StudioScene>(m_Game.Models());
    }

    void TearDown() override
    {
        m_Scene.reset();
        m_Game.Unbind();
        RuntimeTest::TearDown();
    }

    standin::ModelCache& Cache() { return m_Game.Models(); }
    StudioScene& Scene() { return *m_Scene; }

    standin::HeadlessGame m_Game;
    std::unique_ptr<StudioScene> m_Scene;
};

}  // namespace studiotest
