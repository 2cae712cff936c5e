// Models the pose tests play. Their animations slide bone 0 along x so that
// every blend is a weighted sum that can be read off one number: animation k
// puts the bone at x = 100 k + 16 × cycle, rotations stay the identity.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "studio/studio.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"
#include "tests/support/studiomodeltest.h"

namespace posetest {

constexpr int kUsed = 0x1;
// Room for the largest model these tests pose.
constexpr int kPoseBones = 8;

// Two frames, two frames a second: the cycle rate is 2.
inline studiotest::AnimationDef SlidingAnimation(int k, int flags = 0)
{
    studiotest::BoneAnimDef slide;
    slide.bone = 0;
    slide.flags = 0x04;  // animated position
    slide.position[0] = studiotest::AnimStream({{2, {int16_t(100 * k), int16_t(100 * k + 16)}}});
    studiotest::AnimationDef animation;
    animation.frameCount = 2;
    animation.framesPerSecond = 2.0f;
    animation.flags = flags;
    animation.data = studiotest::BoneChain({slide});
    return animation;
}

// A root bone at the origin, identity rotation, unit stream scales.
inline studiotest::StudioModelBuilder SlidingModel(const char* name)
{
    studiotest::StudioModelBuilder builder(name);
    builder.Bone(-1, kUsed).BonePose(Vec3(0, 0, 0), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.BoneScales(Vec3(1, 1, 1), Vec3(1, 1, 1));
    return builder;
}

inline studiotest::SequenceSpec WithFlags(int flags)
{
    studiotest::SequenceSpec sequence;
    sequence.flags = flags;
    return sequence;
}

// Pose arrays to play a bound model into.
class PoseTest : public StudioModelTest
{
protected:
    // Every bone at x = value with the identity rotation.
    void FillPose(float x)
    {
        for (int bone = 0; bone < kPoseBones; ++bone)
        {
            m_Positions[bone] = Vec3(x, 0, 0);
            m_Rotations[bone] = Quat(0, 0, 0, 1);
        }
    }
    float X() const { return m_Positions[0].x; }

    Vec3 m_Positions[kPoseBones];
    alignas(16) Quat m_Rotations[kPoseBones];
};

}  // namespace posetest
