/*
 * Assembles a complete model in one byte buffer from the definitions collected by the builder.
 * Build first lays out the parts whose size it can work out in advance, namely header, record
 * tables, node names, transitions and extension block, and then lets the Place functions append
 * the remaining parts and write their offsets into the records. Offsets in the header count from
 * the start of the buffer, while those inside records mostly count from the record itself. Since
 * appending can move the buffer, positions are passed around as offsets instead of pointers. The
 * free functions further down change a model that is already built, or fill include-model lists
 * and separate data blocks.
 */
#include "tests/support/studiomodelbuilder.h"

#include <string.h>

#include "tests/support/studioanimencode.h"

namespace studiotest {

namespace {

// The host's model format, byte offsets from the header.
constexpr size_t kHeaderSize = 408;
constexpr size_t kChecksum = 8, kName = 12, kBoneCount = 156, kBoneOffset = 160;
constexpr size_t kAnimationCount = 180, kAnimationOffset = 184, kSequenceCount = 188, kSequenceOffset = 192;
constexpr size_t kStampA = 196, kStampB = 200;
constexpr size_t kAttachmentCount = 240, kAttachmentOffset = 244;
constexpr size_t kNodeCount = 248, kTransitionOffset = 252, kNodeNameOffset = 256;
constexpr size_t kPoseCount = 300, kPoseOffset = 304, kLockCount = 320, kLockOffset = 324;
constexpr size_t kIncludeCount = 336, kCacheHandle = 344, kExtensionOffset = 400;
constexpr size_t kRuleOutputCount = 260, kControllerCount = 268, kControllerOffset = 272;
constexpr size_t kRuleCount = 276, kRuleOffset = 280;
constexpr size_t kBoneControllerCount = 164, kBoneControllerOffset = 168, kBoneControllerSize = 56;

// Fields of an animation record.
constexpr size_t kAnimHeader = 0, kAnimName = 4, kAnimFps = 8, kAnimFlags = 12, kAnimFrames = 16, kAnimBlock = 52,
                 kAnimData = 56;
// The first two are 16-bit fields sharing one four-byte slot, so they must not be written with
// PutInt, which would overwrite both.
constexpr size_t kAnimSpanFrames = 88, kAnimSpanCount = 90, kAnimSpanOffset = 92;
constexpr size_t kLinkLocalAnim = 28;

// Fields of a bone record and of the bone column table.
constexpr size_t kBoneParent = 4, kBonePosition = 32, kBoneRotation = 44, kBoneAngles = 60;
constexpr size_t kBonePositionScale = 72, kBoneRotationScale = 84, kBoneAlignment = 144, kBoneFlags = 160;
constexpr size_t kExtensionColumns = 16, kExtensionFullName = 20, kColumnTableSize = 40;
constexpr size_t kAnimRuleCount = 60, kAnimRuleOffset = 64, kAnimRuleBlockOffset = 68;
constexpr size_t kAnimLinkCount = 72, kAnimLinkOffset = 76, kAnimSections = 80, kAnimFramesPerSection = 84;
constexpr size_t kSequenceBoneWeights = 156, kSequenceIKRuleCount = 144;
constexpr size_t kRuleRecordSize = 152, kBoneLinkSize = 48, kSectionEntrySize = 8;
constexpr size_t kControllerSize = 20, kRuleSize = 12, kRuleOpSize = 8;

// These sizes are the strides between records. Build uses them to size the tables, and the Place
// functions use them again to find a record, so both have to agree.
constexpr size_t kBoneSize = 216, kSequenceSize = 212, kAnimationSize = 100, kAttachmentSize = 92;
constexpr size_t kPoseSize = 20, kLockSize = 32, kExtensionSize = 32;
// The bone-driven controller table of the extension block.
constexpr size_t kExtensionDrivenCount = 24, kExtensionDrivenOffset = 28, kDrivenBoneSize = 24, kDriverSize = 16;

// Rounds up to a multiple of four: 861 becomes 864, and 864 stays as it is.
size_t AlignUp(size_t value)
{
    return (value + 3) & ~size_t(3);
}

}  // namespace

// The pointer goes stale as soon as something is appended, so fetch it again afterwards or keep an
// offset from RecordAt. The index is not checked against the record count.
void* StudioModelData::Record(Kind kind, int index)
{
    return m_Bytes.data() + m_TableOffsets[kind] + size_t(index) * m_RecordSizes[kind];
}

int32_t StudioModelData::IntAt(size_t offset) const
{
    // Copied instead of read through a cast pointer, so the offset need not be aligned for an int.
    int32_t value;
    memcpy(&value, m_Bytes.data() + offset, sizeof(value));
    return value;
}

// Overwrites four existing bytes; the range must already lie inside the buffer, as nothing grows
// here.
void StudioModelData::PutInt(size_t offset, int32_t value)
{
    memcpy(m_Bytes.data() + offset, &value, sizeof(value));
}

void StudioModelData::PutFloat(size_t offset, float value)
{
    memcpy(m_Bytes.data() + offset, &value, sizeof(value));
}

// Adds a part at the end and returns its offset from the buffer's start. Null data reserves zeroed
// room to be filled in later. The source must not lie inside this buffer, because the resize may
// move it before the copy.
size_t StudioModelData::Append(const void* data, size_t size)
{
    // Parts start on a 16-byte boundary: a buffer of 410 bytes puts the next part at 416, with
    // zeros between. A part of size zero still gets an offset, equal to the new end of the buffer.
    const size_t at = (m_Bytes.size() + 15) & ~size_t(15);
    m_Bytes.resize(at + size, 0);
    if (data && size)
        memcpy(m_Bytes.data() + at, data, size);
    return at;
}

RuleOp RuleOp::Float(int opcode, float value)
{
    RuleOp op{opcode, 0};
    // The operand keeps the float's bit pattern, not its rounded value, so 1.0f is stored as
    // 0x3F800000.
    memcpy(&op.operand, &value, sizeof(value));
    return op;
}

namespace {

// Offset of target from a record, as the model data stores it.
int32_t Relative(size_t target, size_t record)
{
    // Subtracts in signed 64 bits, since a target may lie before its record: target 0 seen from a
    // record at 840 gives -840.
    return int32_t(int64_t(target) - int64_t(record));
}

// count records of size bytes, each starting with its own index.
std::vector<uint8_t> IndexedRecords(int count, size_t size)
{
    std::vector<uint8_t> bytes(size_t(count) * size, 0);
    // The index in the first four bytes lets a reader tell the otherwise zero records apart.
    for (int i = 0; i < count; ++i)
        memcpy(bytes.data() + size_t(i) * size, &i, sizeof(i));
    return bytes;
}

}  // namespace

namespace {

void PlaceLocalHierarchies(StudioModelData& data, size_t record, const std::vector<LocalHierarchyDef>& links)
{
    // The whole table is reserved before the loop, so the local animations appended inside it land
    // behind the table and the links stay contiguous.
    const size_t table = data.Append(nullptr, links.size() * kBoneLinkSize);
    for (size_t i = 0; i < links.size(); ++i)
    {
        const LocalHierarchyDef& link = links[i];
        const size_t at = table + i * kBoneLinkSize;
        data.PutInt(at, link.bone);
        data.PutInt(at + 4, link.newParent);
        data.PutFloat(at + 8, link.start);
        data.PutFloat(at + 12, link.peak);
        data.PutFloat(at + 16, link.tail);
        data.PutFloat(at + 20, link.end);
        data.PutInt(at + 24, link.firstFrame);
        // The offset counts from this link, not from the animation record. A link without a local
        // animation keeps offset zero.
        if (!link.localAnim.empty())
            data.PutInt(at + kLinkLocalAnim, Relative(data.Append(link.localAnim.data(), link.localAnim.size()), at));
    }
    data.PutInt(record + kAnimLinkCount, int32_t(links.size()));
    data.PutInt(record + kAnimLinkOffset, Relative(table, record));
}

// Fields of an IK rule record, and the span IK table's place in the
// animation record.
constexpr size_t kIKRuleType = 4, kIKRuleChain = 8, kIKRuleBone = 12, kIKRuleSlot = 16, kIKRuleHeight = 20,
                 kIKRuleRadius = 24, kIKRuleFloor = 28, kIKRuleCompressedError = 60, kIKRuleFirstFrame = 68,
                 kIKRuleErrorTable = 72, kIKRuleStart = 76, kIKRuleFootBox = 100, kIKRuleAttachmentName = 120;
// An error entry is a 12-byte position followed by a 16-byte rotation, 28 bytes together. A span
// rule is six 16-bit fields, 12 bytes.
constexpr size_t kIKErrorSize = 28, kAnimSpanIKOffset = 28, kSpanIKSize = 12;

// Fills a rule record that already exists and carries its index in the first four bytes, which are
// left alone here. The optional parts are appended behind, with offsets counted from this rule.
void PlaceIKRule(StudioModelData& data, size_t at, const IKRuleDef& rule)
{
    data.PutInt(at + kIKRuleType, rule.type);
    data.PutInt(at + kIKRuleChain, rule.chain);
    data.PutInt(at + kIKRuleBone, rule.bone);
    data.PutInt(at + kIKRuleSlot, rule.slot);
    data.PutFloat(at + kIKRuleHeight, rule.height);
    data.PutFloat(at + kIKRuleRadius, rule.radius);
    data.PutFloat(at + kIKRuleFloor, rule.floor);
    data.PutInt(at + kIKRuleFirstFrame, rule.firstFrame);
    // The four times go into consecutive floats, at 76, 80, 84 and 88 of the rule.
    const float window[4] = {rule.start, rule.peak, rule.tail, rule.end};
    for (size_t i = 0; i < 4; ++i)
        data.PutFloat(at + kIKRuleStart + 4 * i, window[i]);
    data.PutFloat(at + kIKRuleFootBox, rule.footBox[0]);
    data.PutFloat(at + kIKRuleFootBox + 4, rule.footBox[1]);
    if (!rule.errors.empty())
    {
        // Entry i starts at table + 28 * i, with the rotation 12 bytes further, so entry 2 has its
        // position at 56 and its rotation at 68. Without errors the table offset stays zero.
        const size_t table = data.Append(nullptr, rule.errors.size() * kIKErrorSize);
        for (size_t i = 0; i < rule.errors.size(); ++i)
        {
            memcpy(data.Bytes() + table + i * kIKErrorSize, &rule.errors[i].position, 12);
            memcpy(data.Bytes() + table + i * kIKErrorSize + 12, &rule.errors[i].rotation, 16);
        }
        data.PutInt(at + kIKRuleErrorTable, Relative(table, at));
    }
    if (!rule.compressedError.empty())
        data.PutInt(at + kIKRuleCompressedError,
                    Relative(data.Append(rule.compressedError.data(), rule.compressedError.size()), at));
    // The extra byte copies the terminating zero, which a reader needs to find the end of the
    // name.
    if (!rule.attachmentName.empty())
        data.PutInt(at + kIKRuleAttachmentName,
                    Relative(data.Append(rule.attachmentName.c_str(), rule.attachmentName.size() + 1), at));
}

void PlaceSpanIKRules(StudioModelData& data, size_t record, const std::vector<SpanIKRuleDef>& spans)
{
    const size_t table = data.Append(nullptr, spans.size() * kSpanIKSize);
    for (size_t i = 0; i < spans.size(); ++i)
    {
        const SpanIKRuleDef& span = spans[i];
        // Chain and slot go through int16_t, so -1 is stored as 0xFFFF. The window times are
        // stored in half precision and should be values it can hold exactly, such as 0.25.
        const uint16_t fields[6] = {uint16_t(int16_t(span.chain)), uint16_t(int16_t(span.slot)),
                                    HalfBits(span.start), HalfBits(span.peak), HalfBits(span.tail),
                                    HalfBits(span.end)};
        memcpy(data.Bytes() + table + i * kSpanIKSize, fields, sizeof(fields));
    }
    data.PutInt(record + kAnimSpanIKOffset, Relative(table, record));
}

}  // namespace

// Changes the bone added last, as do BoneScales and BoneAlignment, so a bone must have been added
// before. Returning the builder lets the calls be chained.
StudioModelBuilder& StudioModelBuilder::BonePose(const Vec3& position, const Quat& rotation, const RadianAngles& angles)
{
    m_Bones.back().position = position;
    m_Bones.back().rotation = rotation;
    m_Bones.back().angles = angles;
    return *this;
}

StudioModelBuilder& StudioModelBuilder::BoneScales(const Vec3& positionScale, const Vec3& rotationScale)
{
    m_Bones.back().positionScale = positionScale;
    m_Bones.back().rotationScale = rotationScale;
    return *this;
}

StudioModelBuilder& StudioModelBuilder::BoneAlignment(const Quat& alignment)
{
    m_Bones.back().alignment = alignment;
    return *this;
}

// Fills the bone records that Build has already reserved. The extension offset matters just for
// the column table, and Build reserves an extension whenever columns are wanted.
void StudioModelBuilder::PlaceBones(StudioModelData& data, size_t extension) const
{
    for (size_t i = 0; i < m_Bones.size(); ++i)
    {
        const BoneSpec& bone = m_Bones[i];
        const size_t at = data.m_TableOffsets[StudioModelData::BONE] + i * kBoneSize;
        data.PutInt(at + kBoneParent, bone.parent);
        data.PutInt(at + kBoneFlags, bone.flags);
        // The copy sizes are the sizes in the file format: 12 bytes for three floats and 16 for
        // four. The members of BoneSpec must have that same plain layout.
        memcpy(data.Bytes() + at + kBonePosition, &bone.position, 12);
        memcpy(data.Bytes() + at + kBoneRotation, &bone.rotation, 16);
        memcpy(data.Bytes() + at + kBoneAngles, &bone.angles, 12);
        memcpy(data.Bytes() + at + kBonePositionScale, &bone.positionScale, 12);
        memcpy(data.Bytes() + at + kBoneRotationScale, &bone.rotationScale, 12);
        memcpy(data.Bytes() + at + kBoneAlignment, &bone.alignment, 16);
    }
    if (m_BoneColumns)
        PlaceBoneColumns(data, extension);
}

// The column table: a header of array offsets (from the table), then one
// array per field.
void StudioModelBuilder::PlaceBoneColumns(StudioModelData& data, size_t extension) const
{
    const size_t count = m_Bones.size();
    // The header is reserved first and kept as an offset, so it can still be patched after the
    // arrays have been appended and the buffer has moved.
    const size_t table = data.Append(nullptr, kColumnTableSize);
    data.PutInt(extension + kExtensionColumns, Relative(table, extension));
    // Copies one member of each bone into an array of its own. The member pointer picks the field,
    // and entry i belongs to bone i, so the bone order matches the record table.
    const auto placeArray = [&](size_t field, size_t entrySize, auto member) {
        const size_t at = data.Append(nullptr, count * entrySize);
        for (size_t i = 0; i < count; ++i)
            memcpy(data.Bytes() + at + i * entrySize, &(m_Bones[i].*member), entrySize);
        data.PutInt(table + field, Relative(at, table));
    };
    // The first argument is the place of the array's offset in the table header. The slots at 0, 8
    // and 24 are not written and stay zero.
    placeArray(4, 4, &BoneSpec::flags);
    placeArray(12, 12, &BoneSpec::position);
    placeArray(16, 16, &BoneSpec::rotation);
    placeArray(20, 12, &BoneSpec::angles);
    placeArray(28, 12, &BoneSpec::positionScale);
    placeArray(32, 12, &BoneSpec::rotationScale);
    placeArray(36, 16, &BoneSpec::alignment);
}

// Fills the reserved animation records and appends what they refer to. Parts stored in the model
// get an offset from the animation record; parts said to live elsewhere get the offset from the
// definition, written unchanged.
void StudioModelBuilder::PlaceAnimationParts(StudioModelData& data) const
{
    for (size_t i = 0; i < m_Animations.size(); ++i)
    {
        const AnimationDef& anim = m_Animations[i];
        const size_t record = data.m_TableOffsets[StudioModelData::ANIMATION] + i * kAnimationSize;
        // The way back from the record to the header is negative, because the header lies at
        // offset 0 in front of it.
        data.PutInt(record + kAnimHeader, Relative(0, record));
        data.PutInt(record + kAnimName, Relative(data.Append(anim.name.c_str(), anim.name.size() + 1), record));
        data.PutFloat(record + kAnimFps, anim.framesPerSecond);
        data.PutInt(record + kAnimFrames, anim.frameCount);
        data.PutInt(record + kAnimBlock, anim.block);
        // Data is embedded just for block 0 with bytes given. Otherwise the block number and
        // dataOffset are stored as they are, which lets a test describe data in another block or
        // an offset of its own choosing.
        const bool inModel = anim.block == 0 && !anim.data.empty();
        data.PutInt(record + kAnimData,
                    inModel ? Relative(data.Append(anim.data.data(), anim.data.size()), record) : anim.dataOffset);

        data.PutInt(record + kAnimFramesPerSection, anim.framesPerSection);
        if (!anim.sections.empty())
        {
            // The section data is appended first and the table last, because the table needs the
            // finished offsets. Those offsets count from the animation record, not from the table
            // entry.
            std::vector<int32_t> table;
            for (const AnimSectionDef& section : anim.sections)
            {
                const bool placed = section.block == 0 && !section.bytes.empty();
                table.push_back(section.block);
                table.push_back(placed ? Relative(data.Append(section.bytes.data(), section.bytes.size()), record)
                                       : section.offset);
            }
            // Each section contributes two ints, its block and its offset, which makes the eight
            // bytes of an entry.
            const size_t at = data.Append(table.data(), anim.sections.size() * kSectionEntrySize);
            data.PutInt(record + kAnimSections, Relative(at, record));
        }

        // Written-out rules take precedence over a bare count. With only a count, the records hold
        // nothing but their indices.
        const int ruleCount = anim.ikRules.empty() ? anim.ruleCount : int(anim.ikRules.size());
        data.PutInt(record + kAnimRuleCount, ruleCount);
        // Exactly one of the two rule offsets is written: from the record when the rules are in
        // the model, or the given block offset otherwise. The other keeps zero, and that shows a
        // reader where to look.
        if (ruleCount > 0 && anim.rulesInModel)
        {
            const std::vector<uint8_t> rules = IndexedRecords(ruleCount, kRuleRecordSize);
            const size_t table = data.Append(rules.data(), rules.size());
            data.PutInt(record + kAnimRuleOffset, Relative(table, record));
            for (size_t r = 0; r < anim.ikRules.size(); ++r)
                PlaceIKRule(data, table + r * kRuleRecordSize, anim.ikRules[r]);
        }
        else
        {
            data.PutInt(record + kAnimRuleBlockOffset, anim.ruleBlockOffset);
        }
        if (!anim.spanIKRules.empty())
            PlaceSpanIKRules(data, record, anim.spanIKRules);

        data.PutInt(record + kAnimFlags, anim.flags);
        // Both 16-bit fields are written in one copy, which works because they are neighbours, as
        // the assertion below checks.
        int16_t spanFields[2] = {int16_t(anim.spanFrameCount), int16_t(anim.spanCount)};
        memcpy(data.Bytes() + record + kAnimSpanFrames, spanFields, sizeof(spanFields));
        static_assert(kAnimSpanCount == kAnimSpanFrames + 2, "span fields are adjacent");
        if (!anim.spanData.empty())
            data.PutInt(record + kAnimSpanOffset, Relative(data.Append(anim.spanData.data(), anim.spanData.size()), record));

        if (!anim.localHierarchies.empty())
        {
            PlaceLocalHierarchies(data, record, anim.localHierarchies);
            // Full link definitions replace the count-only form below. This skips the rest of the
            // loop body, so a new step that should run for each animation belongs above this
            // branch.
            continue;
        }
        data.PutInt(record + kAnimLinkCount, anim.boneLinkCount);
        // A block offset of zero asks for placeholder links in the model, so a count of 3 appends
        // 144 bytes. With another offset, or no links, the given offset is stored unchanged.
        if (anim.boneLinkCount > 0 && anim.boneLinkBlockOffset == 0)
        {
            const std::vector<uint8_t> links = IndexedRecords(anim.boneLinkCount, kBoneLinkSize);
            data.PutInt(record + kAnimLinkOffset, Relative(data.Append(links.data(), links.size()), record));
        }
        else
        {
            data.PutInt(record + kAnimLinkOffset, anim.boneLinkBlockOffset);
        }
    }
}

void StudioModelBuilder::PlaceControllersAndRules(StudioModelData& data) const
{
    // Bytes of a controller that are not set below stay zero. With no controllers the header still
    // gets a nonzero offset, so a reader has to go by the count.
    const size_t boneControllers = data.Append(nullptr, m_BoneControllers.size() * kBoneControllerSize);
    for (size_t i = 0; i < m_BoneControllers.size(); ++i)
    {
        const BoneControllerDef& controller = m_BoneControllers[i];
        const size_t at = boneControllers + i * kBoneControllerSize;
        data.PutInt(at, controller.bone);
        data.PutInt(at + 4, controller.type);
        data.PutFloat(at + 8, controller.start);
        data.PutFloat(at + 12, controller.end);
        data.PutInt(at + 20, controller.input);
    }
    data.PutInt(kBoneControllerCount, int32_t(m_BoneControllers.size()));
    // Offsets in the header count from the buffer's start, so the value returned by Append is
    // stored directly.
    data.PutInt(kBoneControllerOffset, int32_t(boneControllers));

    data.PutInt(kRuleOutputCount, m_RuleOutputCount);
    // These are separate from the bone controllers above: records of 20 bytes with the input index
    // at 8 and the range at 12 and 16. The first eight bytes stay zero.
    const size_t controllers = data.Append(nullptr, m_Controllers.size() * kControllerSize);
    for (size_t i = 0; i < m_Controllers.size(); ++i)
    {
        const size_t at = controllers + i * kControllerSize;
        data.PutInt(at + 8, m_Controllers[i].inputIndex);
        data.PutFloat(at + 12, m_Controllers[i].min);
        data.PutFloat(at + 16, m_Controllers[i].max);
    }
    data.PutInt(kControllerCount, int32_t(m_Controllers.size()));
    data.PutInt(kControllerOffset, int32_t(controllers));

    const size_t rules = data.Append(nullptr, m_Rules.size() * kRuleSize);
    for (size_t i = 0; i < m_Rules.size(); ++i)
    {
        const RuleDef& rule = m_Rules[i];
        const size_t at = rules + i * kRuleSize;
        // Opcode and operand alternate, eight bytes for each operation. The operand is copied as
        // raw bits, so a float made with RuleOp::Float arrives unchanged.
        std::vector<int32_t> ops;
        for (const RuleOp& op : rule.ops)
        {
            ops.push_back(op.opcode);
            ops.push_back(op.operand);
        }
        // The operations are appended inside the loop, behind the already reserved rule table.
        // Their offset counts from the rule, while the table's own offset in the header is
        // absolute.
        const size_t opsAt = data.Append(ops.data(), rule.ops.size() * kRuleOpSize);
        data.PutInt(at, rule.output);
        data.PutInt(at + 4, int32_t(rule.ops.size()));
        data.PutInt(at + 8, Relative(opsAt, at));
    }
    data.PutInt(kRuleCount, int32_t(m_Rules.size()));
    data.PutInt(kRuleOffset, int32_t(rules));
}

// Records of the bone, the driver count and the drivers' offset (from the
// record), each followed by its drivers.
void StudioModelBuilder::PlaceDrivenBones(StudioModelData& data, size_t extension) const
{
    // Needs a valid extension offset, which Build provides as soon as there is a driven bone. Of
    // the 24 bytes in a record the first 12 are filled; the rest stay zero.
    const size_t table = data.Append(nullptr, m_DrivenBones.size() * kDrivenBoneSize);
    for (size_t i = 0; i < m_DrivenBones.size(); ++i)
    {
        const DrivenBoneDef& driven = m_DrivenBones[i];
        const size_t at = table + i * kDrivenBoneSize;
        const size_t drivers = data.Append(nullptr, driven.drivers.size() * kDriverSize);
        data.PutInt(at, driven.bone);
        data.PutInt(at + 4, int32_t(driven.drivers.size()));
        data.PutInt(at + 8, Relative(drivers, at));
        for (size_t d = 0; d < driven.drivers.size(); ++d)
        {
            const DriverDef& driver = driven.drivers[d];
            const size_t entry = drivers + d * kDriverSize;
            data.PutInt(entry, driver.component);
            data.PutInt(entry + 4, driver.controller);
            data.PutFloat(entry + 8, driver.min);
            data.PutFloat(entry + 12, driver.max);
        }
    }
    data.PutInt(extension + kExtensionDrivenCount, int32_t(m_DrivenBones.size()));
    data.PutInt(extension + kExtensionDrivenOffset, Relative(table, extension));
}

// Works in two phases. The size of the fixed part is computed and allocated at once, so its fields
// can be written at known offsets; the Place functions then append behind it. The order of those
// calls decides where parts land in the buffer.
std::unique_ptr<StudioModelData> StudioModelBuilder::Build() const
{
    auto model = std::make_unique<StudioModelData>();
    const size_t nodeCount = m_NodeNames.size();

    // Tables one after the other behind the header.
    const std::pair<StudioModelData::Kind, std::pair<size_t, size_t>> tables[] = {
        {StudioModelData::BONE, {m_Bones.size(), kBoneSize}},
        {StudioModelData::SEQUENCE, {m_Sequences.size(), kSequenceSize}},
        {StudioModelData::ANIMATION, {m_Animations.size(), kAnimationSize}},
        {StudioModelData::ATTACHMENT, {m_AttachmentBones.size(), kAttachmentSize}},
        {StudioModelData::POSE_PARAMETER, {m_PoseParameters.size(), kPoseSize}},
        {StudioModelData::LOCK, {size_t(m_LockCount), kLockSize}},
    };
    // The arrays are indexed by the kind itself, which starts at BONE with 1, so slot 0 is unused.
    model->m_TableOffsets.assign(StudioModelData::LOCK + 1, 0);
    model->m_RecordSizes.assign(StudioModelData::LOCK + 1, 0);
    size_t end = kHeaderSize;
    // With two bones, the bone table starts at 408 and the sequence table at 408 + 2 * 216 = 840.
    // An empty table shares its offset with the one that follows.
    for (const auto& table : tables)
    {
        model->m_TableOffsets[table.first] = end;
        model->m_RecordSizes[table.first] = table.second.second;
        end += table.second.first * table.second.second;
    }
    // Four bytes per node hold the name offsets, followed by one byte for each pair of nodes. With
    // three nodes and a name table at 840, the transitions start at 852 and end at 861, and
    // alignment moves the next part to 864.
    const size_t nameTable = end;
    const size_t transitionTable = nameTable + 4 * nodeCount;
    size_t strings = AlignUp(transitionTable + nodeCount * nodeCount);
    // Zero stands for no extension, which cannot clash with a real position because the header
    // occupies the start of the buffer. The condition has to cover each feature that writes into
    // the extension.
    const size_t extension = m_FullName.empty() && !m_BoneColumns && m_DrivenBones.empty() ? 0 : strings;
    if (extension)
        strings += kExtensionSize;

    // Counts the strings with their terminators, so the copies below stay inside the buffer. This
    // sum must be kept in step with what is written after the extension block.
    size_t size = strings;
    for (const std::string& name : m_NodeNames)
        size += name.size() + 1;
    size += m_FullName.size() + 1;
    model->m_Bytes.assign(AlignUp(size), 0);

    StudioModelData& data = *model;
    data.PutInt(kChecksum, m_Checksum);
    // At most 63 characters are copied. The buffer starts out zeroed, so a longer name is cut but
    // still ends with a zero byte.
    strncpy(reinterpret_cast<char*>(data.Bytes() + kName), m_Name.c_str(), 63);
    data.PutInt(kStampA, m_StampA);
    data.PutInt(kStampB, m_StampB);
    data.PutInt(kIncludeCount, m_IncludeModelCount);
    data.PutInt(kCacheHandle, m_CacheHandle);

    // These pairs must follow the same order as the tables above and as the Kind values, because
    // the loop uses one index for all three.
    const std::pair<size_t, size_t> countFields[] = {
        {kBoneCount, kBoneOffset},         {kSequenceCount, kSequenceOffset}, {kAnimationCount, kAnimationOffset},
        {kAttachmentCount, kAttachmentOffset}, {kPoseCount, kPoseOffset},     {kLockCount, kLockOffset},
    };
    for (size_t kind = StudioModelData::BONE; kind <= StudioModelData::LOCK; ++kind)
    {
        const size_t count = tables[kind - 1].second.first;
        data.PutInt(countFields[kind - 1].first, int32_t(count));
        data.PutInt(countFields[kind - 1].second, int32_t(data.m_TableOffsets[kind]));
    }
    for (size_t i = 0; i < m_Sequences.size(); ++i)
    {
        const size_t at = data.m_TableOffsets[StudioModelData::SEQUENCE] + i * kSequenceSize;
        const SequenceSpec& wanted = m_Sequences[i];
        // Sequence fields are written at fixed byte offsets in the reserved record. Fields not set
        // here stay zero until a later step or one of the setters below fills them.
        data.PutInt(at + 12, wanted.flags);
        data.PutInt(at + 16, wanted.activity);
        data.PutInt(at + 20, wanted.activityWeight);
        data.PutInt(at + 112, wanted.entryNode);
        data.PutInt(at + 116, wanted.exitNode);
        data.PutInt(at + kSequenceIKRuleCount, wanted.ikRuleCount);
    }
    // The bone index sits eight bytes into the attachment record. The matrix behind it stays zero
    // unless SetAttachmentMatrix is called.
    for (size_t i = 0; i < m_AttachmentBones.size(); ++i)
        data.PutInt(data.m_TableOffsets[StudioModelData::ATTACHMENT] + i * kAttachmentSize + 8, m_AttachmentBones[i]);
    for (size_t i = 0; i < m_PoseParameters.size(); ++i)
    {
        const size_t at = data.m_TableOffsets[StudioModelData::POSE_PARAMETER] + i * kPoseSize;
        memcpy(data.Bytes() + at + 8, &m_PoseParameters[i].start, 4);
        memcpy(data.Bytes() + at + 12, &m_PoseParameters[i].end, 4);
    }

    data.PutInt(kNodeCount, int32_t(nodeCount));
    data.PutInt(kNodeNameOffset, int32_t(nameTable));
    data.PutInt(kTransitionOffset, int32_t(transitionTable));
    // Runs through the string area, where the names lie back to back without padding. After the
    // loop it marks the place of the full name.
    size_t next = strings;
    for (size_t i = 0; i < nodeCount; ++i)
    {
        data.PutInt(nameTable + 4 * i, int32_t(next));
        memcpy(data.Bytes() + next, m_NodeNames[i].c_str(), m_NodeNames[i].size() + 1);
        next += m_NodeNames[i].size() + 1;
    }
    // Nodes are numbered from 1, with rows for the start and columns for the goal. With three
    // nodes, going from 2 to 3 writes byte 1 * 3 + 2 = 5. Pairs without a transition keep zero.
    for (const TransitionSpec& transition : m_Transitions)
        data.Bytes()[transitionTable + size_t(transition.from - 1) * nodeCount + size_t(transition.to - 1)] = transition.value;

    if (extension)
    {
        data.PutInt(kExtensionOffset, int32_t(extension));
        if (!m_FullName.empty())
        {
            // Unlike the node names, which have absolute offsets, the full name is found by an
            // offset from the extension block.
            data.PutInt(extension + kExtensionFullName, int32_t(next - extension));
            memcpy(data.Bytes() + next, m_FullName.c_str(), m_FullName.size() + 1);
        }
    }
    // From here on parts are appended, so the buffer may move and pointers into it must not be
    // kept across these calls.
    PlaceBones(data, extension);
    // The index in this list is the sequence index. A sequence without weights is skipped and
    // keeps offset zero.
    for (size_t i = 0; i < m_SequenceBoneWeights.size(); ++i)
    {
        const std::vector<float>& weights = m_SequenceBoneWeights[i];
        if (weights.empty())
            continue;
        const size_t record = data.m_TableOffsets[StudioModelData::SEQUENCE] + i * kSequenceSize;
        const size_t at = data.Append(weights.data(), weights.size() * sizeof(float));
        data.PutInt(record + kSequenceBoneWeights, Relative(at, record));
    }
    PlaceAnimationParts(data);
    PlaceControllersAndRules(data);
    // Guarded because the function writes into the extension block; the same condition makes sure
    // that block exists.
    if (!m_DrivenBones.empty())
        PlaceDrivenBones(data, extension);
    PlacePosingParts(data);
    return model;
}

namespace {

constexpr size_t kIKChainCount = 284, kIKChainOffset = 288, kIKChainSize = 16, kIKLinkSize = 28;
constexpr size_t kSequenceLayerCount = 148, kSequenceLayerOffset = 152, kLayerSize = 24;
constexpr size_t kSequenceLockCount = 164, kSequenceLockOffset = 168;

// Writes the first 12 of a lock's 32 bytes. Model locks and sequence locks share this layout, so
// both go through here.
void PutLock(StudioModelData& data, size_t at, const LockDef& lock)
{
    data.PutInt(at, lock.chain);
    data.PutFloat(at + 4, lock.positionWeight);
    data.PutFloat(at + 8, lock.localRotationWeight);
}

}  // namespace

// Adds the IK chains, locks and layers. It relies on the lock and sequence tables Build has
// already placed, and appends the chain table and the per-sequence lists itself.
void StudioModelBuilder::PlacePosingParts(StudioModelData& data) const
{
    const size_t chains = data.Append(nullptr, m_IKChains.size() * kIKChainSize);
    for (size_t i = 0; i < m_IKChains.size(); ++i)
    {
        const IKChainDef& chain = m_IKChains[i];
        // A chain has exactly three links, for root, middle and end bone. They are appended behind
        // the whole chain table, and their offset counts from the chain record.
        const size_t links = data.Append(nullptr, 3 * kIKLinkSize);
        const size_t at = chains + i * kIKChainSize;
        data.PutInt(at + 8, 3);
        data.PutInt(at + 12, Relative(links, at));
        data.PutInt(links, chain.root);
        // The knee vector is stored in the root link, right after its bone index; the other two
        // links leave that field zero.
        memcpy(data.Bytes() + links + 4, &chain.knee, sizeof(Vec3));
        data.PutInt(links + kIKLinkSize, chain.middle);
        data.PutInt(links + 2 * kIKLinkSize, chain.end);
    }
    data.PutInt(kIKChainCount, int32_t(m_IKChains.size()));
    data.PutInt(kIKChainOffset, int32_t(chains));

    // These go into the table that Build sized from m_LockCount, so the list must not hold more
    // locks than that.
    for (size_t i = 0; i < m_ModelLocks.size(); ++i)
        PutLock(data, data.m_TableOffsets[StudioModelData::LOCK] + i * kLockSize, m_ModelLocks[i]);

    // Each sequence has its own list here, found by index. An empty list still writes a count of
    // zero and an offset, so the count is what tells a reader that there are no locks.
    for (size_t i = 0; i < m_SequenceLocks.size(); ++i)
    {
        const std::vector<LockDef>& locks = m_SequenceLocks[i];
        const size_t record = data.m_TableOffsets[StudioModelData::SEQUENCE] + i * kSequenceSize;
        const size_t at = data.Append(nullptr, locks.size() * kLockSize);
        for (size_t j = 0; j < locks.size(); ++j)
            PutLock(data, at + j * kLockSize, locks[j]);
        data.PutInt(record + kSequenceLockCount, int32_t(locks.size()));
        data.PutInt(record + kSequenceLockOffset, Relative(at, record));
    }
    for (size_t i = 0; i < m_SequenceLayers.size(); ++i)
    {
        const std::vector<LayerDef>& layers = m_SequenceLayers[i];
        const size_t record = data.m_TableOffsets[StudioModelData::SEQUENCE] + i * kSequenceSize;
        const size_t at = data.Append(nullptr, layers.size() * kLayerSize);
        for (size_t j = 0; j < layers.size(); ++j)
        {
            const LayerDef& layer = layers[j];
            const size_t entry = at + j * kLayerSize;
            // Sequence and pose parameter are 16-bit values sharing the first four bytes; -1 is
            // stored as 0xFFFF. The flags and the four window times fill the remaining 20 of the
            // 24 bytes.
            const int16_t numbers[2] = {int16_t(layer.sequence), int16_t(layer.poseParameter)};
            memcpy(data.Bytes() + entry, numbers, sizeof(numbers));
            data.PutInt(entry + 4, layer.flags);
            data.PutFloat(entry + 8, layer.start);
            data.PutFloat(entry + 12, layer.peak);
            data.PutFloat(entry + 16, layer.tail);
            data.PutFloat(entry + 20, layer.end);
        }
        data.PutInt(record + kSequenceLayerCount, int32_t(layers.size()));
        data.PutInt(record + kSequenceLayerOffset, Relative(at, record));
    }
}

// Turns the record's address into an offset from the buffer's start, which stays valid when a
// later Append moves the buffer.
size_t RecordAt(StudioModelData& data, StudioModelData::Kind kind, int index)
{
    return size_t(static_cast<uint8_t*>(data.Record(kind, index)) - data.Bytes());
}

// Appends a new table of 16-bit entries and points the sequence at it. Calling it again appends
// another table and redirects the offset; the earlier bytes remain in the buffer. Columns and rows
// are stored as given, independent of the number of entries.
void SetGrid(StudioModelData& data, int sequence, int columns, int rows, const std::vector<int16_t>& entries)
{
    const size_t at = data.Append(entries.data(), entries.size() * sizeof(int16_t));
    const size_t record = RecordAt(data, StudioModelData::SEQUENCE, sequence);
    data.PutInt(record + 60, int32_t(at - record));
    data.PutInt(record + 68, columns);
    data.PutInt(record + 72, rows);
}

// The axis is 0 or 1, as each field is a pair of four-byte values. Axis 1 writes its parameter at
// 80, its start at 88 and its end at 96; an axis of 2 would run into the next pair.
void SetAxis(StudioModelData& data, int sequence, int axis, int parameter, float start, float end)
{
    const size_t record = RecordAt(data, StudioModelData::SEQUENCE, sequence);
    data.PutInt(record + 76 + 4 * size_t(axis), parameter);
    data.PutFloat(record + 84 + 4 * size_t(axis), start);
    data.PutFloat(record + 92 + 4 * size_t(axis), end);
}

void SetNoAxes(StudioModelData& data, int sequence)
{
    // Build leaves the parameter fields at zero, which is a valid index, so both axes have to be
    // set to -1 explicitly.
    SetAxis(data, sequence, 0, -1, 0, 0);
    SetAxis(data, sequence, 1, -1, 0, 0);
}

// Stores the keys behind the model as plain floats and writes their offset, counted from the
// sequence record, into the record at 160.
void SetPoseKeys(StudioModelData& data, int sequence, const std::vector<float>& keys)
{
    const size_t at = data.Append(keys.data(), keys.size() * sizeof(float));
    const size_t record = RecordAt(data, StudioModelData::SEQUENCE, sequence);
    data.PutInt(record + 160, int32_t(at - record));
}

std::vector<uint8_t> MakeBlock(size_t size)
{
    return std::vector<uint8_t>(size, 0);
}

void PutBlockInt(std::vector<uint8_t>& block, size_t offset, int32_t value)
{
    // The block keeps its size, so it must already reach at least four bytes past the offset.
    memcpy(block.data() + offset, &value, sizeof(value));
}

void SetMap(CUtlDynArray<int>& map, std::initializer_list<int> values)
{
    // Clears the old entries first, so the map ends up with just the given values, in their order.
    map.RemoveAll();
    for (int value : values)
        map.AddToTail(value);
}

// The new group's index is the old count, so groups are numbered in the order they are added. The
// returned reference points into the list and should not be kept while further groups are added.
IncludeGroup& AddGroup(IncludeModelIndex& index, int cacheHandle)
{
    const int group = index.m_Groups.Count();
    index.m_Groups.SetCount(group + 1);
    index.m_Groups[group].m_CacheHandle = cacheHandle;
    return index.m_Groups[group];
}

void AddSequence(IncludeModelIndex& index, int group, int localIndex)
{
    index.m_Sequences.AddToTail(IncludeSequenceEntry{{0, 0}, group, localIndex});
}

void AddEntry(CUtlDynArray<IncludeModelEntry>& list, int group, int localIndex)
{
    list.AddToTail(IncludeModelEntry{group, localIndex});
}

// ---- Hit boxes and bone surfaces ------------------------------------------------------

void SetBoneSurface(StudioModelData& data, int bone, int physicsBone, int contents, int surfaceProperty)
{
    // Byte offsets within the bone record. Build does not set these three fields, so they are zero
    // until this call.
    constexpr size_t kBonePhysicsBone = 172, kBoneContents = 180, kBoneSurfaceProperty = 184;
    const size_t at = RecordAt(data, StudioModelData::BONE, bone);
    data.PutInt(at + kBonePhysicsBone, physicsBone);
    data.PutInt(at + kBoneContents, contents);
    data.PutInt(at + kBoneSurfaceProperty, surfaceProperty);
}

// Appends the set and its boxes and returns the set's offset. The header is not changed, so the
// caller has to keep the result to reach the set.
size_t AppendHitBoxSet(StudioModelData& data, const std::vector<HitBoxDef>& boxes)
{
    constexpr size_t kSetSize = 12, kSetCount = 4, kSetOffset = 8, kHitBoxSize = 68;
    constexpr size_t kHitBoxBone = 0, kHitBoxGroup = 4, kHitBoxMins = 8, kHitBoxMaxs = 20;
    const size_t set = data.Append(nullptr, kSetSize);
    const size_t table = data.Append(nullptr, boxes.size() * kHitBoxSize);
    data.PutInt(set + kSetCount, int32_t(boxes.size()));
    // Counts from the set, not from the buffer's start. The set takes 12 bytes on a 16-byte
    // boundary and the table starts at the next one, so the offset comes out as 16.
    data.PutInt(set + kSetOffset, int32_t(table - set));
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const size_t at = table + i * kHitBoxSize;
        data.PutInt(at + kHitBoxBone, boxes[i].bone);
        data.PutInt(at + kHitBoxGroup, boxes[i].group);
        memcpy(data.Bytes() + at + kHitBoxMins, &boxes[i].mins, 12);
        memcpy(data.Bytes() + at + kHitBoxMaxs, &boxes[i].maxs, 12);
    }
    return set;
}

