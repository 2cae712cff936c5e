// Include-model groups of models whose numbers come from the input: a model
// that includes up to three others (each possibly including models in turn,
// itself and each other included), include indices whose groups name any
// cache handle (models the host does not have too) and whose maps and
// entries hold any numbers, and models with any counts of their own records.
// Every question CStudioHdr and the model-data header answer is asked with
// indices inside, at the edges of and far outside their tables, through a
// bound and an unbound group cache. What is checked is that nothing is read
// or written outside the models, the indices or their maps, and that a
// record answered for a model-wide index is one of the models' own.
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "fuzz/modelinput.h"
#include "studio/studio.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using namespace studiotest;
using fuzz::InputReader;

constexpr int kModels = 4;  // cache handles 1 to 4; handle 5 is never there
constexpr int kMaxItems = 4;
constexpr int kMaxMapEntries = 6;

// An index: inside a table of count, at one of its edges, or any number.
int AnyIndex(InputReader& in, int count)
{
    return in.Byte() % 8 != 0 ? in.Index(count) : int(in.Bits32());
}

std::unique_ptr<StudioModelData> Model(InputReader& in, int handle, bool includes)
{
    StudioModelBuilder builder("fuzzed" + std::to_string(handle));
    builder.CacheHandle(handle | (int(in.Byte()) << 16)).Stamps(in.Byte(), in.Byte());
    if (includes)
        builder.IncludeModels(1 + in.Byte() % 3);
    const int bones = in.Byte() % kMaxItems;
    for (int bone = 0; bone < bones; ++bone)
        builder.Bone(in.Index(bones), in.Byte());
    for (int i = in.Byte() % kMaxItems; i > 0; --i)
    {
        SequenceSpec spec;
        spec.flags = in.Byte();
        spec.entryNode = in.Index(kMaxItems);
        spec.exitNode = in.Index(kMaxItems);
        builder.Sequence(spec);
    }
    builder.Animations(in.Byte() % kMaxItems);
    for (int i = in.Byte() % kMaxItems; i > 0; --i)
        builder.Attachment(in.Index(bones));
    for (int i = in.Byte() % kMaxItems; i > 0; --i)
        builder.PoseParameter(in.Small(90), in.Small(90));
    builder.Locks(in.Byte() % kMaxItems);
    const int nodes = in.Byte() % kMaxItems;
    for (int node = 0; node < nodes; ++node)
        builder.Node("node" + std::to_string(node));
    for (int i = in.Byte() % 3; i > 0; --i)
        builder.Transition(1 + in.Byte() % (nodes + 1), 1 + in.Byte() % (nodes + 1), in.Byte());
    if (nodes == 0)
        builder.Node("only");
    return builder.Build();
}

void FillMap(InputReader& in, CUtlDynArray<int>& map)
{
    for (int i = in.Byte() % (kMaxMapEntries + 1); i > 0; --i)
        map.AddToTail(AnyIndex(in, kMaxItems));
}

void FillEntries(InputReader& in, CUtlDynArray<IncludeModelEntry>& list, int groups)
{
    for (int i = in.Byte() % (kMaxMapEntries + 1); i > 0; --i)
        AddEntry(list, AnyIndex(in, groups), AnyIndex(in, kMaxItems));
}

void FillIndex(InputReader& in, IncludeModelIndex& index)
{
    const int groups = in.Byte() % 4;
    for (int group = 0; group < groups; ++group)
    {
        IncludeGroup& record = AddGroup(index, 1 + in.Byte() % (kModels + 1));
        for (CUtlDynArray<int>* map : {&record.m_ModelBoneToGroup, &record.m_GroupBoneToModel,
                                       &record.m_GroupSequenceToModel, &record.m_GroupAnimationToModel,
                                       &record.m_GroupPoseParameterToModel, &record.m_GroupNodeToModel})
            FillMap(in, *map);
    }
    for (int i = in.Byte() % (kMaxMapEntries + 1); i > 0; --i)
        AddSequence(index, AnyIndex(in, groups), AnyIndex(in, kMaxItems));
    for (CUtlDynArray<IncludeModelEntry>* list : {&index.m_Animations, &index.m_Attachments, &index.m_PoseParameters,
                                                  &index.m_Nodes, &index.m_Locks})
        FillEntries(in, *list, groups);
}

// Every record answered lies inside one of the models' data.
class OwnRecords
{
public:
    explicit OwnRecords(const std::vector<std::unique_ptr<StudioModelData>>& models) : m_Models(models) {}
    void Check(const void* record, size_t size) const
    {
        if (!record)
            return;
        const uint8_t* at = static_cast<const uint8_t*>(record);
        for (const auto& model : m_Models)
        {
            const uint8_t* base = model->Bytes();
            if (at >= base && at + size <= base + model->Size())
                return;
        }
        FUZZ_CHECK(!"a record outside every model");
    }

private:
    const std::vector<std::unique_ptr<StudioModelData>>& m_Models;
};

