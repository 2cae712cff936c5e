/*
 * Turns a local-space pose (one position and quaternion per bone) into bone-to-world matrices, and
 * maps controller values to and from that pose. The matrix builders share BoneMatrixPass, which
 * multiplies a bone's local matrix onto its parent's finished matrix or onto the root, so parents
 * have to come before children. CalcBoneAdj changes the pose itself and therefore belongs before
 * the matrices are built. CalcBoneDrivenControllers goes the other way, reading bone translations
 * back into controller values, and for some bones it needs the finished matrices. Nothing is kept
 * between calls: arrays and the set of built bones belong to the caller.
 */
#include "animation/bonetoworld.h"

#include <math.h>
#include <string.h>

#include "animation/bonequat.h"
#include "math/trig.h"
#include "studio/studio.h"

namespace {

// Scales within one float step of 1 either way leave the root alone.
constexpr float kUnitScaleLow = 0.99999988079071044921875f;   // 0x3F7FFFFE
constexpr float kUnitScaleHigh = 1.00000011920928955078125f;  // 0x3F800001
constexpr float kFullTurn = 360.0f;

// Extension block: the bone-driven controller table.
constexpr int kDrivenCountOffset = 24;
// The number stored here is itself an offset, counted from the start of the extension block.
constexpr int kDrivenRecordsOffset = 28;

// Laid directly over the model's bytes, so field order and size are fixed by the data. Each record
// names a bone and the run of drivers that read it.
struct DrivenBoneRecord
{
    int32_t m_Bone;
    int32_t m_DriverCount;
    int32_t m_DriverOffset;  // from the record
    // Holds the record at 24 bytes, the stride used to step through the table.
    int32_t m_Unread[3];
};

// Maps one translation component of the bone from m_Min..m_Max to 0..1 and stores it in a
// controller's input slot.
struct DrivenBoneDriver
{
    int32_t m_Component;  // translation x, y or z
    // Index into the model's controllers, not the slot written; the slot is that controller's
    // m_InputIndex.
    int32_t m_Controller;
    float m_Min;
    float m_Max;
};

static_assert(sizeof(DrivenBoneRecord) == 24 && sizeof(DrivenBoneDriver) == 16, "host layout");

bool IsAligned16(const void* pointer)
{
    return (reinterpret_cast<uintptr_t>(pointer) & 15) == 0;
}

// Leaves column 3, the translation, alone. Applied to the root, this keeps the model's origin in
// place while the offsets of all bones built on it are scaled.
void ScaleRotationPart(Matrix3x4& m, float scale)
{
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            m.m[row][column] *= scale;
    }
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// One bone-to-world pass over a pose.
class BoneMatrixPass
{
public:
    // Keeps references and pointers without copying, so the header, root and pose arrays must
    // outlive the pass.
    BoneMatrixPass(const CStudioHdr& hdr, const Matrix3x4& root, const Vec3* positions, const Quat* rotations,
                   Matrix3x4* boneToWorld)
        : m_Hdr(hdr), m_Root(root), m_pPositions(positions), m_pRotations(rotations), m_pBoneToWorld(boneToWorld),
          m_bAligned(IsAligned16(boneToWorld))
    {
    }

    // matrix b = (parent's matrix, or the root) * local of b.
    void Build(int bone, int parent) const
    {
        alignas(16) Matrix3x4 local;
        Matrix3x4FromQuatAndOrigin(m_pRotations[bone], m_pPositions[bone], local);
        const Matrix3x4& base = parent < 0 ? m_Root : m_pBoneToWorld[parent];
        // All matrices must be aligned for the fast path. The local one is by declaration, but the
        // base may be a caller's root, so it is tested for each bone.
        if (m_bAligned && IsAligned16(&base))
            Matrix3x4ConcatAligned(base, local, m_pBoneToWorld[bone]);
        else
            Matrix3x4Concat(base, local, m_pBoneToWorld[bone]);
    }

    // A bone outside the mask keeps whatever its slot held before, and its children are still
    // built on that slot. A mask that leaves out a parent thus relies on the caller's earlier
    // matrix.
    void BuildMasked(int bone, int boneMask) const
    {
        if (m_Hdr.BoneFlags(bone) & boneMask)
            Build(bone, BoneParentForChain(m_Hdr, bone));
    }