// ---- Procedural bones and attachment matrices --------------------------------------

namespace {

// Bytes of one record, written field by field at its byte offsets.
class RecordBytes
{
public:
    // The size is fixed here and the bytes start as zero, so fields that are not written read as
    // zero.
    explicit RecordBytes(size_t size) : m_Bytes(size, 0) {}
    RecordBytes& Int(size_t offset, int32_t value) { return Raw(offset, &value, sizeof(value)); }
    RecordBytes& Float(size_t offset, float value) { return Raw(offset, &value, sizeof(value)); }
    RecordBytes& Vector(size_t offset, const Vec3& value) { return Raw(offset, &value, 12); }
    RecordBytes& Rotation(size_t offset, const Quat& value) { return Raw(offset, &value, 16); }
    // The other writers end up here. Offset plus size must stay within the size given to the
    // constructor. Returning the record lets the writes be chained.
    RecordBytes& Raw(size_t offset, const void* value, size_t size)
    {
        memcpy(m_Bytes.data() + offset, value, size);
        return *this;
    }
    // Places the record in the model data as the bone's procedure.
    void PlaceFor(StudioModelData& data, int bone, int type) const
    {
        // Copies the finished record into the model and gives the bone its offset, counted from
        // the bone record. Writes to this object after that no longer reach the model.
        const size_t at = data.Append(m_Bytes.data(), m_Bytes.size());
        SetBoneProcedure(data, bone, type, int32_t(at - RecordAt(data, StudioModelData::BONE, bone)));
    }

private:
    std::vector<uint8_t> m_Bytes;
};

}  // namespace

