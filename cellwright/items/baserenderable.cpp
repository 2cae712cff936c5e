/*
 * Plays an icon's animations and draws it beside its owner. PlayAnimation replaces the running
 * sequence and QueueAnimation adds one to wait; AdvanceAnimation moves the cycle on through
 * StepAnimationQueue, which calls the finished entry's handler and starts the next. Draw uses the
 * resulting sequence and cycle, and works out place and angles afresh from the owner and the
 * camera. An icon has no owner until Attach is called.
 */
#include "cellwright/items/baserenderable.h"

#include "cellwright/core/editorutils.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "math/vector.h"

void FireAnimationFinished(const AnimationEntry_t& entry)
{
    if (entry.target && entry.handler)
        (entry.target->*entry.handler)(entry.argument);
}

void QuerySequenceInfo(int modelHandle, int sequence, float& rate, bool& looping)
{
    rate = 1.0f;
    looping = false;
    if (IEditorHostServices* host = GetEditorHostServices())
        host->GetModelSequenceInfo(modelHandle, sequence, rate, looping);
}

void CBaseRenderable::Attach(EditorRenderableDef_t* definition, CEditorItemBase* owner, int placementMode)
{
    m_pDefinition = definition;
    m_pOwner = owner;
    m_nPlacementMode = placementMode;
    // The handle is copied here, so a model loaded into the definition later does not reach the
    // sequence queries until the next Attach.
    m_nModelHandle = definition ? definition->modelHandle : 0;
}

AnimationEntry_t CBaseRenderable::MakeEntry(int animation, bool hideWhenDone)
{
    AnimationEntry_t entry;
    entry.sequence = m_pDefinition->animations[animation];
    entry.target = this;
    // The entry's argument stays 0, the value that makes OnSequenceFinished hide the icon.
    if (hideWhenDone)
        entry.handler = static_cast<AnimationFinishedFn>(&CBaseRenderable::OnSequenceFinished);
    return entry;
}

void CBaseRenderable::StartCurrentSequence()
{
    m_flCycle = 0.0f;
    QuerySequenceInfo(m_nModelHandle, m_Current.sequence, m_flRate, m_bLooping);
}

void CBaseRenderable::PlayAnimation(int animation, bool hideWhenDone)
{
    if (!m_pDefinition)
        return;
    m_bVisible = true;
    m_Queue.Purge();
    m_Current = MakeEntry(animation, hideWhenDone);
    StartCurrentSequence();
}

void CBaseRenderable::QueueAnimation(int animation, bool hideWhenDone)
{
    if (!m_pDefinition)
        return;
    // Visibility is left alone, so an animation queued on a hidden icon plays unseen.
    m_Queue.AddToTail(MakeEntry(animation, hideWhenDone));
}

void StepAnimationQueue(CUtlDynArray<AnimationEntry_t>& queue, AnimationEntry_t& current, int modelHandle,
                        float& cycle, float& rate, bool& looping)
{
    // With cycle 0.25, rate 1 and a frame of 0.125, a loop with a successor steps by -0.375 to
    // -0.125, wraps to 0.875, calls its handler and gives way to the next entry at cycle 0.
    float step = float(g_flEditorFrameDelta);
    // A looping sequence with a successor hurries to its nearer end.
    if (!queue.IsEmpty() && looping)
        step *= cycle < 0.5f ? -3.0f : 3.0f;
    // Taken before the step, so a one-shot left at or past 1 with nothing queued does not call its
    // handler again on later frames.
    const bool wasInside = cycle > 0.0f && cycle < 1.0f;
    cycle += step * rate;
    const bool reachedEnd = cycle >= 1.0f;
    const bool reachedStart = cycle <= 0.0f;
    if (!reachedEnd && !reachedStart)
        return;
    // A loop run backwards past its start comes round from its end, so the
    // cycle stays within one turn either way.
    if (looping)
        cycle += reachedEnd ? -1.0f : 1.0f;
    if (wasInside)
        FireAnimationFinished(current);
    // Tested after the handler has run, so what the handler does to the queue decides what starts
    // next.
    if (!queue.IsEmpty())
    {
        current = queue[0];
        queue.Remove(0);
        cycle = 0.0f;
        QuerySequenceInfo(modelHandle, current.sequence, rate, looping);
    }
}

void CBaseRenderable::AdvanceAnimation()
{
    if (m_pDefinition)
        StepAnimationQueue(m_Queue, m_Current, m_nModelHandle, m_flCycle, m_flRate, m_bLooping);
}

int CBaseRenderable::GetCurrentAnimation() const
{
    if (!m_pDefinition)
        return kNoAnimation;
    // Several animations may share a sequence: if 2 and 5 both map to sequence 7, playing 5
    // answers 2.
    for (int animation = 0; animation < kAnimationCount; ++animation)
        if (m_pDefinition->animations[animation] == m_Current.sequence)
            return animation;
    return kNoAnimation;
}

void CBaseRenderable::OnSequenceFinished(int argument)
{
    if (argument == 0)
        m_bVisible = false;
}

QVector3D CBaseRenderable::ComputeDrawAngles() const
{
    QVector3D angles;
    if (m_nPlacementMode == kRenderablePlaceLikeOwner)
        return m_pOwner ? ToQVector3D(m_pOwner->GetAngles()) : angles;
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return angles;
    const CEditorCamera& camera = viewport->GetMainCamera();
    if (m_nPlacementMode == kRenderableFaceViewer)
    {
        AxesToAngles(camera.m_Forward, camera.m_Up, angles);
    }
    else if (m_nPlacementMode == kRenderableFaceViewerUpright)
    {
        // Dropping z keeps the icon upright when the camera tilts: forward (0.6, 0, -0.8) becomes
        // (1, 0, 0) once normalised.
        QVector3D flatForward(camera.m_Forward.x, camera.m_Forward.y, 0.0f);
        NormalizeVec3(flatForward);
        AxesToAngles(flatForward, QVector3D(0.0f, 0.0f, 1.0f), angles);
    }
    return angles;
}

QVector3D CBaseRenderable::ComputeDrawPosition() const
{
    QVector3D position = m_Offset;
    if (!m_pOwner)
        return position;
    position += m_pOwner->GetPosition();
    const IntVector3D& up = m_pOwner->GetUpVector();
    // An up vector without z means a wall: for up (1, 0, 0) the icon moves 0.45 voxels along
    // negative x.
    if (up.z == 0)
        position -= ToQVector3D(up) * kRenderableWallInset;
    return position;
}

void CBaseRenderable::Draw()
{
    if (!m_bVisible || !m_pDefinition)
        return;
    const QVector3D angles = ComputeDrawAngles();
    const QVector3D centre = VoxelCenterFromCorner(ComputeDrawPosition());
    ImmDraw_PushMatrix();
    // Icons show through whatever was drawn before them.
    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    ImmDraw_Translate(centre.x, centre.y, centre.z);
    ImmDraw_RotateAnglesFloat(angles);
    ImmDraw_Color4ub(255, 255, 255, 255);
    ImmDraw_DrawModel(m_pDefinition->modelHandle, m_Current.sequence, m_flCycle, false);
    ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
    // Set back so that the always-pass depth test does not carry over to what is drawn next.
    ImmDraw_DepthFunc(IMMDRAW_LESS);
    ImmDraw_PopMatrix();
}