    // Ancestors first; parents always have lower indices here, so this ends.
    void BuildWithAncestors(int bone, int boneMask) const
    {
        const int parent = BoneParentForChain(m_Hdr, bone);
        // The walk passes through unmasked ancestors too, since a masked one may sit above them.
        if (parent >= 0)
            BuildWithAncestors(parent, boneMask);
        BuildMasked(bone, boneMask);
    }

private:
    const CStudioHdr& m_Hdr;
    const Matrix3x4& m_Root;
    const Vec3* m_pPositions;
    const Quat* m_pRotations;
    Matrix3x4* m_pBoneToWorld;
    // Tested once on the array's start and taken for every element, which holds as long as the
    // matrix size is a multiple of 16 (twelve floats are 48 bytes).
    bool m_bAligned;
};

// Several controllers may share an input; the first in table order decides the range used by the
// set and get functions.
const StudioBoneController* FirstControllerOfInput(const CStudioHdr* hdr, int input)
{
    StudioModelHeader* header = hdr->Header();
    for (int i = 0; header && i < header->m_BoneControllerCount; ++i)
    {
        const StudioBoneController* controller = header->BoneController(i);
        if (controller && controller->m_Input == input)
            return controller;
    }
    return nullptr;
}

// Brings a turn value near the controller's range.
float WrapTurn(float value, float start, float end)
{
    // For ranges up to 359 degrees, and reversed ones, the value is moved by at most one turn
    // towards the window of 180 degrees either side of the middle. With a range of -45 to 45, 350
    // becomes -10 instead of being clamped to 45.
    if (start + 359.0f >= end)
    {
        const float middle = (start + end) / 2.0f;
        if (value > middle + 180.0f)
            value -= kFullTurn;
        if (value < middle - 180.0f)
            value += kFullTurn;
    }
    else if (value > kFullTurn)
    {
        // Wider ranges drop all whole turns at once: 730 / 360 truncates to 2, leaving 10.
        value -= truncf(value / kFullTurn) * kFullTurn;
    }
    else if (value < 0.0f)
    {
        // The added 1 lifts a negative value to zero or above: -30 gives trunc(1.08) = 1 turn and
        // ends at 330, -400 gives 2 turns and ends at 320.
        value += truncf(value / -kFullTurn + 1.0f) * kFullTurn;
    }
    return value;
}

// Moves add the amount as it stands; turns read it as degrees about one axis. An unknown type
// leaves the pose unchanged.
void ApplyBoneController(const StudioBoneController& controller, float amount, Vec3& position, Quat& rotation)
{
    const float radians = float(amount * kDegreesToRadiansDouble);
    RadianAngles turn(0.0f, 0.0f, 0.0f);
    switch (controller.m_Type & StudioBoneController::TYPE_MASK)
    {
    case StudioBoneController::MOVE_X: position.x += amount; return;
    case StudioBoneController::MOVE_Y: position.y += amount; return;
    case StudioBoneController::MOVE_Z: position.z += amount; return;
    case StudioBoneController::TURN_X: turn.x = radians; break;
    case StudioBoneController::TURN_Y: turn.y = radians; break;
    case StudioBoneController::TURN_Z: turn.z = radians; break;
    default: return;
    }
    Quat delta;
    QuatFromRadianAngles(turn, delta);
    // The copy keeps the old rotation intact as input while the result is written to the same
    // variable.
    const Quat current = rotation;
    QuatScaledPremultiply(1.0f, delta, current, rotation);
}

// An offset of 0 means the model has no extension block; otherwise it counts from the start of the
// header.
const uint8_t* ExtensionBlock(const CStudioHdr* hdr)
{
    const StudioModelHeader* header = hdr->Header();
    if (!header || header->m_ExtensionOffset == 0)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(header) + header->m_ExtensionOffset;
}

int32_t IntAt(const uint8_t* base, int offset)
{
    int32_t value;
    // Copying the bytes puts no alignment demand on the address.
    memcpy(&value, base + offset, sizeof(value));
    return value;
}

}  // namespace

// ---- Bone sets -----------------------------------------------------------------------