// Stores the offset unchanged. A real record needs one counted from the bone record, as PlaceFor
// computes it; a test can also pass a value of its own.
void SetBoneProcedure(StudioModelData& data, int bone, int type, int32_t offset)
{
    constexpr size_t kBoneProcedureType = 164, kBoneProcedureOffset = 168;
    const size_t at = RecordAt(data, StudioModelData::BONE, bone);
    data.PutInt(at + kBoneProcedureType, type);
    data.PutInt(at + kBoneProcedureOffset, offset);
}

void SetDirectionFollowBone(StudioModelData& data, int bone, const DirectionFollowDef& follow)
{
    // The size is two ints, six positions of 12 bytes and six rotations of 16: 8 + 72 + 96 = 176.
    // The positions come first as a block, so rotation i starts at 80 + 16 * i.
    RecordBytes record(176);
    record.Int(0, follow.controlBone).Int(4, follow.axis);
    for (size_t i = 0; i < 6; ++i)
        record.Vector(8 + 12 * i, follow.positions[i]).Rotation(80 + 16 * i, follow.rotations[i]);
    record.PlaceFor(data, bone, 1);
}

void SetTriggerInterpBone(StudioModelData& data, int bone, int controlBone, const std::vector<TriggerDef>& triggers)
{
    constexpr size_t kHeader = 12, kTriggerSize = 48;
    // A trigger takes 4 + 16 + 12 + 16 = 48 bytes, so two triggers make a record of 12 + 96 = 108
    // bytes. The third header int tells where the triggers start, counted from the record.
    RecordBytes record(kHeader + triggers.size() * kTriggerSize);
    record.Int(0, controlBone).Int(4, int32_t(triggers.size())).Int(8, int32_t(kHeader));
    for (size_t i = 0; i < triggers.size(); ++i)
    {
        const size_t at = kHeader + i * kTriggerSize;
        record.Float(at, triggers[i].inverseTolerance).Rotation(at + 4, triggers[i].trigger);
        record.Vector(at + 20, triggers[i].position).Rotation(at + 32, triggers[i].rotation);
    }
    record.PlaceFor(data, bone, 2);
}

