// The item's own model animation: a current sequence and a queue of entries
// to play after it, mapped from animation indices through the current
// subtype's table, stepped each frame together with the item's two icons.
#include "cellwright/items/editoritembase.h"

namespace {

// An entry without a handler: nothing is told when it ends.
AnimationEntry_t MakePlainEntry(int sequence)
{
    AnimationEntry_t entry;
    entry.sequence = sequence;
    entry.argument = 1;
    return entry;
}

}  // namespace

int CEditorItemBase::GetAnimationSequence(int animation) const
{
    const EditorItemSubType_t* subType = GetCurrentSubTypeRecord();
    // Without a table entry an index plays the sequence of its own number,
    // as an unlisted name does in a definition's table.
    if (!subType || animation < 0 || animation >= kAnimationCount)
        return animation;
    return subType->animations[animation];
}

int CEditorItemBase::GetCurrentAnimation() const
{
    for (int animation = 0; animation < kAnimationCount; ++animation)
        if (GetAnimationSequence(animation) == m_CurrentAnimation.sequence)
            return animation;
    return kNoAnimation;
}

void CEditorItemBase::PlayAnimation(int animation)
{
    m_AnimationQueue.Purge();
    m_CurrentAnimation = MakePlainEntry(GetAnimationSequence(animation));
    m_flCycle = 0.0f;
    QuerySequenceInfo(m_nModelHandle, m_CurrentAnimation.sequence, m_flPlaybackRate, m_bLooping);
}

void CEditorItemBase::SetNextAnimation(int animation)
{
    m_AnimationQueue.Purge();
    QueueAnimation(animation);
}

void CEditorItemBase::QueueAnimation(int animation)
{
    m_AnimationQueue.AddToTail(MakePlainEntry(GetAnimationSequence(animation)));
}

void CEditorItemBase::OnAnimationFinished(int) {}

void CEditorItemBase::AdvanceAnimations()
{
    StepAnimationQueue(m_AnimationQueue, m_CurrentAnimation, m_nModelHandle, m_flCycle, m_flPlaybackRate,
                       m_bLooping);
    m_ErrorIcon.AdvanceAnimation();
    m_ConnectionHeart.AdvanceAnimation();
}

void CEditorItemBase::PlayHeartAnimation(int animation, bool hideWhenDone)
{
    m_ConnectionHeart.PlayAnimation(animation, hideWhenDone);
}

void CEditorItemBase::QueueHeartAnimation(int animation, bool hideWhenDone)
{
    m_ConnectionHeart.QueueAnimation(animation, hideWhenDone);
}