void BoneSet256::ClearAll()
{
    memset(m_Words, 0, sizeof(m_Words));
}

// Neither this nor Add checks the index, which must be 0 to 255. Bone 37 is bit 5 of word 1.
bool BoneSet256::Contains(int bone) const
{
    return (m_Words[bone / 32] & (1u << (bone % 32))) != 0;
}

void BoneSet256::Add(int bone)
{
    m_Words[bone / 32] |= 1u << (bone % 32);
}

int BoneParentForChain(const CStudioHdr& hdr, int bone)
{
    const int parent = hdr.BoneParent(bone);
    return parent >= 0 && parent < bone ? parent : -1;
}

// ---- Bone-to-world matrices ------------------------------------------------------------

void BuildBoneToWorldMatrices(const CStudioHdr* hdr, const EulerAngles& angles, const Vec3& origin,
                              const Vec3* positions, const Quat* rotations, int bone, float scale,
                              Matrix3x4* boneToWorld, int boneMask)
{
    const int boneCount = hdr->BoneCount();
    // -1 is let through because it asks for all bones.
    if (bone < -1 || bone >= boneCount)
        bone = 0;

    alignas(16) Matrix3x4 root;
    Matrix3x4FromAnglesAndOrigin(angles, origin, root);
    if (scale < kUnitScaleLow || scale > kUnitScaleHigh)
        ScaleRotationPart(root, scale);

    const BoneMatrixPass pass(*hdr, root, positions, rotations, boneToWorld);
    if (bone == -1)
    {
        // Index order is enough here, because BoneParentForChain only returns parents with a lower
        // index, whose turn has already come.
        for (int b = 0; b < boneCount; ++b)
            pass.BuildMasked(b, boneMask);
    }
    else
    {
        pass.BuildWithAncestors(bone, boneMask);
    }
}

// Recursion climbs until it meets a built bone, the stop bone or a root, then builds downwards. A
// bone in the set is taken as finished, so one set must stay with the same pose, root and output
// array.
void BuildBoneChainTo(const CStudioHdr* hdr, const Matrix3x4& root, const Vec3* positions, const Quat* rotations,
                      int bone, Matrix3x4* boneToWorld, BoneSet256& built, int stopBone)
{
    if (bone < 0 || bone >= kMaxBoneSetBones || bone >= hdr->BoneCount() || built.Contains(bone))
        return;
    const BoneMatrixPass pass(*hdr, root, positions, rotations, boneToWorld);
    int parent = BoneParentForChain(*hdr, bone);
    // Without a parent the stop bone is placed straight on the given root, and nothing above it is
    // built.
    if (bone == stopBone)
        parent = -1;
    if (parent >= 0)
        BuildBoneChainTo(hdr, root, positions, rotations, parent, boneToWorld, built, stopBone);
    // By now the parent's slot is filled: the call above either built it or found it in the set.
    // Its index is below this bone's, so it also passes the range checks.
    pass.Build(bone, parent);
    built.Add(bone);
}

void BuildBoneChain(const CStudioHdr* hdr, const Matrix3x4& root, const Vec3* positions, const Quat* rotations,
                    int bone, Matrix3x4* boneToWorld, BoneSet256& built)
{
    // -1 matches no bone, since negative indices are refused first, so the chain runs up to its
    // root.
    BuildBoneChainTo(hdr, root, positions, rotations, bone, boneToWorld, built, -1);
}

// Starts with an empty set and so rebuilds the whole chain on each call. For several bones of one
// pose, sharing a set through BuildBoneChain avoids repeating common ancestors.
void BuildBoneChainOnce(const CStudioHdr* hdr, const Matrix3x4& root, const Vec3* positions,
                        const Quat* rotations, int bone, Matrix3x4* boneToWorld)
{
    BoneSet256 built;
    built.ClearAll();
    BuildBoneChain(hdr, root, positions, rotations, bone, boneToWorld, built);
}

// ---- Bone controllers -------------------------------------------------------------------