// The caller passes the type because the record layout does not depend on it. The 44 bytes are two
// ints and three vectors.
void SetAimBone(StudioModelData& data, int bone, int type, const AimDef& aim)
{
    RecordBytes record(44);
    record.Int(0, aim.parentBone).Int(4, aim.target).Vector(8, aim.aim).Vector(20, aim.up).Vector(32, aim.basePosition);
    record.PlaceFor(data, bone, type);
}

void SetTwistBones(StudioModelData& data, int bone, const TwistDef& twist)
{
    constexpr size_t kHeader = 48, kTargetSize = 36;
    RecordBytes record(kHeader + twist.targets.size() * kTargetSize);
    // Stored as one byte with the value 0 or 1; the three bytes before the axis stay zero.
    const uint8_t inverse = twist.inverse ? 1 : 0;
    record.Raw(0, &inverse, 1).Vector(4, twist.axis).Int(16, twist.controlBone).Rotation(20, twist.baseRotation);
    // The targets follow the 48-byte header directly, and their offset counts from this record.
    // Each takes 4 + 4 + 12 + 16 = 36 bytes, so the second one starts at 84.
    record.Int(36, twist.referenceBone).Int(40, int32_t(twist.targets.size())).Int(44, int32_t(kHeader));
    for (size_t i = 0; i < twist.targets.size(); ++i)
    {
        const TwistTargetDef& target = twist.targets[i];
        const size_t at = kHeader + i * kTargetSize;
        record.Int(at, target.bone).Float(at + 4, target.weight).Vector(at + 8, target.position);
        record.Rotation(at + 20, target.rotation);
    }
    record.PlaceFor(data, bone, 6);
}

// Overwrites the matrix in place, right behind the bone index that Build wrote. Nothing is
// appended, so existing pointers into the model stay valid.
void SetAttachmentMatrix(StudioModelData& data, int attachment, const Matrix3x4& local)
{
    constexpr size_t kAttachmentMatrix = 12;
    memcpy(data.Bytes() + RecordAt(data, StudioModelData::ATTACHMENT, attachment) + kAttachmentMatrix, &local,
           sizeof(local));
}

}  // namespace studiotest
