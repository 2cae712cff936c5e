// An animated icon model shown beside an item (its error icon and its
// connection heart): one sequence plays at a time, more can wait in a queue,
// and a sequence can hide the icon when it ends.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"

class CEditorItemBase;
struct EditorRenderableDef_t;

// Anything that a finished animation can call back. Empty: it only gives
// the handlers of icons and items one member-pointer type.
class CAnimationCallbackTarget
{
};

using AnimationFinishedFn = void (CAnimationCallbackTarget::*)(int argument);

// One animation waiting to play, or playing, with what to call when it ends.
// An entry without a handler calls nothing.
struct AnimationEntry_t
{
    int sequence = 0;
    CAnimationCallbackTarget* target = nullptr;
    AnimationFinishedFn handler = nullptr;
    int argument = 0;
};

// How an icon is turned when drawn.
constexpr int kRenderablePlaceLikeOwner = 0;
constexpr int kRenderableFaceViewer = 1;
constexpr int kRenderableFaceViewerUpright = 2;

// Wall owners draw their icons this far (in voxels) towards the wall.
constexpr float kRenderableWallInset = 0.45f;

class CBaseRenderable : public CAnimationCallbackTarget
{
public:
    CBaseRenderable() = default;
    explicit CBaseRenderable(EditorRenderableDef_t* definition) : m_pDefinition(definition) {}
    virtual ~CBaseRenderable() = default;
    CBaseRenderable(const CBaseRenderable&) = delete;
    CBaseRenderable& operator=(const CBaseRenderable&) = delete;

    // Binds the icon to its model description and owner; takes the model
    // handle from the description.
    void Attach(EditorRenderableDef_t* definition, CEditorItemBase* owner, int placementMode);

    // An icon without a description ignores the next four calls.
    // Shows the icon and starts animation index (0..17) at once, dropping
    // whatever was queued.
    void PlayAnimation(int animation, bool hideWhenDone);
    // Plays animation index after the ones already waiting.
    void QueueAnimation(int animation, bool hideWhenDone);
    // One frame step of the editor clock.
    void AdvanceAnimation();
    void Draw();

    // The smallest animation index mapped to the playing sequence;
    // kNoAnimation when none is.
    int GetCurrentAnimation() const;

    // The handler that play and queue register: argument 0 hides the icon.
    void OnSequenceFinished(int argument);

    void SetVisible(bool visible) { m_bVisible = visible; }
    bool IsVisible() const { return m_bVisible; }
    void SetOffset(const QVector3D& offset) { m_Offset = offset; }
    const QVector3D& GetOffset() const { return m_Offset; }

    EditorRenderableDef_t* GetDefinition() const { return m_pDefinition; }
    CEditorItemBase* GetOwner() const { return m_pOwner; }
    int GetPlacementMode() const { return m_nPlacementMode; }
    int GetModelHandle() const { return m_nModelHandle; }
    const AnimationEntry_t& GetCurrentEntry() const { return m_Current; }
    const CUtlDynArray<AnimationEntry_t>& GetQueue() const { return m_Queue; }
    float GetCycle() const { return m_flCycle; }
    float GetRate() const { return m_flRate; }
    bool IsLooping() const { return m_bLooping; }

private:
    AnimationEntry_t MakeEntry(int animation, bool hideWhenDone);
    void StartCurrentSequence();
    QVector3D ComputeDrawAngles() const;
    QVector3D ComputeDrawPosition() const;

    EditorRenderableDef_t* m_pDefinition = nullptr;
    CUtlDynArray<AnimationEntry_t> m_Queue;
    AnimationEntry_t m_Current;
    int m_nModelHandle = 0;
    float m_flCycle = 0.0f;
    float m_flRate = 1.0f;
    bool m_bLooping = false;
    bool m_bVisible = false;
    int m_nPlacementMode = kRenderableFaceViewer;
    CEditorItemBase* m_pOwner = nullptr;
    QVector3D m_Offset;
};

// Calls the entry's handler on its target; nothing when either is missing.
void FireAnimationFinished(const AnimationEntry_t& entry);

// One frame step of a model's queue of sequences on the editor clock: a
// looping sequence with a successor hurries to its nearer end; at an end the
// entry that was under way calls its handler and the next queued entry
// starts from cycle 0 with the host's rate and looping. Icons and items step
// their models alike.
void StepAnimationQueue(CUtlDynArray<AnimationEntry_t>& queue, AnimationEntry_t& current, int modelHandle,
                        float& cycle, float& rate, bool& looping);

// The sequence's cycles per second and whether it loops, as the host's
// model data says; 1.0 and no looping when it cannot tell.
void QuerySequenceInfo(int modelHandle, int sequence, float& rate, bool& looping);