void CalcBoneAdj(const CStudioHdr* hdr, Vec3* positions, Quat* rotations, const float* controllerValues,
                 int boneMask)
{
    StudioModelHeader* header = hdr->Header();
    for (int i = 0; header && i < header->m_BoneControllerCount; ++i)
    {
        const StudioBoneController* controller = header->BoneController(i);
        // A missing controller becomes bone -1 and falls out with the range check below.
        const int bone = controller ? controller->m_Bone : -1;
        // The order matters: the bone index is checked before its flags are read, and the input
        // slot before it indexes controllerValues.
        if (bone < 0 || bone >= hdr->BoneCount() || !(hdr->BoneFlags(bone) & boneMask) ||
            !IsControllerInputSlot(header, controller->m_Input))
            continue;
        const float v = Clamp01(controllerValues[controller->m_Input]);
        // With start -30, end 30 and v 0.75 this is -7.5 + 22.5 = 15. Controllers on the same bone
        // add up in table order.
        const float amount = controller->m_Start * (1.0f - v) + controller->m_End * v;
        ApplyBoneController(*controller, amount, positions[bone], rotations[bone]);
    }
}

float SetBoneControllerValue(const CStudioHdr* hdr, int input, float value, float* normalised)
{
    // Without a model the value comes back unchanged and normalised is not written; a missing
    // controller, by contrast, sets it to 0.
    if (!hdr || !hdr->Header())
        return value;
    const StudioBoneController* controller = FirstControllerOfInput(hdr, input);
    if (!controller)
    {
        *normalised = 0.0f;
        return value;
    }
    const float start = controller->m_Start, end = controller->m_End;
    const bool turns = (controller->m_Type & StudioBoneController::TURNS) != 0;
    if (turns)
    {
        // A turn with a reversed range is handled with its sign flipped, and flipped back on
        // return. For start 30, end -30 and value 10: -10 gives n = -40 / -60 = 0.667, the result
        // is -10, and 10 is returned.
        if (end < start)
            value = -value;
        value = WrapTurn(value, start, end);
    }
    // A controller without a range sits at its start.
    const float n = end == start ? 0.0f : Clamp01((value - start) / (end - start));
    *normalised = n;
    const float result = start * (1.0f - n) + end * n;
    return turns && start > end ? -result : result;
}

// The position is not clamped here, so 1.5 on a range of 0 to 90 gives 135.
float GetBoneControllerValue(const CStudioHdr* hdr, int input, float normalised)
{
    const StudioBoneController* controller = hdr && hdr->Header() ? FirstControllerOfInput(hdr, input) : nullptr;
    if (!controller)
        return 0.0f;
    return controller->m_Start + (controller->m_End - controller->m_Start) * normalised;
}

// ---- Values derived from matrices -----------------------------------------------------------

void CalcMatrixVelocity(Vec3& linear, Vec3& angular, const Matrix3x4& from, const Matrix3x4& to, float seconds)
{
    // With no elapsed time the rate is 1, which returns the plain difference instead of dividing
    // by zero.
    const float rate = seconds > 0.0f ? 1.0f / seconds : 1.0f;
    linear = Vec3((to.m[0][3] - from.m[0][3]) * rate, (to.m[1][3] - from.m[1][3]) * rate,
                  (to.m[2][3] - from.m[2][3]) * rate);
    EulerAngles fromAngles, toAngles;
    Matrix3x4ToAngles(from, fromAngles);
    Matrix3x4ToAngles(to, toAngles);
    Vec3 axis;
    float degrees = 0.0f;
    AnglesRotationDeltaAxisAngle(fromAngles, toAngles, axis, degrees);
    // The angular velocity is the rotation axis scaled by degrees per second: 90 degrees in half a
    // second gives 180 along the axis.
    angular = Vec3(axis.x * degrees * rate, axis.y * degrees * rate, axis.z * degrees * rate);
}

// Splits the matrix into its origin and its rotation, written as axis times degrees, and turns
// both by the angles. Turning that vector changes only its direction, so its length still carries
// the angle.
void RotateMatrixOriginAndAxis(const EulerAngles& angles, Vec3& origin, Vec3& rotationVector, const Matrix3x4& m)
{
    Quat rotation;
    Vec3 position;
    Matrix3x4ToQuatAndOrigin(m, rotation, position);
    Vec3 axis;
    float degrees = 0.0f;
    QuatToAxisAngle(rotation, axis, degrees);
    const Vec3 vector(axis.x * degrees, axis.y * degrees, axis.z * degrees);
    Matrix3x4 turn;
    Matrix3x4FromAngles(angles, turn);
    Matrix3x4RotateVec3(position, turn, origin);
    Matrix3x4RotateVec3(vector, turn, rotationVector);
}