// The questions CStudioHdr and the model-data header both answer, under the
// same names, about one sequence and items of any index.
template <class Model>
void AskAboutSequence(InputReader& in, Model& model, int sequence, const OwnRecords& own)
{
    const int local = AnyIndex(in, kMaxItems);
    own.Check(model.AnimationRecord(AnyIndex(in, kMaxItems)), sizeof(StudioAnimDesc));
    model.SequenceAnimationToModel(sequence, local);
    model.SequenceToModel(sequence, local);
    model.SequencePoseParameterToModel(sequence, local);
    model.SequenceBoneToModel(sequence, local);
    model.AnimationBoneToModel(AnyIndex(in, kMaxItems), local);
    model.SequenceEntryNode(sequence);
    model.SequenceExitNode(sequence);
    own.Check(model.PoseParameterRecord(AnyIndex(in, model.PoseParameterCount())), sizeof(StudioPoseParameter));
    own.Check(model.AttachmentRecord(AnyIndex(in, model.AttachmentCount())), sizeof(StudioAttachment));
    model.AttachmentBoneIndex(AnyIndex(in, model.AttachmentCount()));
    own.Check(model.LockRecord(AnyIndex(in, model.LockRecordCount())), sizeof(StudioIKLock));
    model.NodeNameText(AnyIndex(in, kMaxItems));
    model.NodeTransitionValue(AnyIndex(in, kMaxItems), AnyIndex(in, kMaxItems));
}

void AskEverything(InputReader& in, const CStudioHdr& hdr, const OwnRecords& own)
{
    for (int i = 0; i < 6; ++i)
    {
        const int sequence = AnyIndex(in, hdr.VirtualModelSequenceCount());
        own.Check(hdr.VirtualModelSequenceDesc(sequence), sizeof(StudioSequenceDesc));
        AskAboutSequence(in, hdr, sequence, own);
        hdr.SequenceGroupHeader(sequence);
        hdr.AnimationGroupHeader(AnyIndex(in, kMaxItems));
        hdr.SequenceModelBoneToGroup(sequence, AnyIndex(in, hdr.BoneCount()));
        hdr.GroupStudioHdr(AnyIndex(in, 4));
        hdr.BoneFlags(AnyIndex(in, hdr.BoneCount()));
        hdr.BoneParent(AnyIndex(in, hdr.BoneCount()));
    }
    if (in.Flag())
        hdr.ChangeAttachmentBone(AnyIndex(in, hdr.AttachmentCount()), AnyIndex(in, hdr.BoneCount()));
    hdr.LowestStampA();
    hdr.LowestStampB();
    if (in.Flag())
        hdr.AssignStampA(in.Byte());
    if (in.Flag())
        hdr.AssignStampB(in.Byte());
}

// The same questions straight on the model data, and its flagged sequences.
void AskTheHeader(InputReader& in, StudioModelHeader& header, const OwnRecords& own)
{
    for (int i = 0; i < 3; ++i)
    {
        const int sequence = AnyIndex(in, header.SequenceCount());
        own.Check(header.SequenceRecord(sequence), sizeof(StudioSequenceDesc));
        AskAboutSequence(in, header, sequence, own);
    }
    header.LowestStampA();
    header.CountFlaggedSequences();
    uint16_t flagged[4];
    header.ListFlaggedSequences(flagged, in.Byte() % 5);
    if (in.Flag())
        header.ChangeAttachmentBone(AnyIndex(in, header.AttachmentCount()), AnyIndex(in, kMaxItems));
    if (in.Flag())
        header.AssignStampA(in.Byte());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size, fuzz::kMaxModelInputBytes))
        return 0;
    standin::ModelCache& cache = fuzz::BoundGame().Models();
    cache.ClearCalls();
    InputReader in(data, size);

    std::vector<std::unique_ptr<StudioModelData>> models;
    std::vector<IncludeModelIndex> indices(kModels);
    for (int handle = 1; handle <= kModels; ++handle)
    {
        const bool includes = handle == 1 || in.Flag();
        models.push_back(Model(in, handle, includes));
        if (includes)
            FillIndex(in, indices[size_t(handle - 1)]);
        const bool indexKnown = handle == 1 || in.Byte() % 4 != 0;
        const IncludeModelIndex* index = includes && indexKnown ? &indices[size_t(handle - 1)] : nullptr;
        cache.AddModel(handle, models.back()->Header(), index);
    }
    const OwnRecords own(models);
    {
        CStudioHdr bound(models[0]->Header(), &cache);
        AskEverything(in, bound, own);
        if (in.Flag())
            cache.BumpUnloadCounter();
        if (in.Flag())
            cache.RemoveModel(ModelCacheHandle_t(1 + in.Byte() % kModels));
        AskEverything(in, bound, own);
        CStudioHdr unbound(models[in.Byte() % kModels]->Header(), nullptr);
        AskEverything(in, unbound, own);
    }
    AskTheHeader(in, *models[in.Byte() % kModels]->Header(), own);
    for (int handle = 1; handle <= kModels; ++handle)
        cache.RemoveModel(ModelCacheHandle_t(handle));
    return 0;
}