// The result takes a point from the first bone's space to the bind pose, then into the second
// bone's space. A missing bone gives the identity.
void CalcBindPoseBoneToBone(const CStudioHdr* hdr, int fromBone, int toBone, Matrix3x4& out)
{
    StudioModelHeader* header = hdr->Header();
    const StudioBone* from = header ? header->Bone(fromBone) : nullptr;
    const StudioBone* to = header ? header->Bone(toBone) : nullptr;
    if (!from || !to)
    {
        Matrix3x4Identity(out);
        return;
    }
    Matrix3x4 fromInverse;
    // The rigid inverse holds only for rotation plus translation, so the bind matrices must carry
    // no scale.
    Matrix3x4InvertRigid(from->m_PoseToBone, fromInverse);
    Matrix3x4Concat(to->m_PoseToBone, fromInverse, out);
}

void CalcBoneDrivenControllers(float* controllerValues, const CStudioHdr* hdr, const Vec3* positions,
                               const Matrix3x4* boneToWorld, const Matrix3x4& root)
{
    const uint8_t* extension = ExtensionBlock(hdr);
    if (!extension)
        return;
    StudioModelHeader* header = hdr->Header();
    const int count = IntAt(extension, kDrivenCountOffset);
    const uint8_t* records = extension + IntAt(extension, kDrivenRecordsOffset);
    // Computed once, and used as the parent's inverse for driven bones without a parent.
    Matrix3x4 rootInverse;
    Matrix3x4InvertRigid(root, rootInverse);
    for (int i = 0; i < count; ++i)
    {
        const DrivenBoneRecord* record = reinterpret_cast<const DrivenBoneRecord*>(records + size_t(i) * sizeof(DrivenBoneRecord));
        const int bone = record->m_Bone;
        if (bone < 0 || bone >= hdr->BoneCount())
            continue;
        Matrix3x4 local;
        // Flagged bones are measured from their matrices, with the parent's transform taken out
        // again. For these, boneToWorld must already hold both the bone and its parent; the others
        // are read straight from the pose.
        const bool fromMatrix = (hdr->BoneFlags(bone) & BONE_FLAG_DRIVEN_IN_WORLD) != 0;
        if (fromMatrix)
        {
            const int parent = hdr->BoneParent(bone);
            Matrix3x4 parentInverse;
            if (parent >= 0 && parent < hdr->BoneCount())
                Matrix3x4InvertRigid(boneToWorld[parent], parentInverse);
            else
                parentInverse = rootInverse;
            Matrix3x4Concat(parentInverse, boneToWorld[bone], local);
        }
        const uint8_t* drivers = reinterpret_cast<const uint8_t*>(record) + record->m_DriverOffset;
        for (int d = 0; d < record->m_DriverCount; ++d)
        {
            const DrivenBoneDriver* driver = reinterpret_cast<const DrivenBoneDriver*>(drivers + size_t(d) * sizeof(DrivenBoneDriver));
            const StudioController* controller = header->Controller(driver->m_Controller);
            const int component = driver->m_Component;
            // A negative slot means none; one past the caller's values is refused.
            if (!controller || controller->m_InputIndex < 0 || component < 0 || component > 2 ||
                !IsControllerInputSlot(header, controller->m_InputIndex))
                continue;
            const float v = fromMatrix ? local.m[component][3] : positions[bone][component];
            // If several drivers feed one slot, the last one in the table wins; slots without a
            // driver keep the caller's value.
            float& out = controllerValues[controller->m_InputIndex];
            // With min 2 and max 6, a translation of 5 gives 0.75. Equal bounds would divide by
            // zero, so they act as a switch that is on from that value upwards.
            if (driver->m_Min != driver->m_Max)
                out = Clamp01((v - driver->m_Min) / (driver->m_Max - driver->m_Min));
            else
                out = v >= driver->m_Max ? 1.0f : 0.0f;
        }
    }
}
