// The map export of the largest chamber with 150 items, 40 wires routed
// between them, six hazard fields and ten barriers across it (208 items
// with the fields' and barriers' extents): the counting pass that every editor tick runs for the budget
// bar, and the full text export that compiling runs once, to a text and to
// a file, against a plain writer of the same bytes that formats every
// number with snprintf (and then writes them with fwrite). The same chamber
// with a fifth and three fifths of its items shows whether the cost per
// byte grows with the items. Allocations are counted per pass and per item.
#include <benchmark/benchmark.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "bench/benchbarriers.h"
#include "bench/benchgamefolder.h"
#include "bench/benchhazards.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "bench/ratioreport.h"
#include "foundation/utlbuffer.h"
#include "keel/memalloc.h"
#include "tests/support/editorworld.h"

// ---- Allocation count -------------------------------------------------------------------
// Every allocation of the program goes to the host allocator, as in the
// plug-in, and adds to one count: the C++ operators' as well as the
// containers'.

namespace {

int64_t g_AllocationCount = 0;

// Forwards to the host allocator it replaces, counting the blocks it hands out.
class CountingMemAlloc final : public IMemAlloc
{
public:
    explicit CountingMemAlloc(IMemAlloc* inner) : m_pInner(inner) {}
    void* Alloc(size_t size) override { return ++g_AllocationCount, m_pInner->Alloc(size); }
    void* Realloc(void* block, size_t size) override { return ++g_AllocationCount, m_pInner->Realloc(block, size); }
    void Free(void* block) override { m_pInner->Free(block); }
    void* Expand(void* block, size_t size) override { return m_pInner->Expand(block, size); }
    void* AllocDebug(size_t size, const char* file, int line) override
    {
        return ++g_AllocationCount, m_pInner->AllocDebug(size, file, line);
    }
    void* ReallocDebug(void* block, size_t size, const char* file, int line) override
    {
        return ++g_AllocationCount, m_pInner->ReallocDebug(block, size, file, line);
    }
    size_t GetSize(void* block) override { return m_pInner->GetSize(block); }

private:
    IMemAlloc* m_pInner;
};

void CountHostAllocations()
{
    static CountingMemAlloc counting(g_pMemAlloc);
    g_pMemAlloc = &counting;
}

}  // namespace

void* operator new(size_t size)
{
    if (void* block = g_pMemAlloc->Alloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { g_pMemAlloc->Free(block); }
void operator delete(void* block, size_t) noexcept { g_pMemAlloc->Free(block); }

namespace {

// Items of three kinds: a sender, a receiver sunk into the floor with two
// overlays, and the goo; and the types the export creates for itself.
const char* const kDefinitions = R"(ItemData
{
Item
{
Type "ITEM_BENCH_SENDER"
Exporting
{
Instances { "0" { Name "instances/bench/sender.kmx" EntityCount "3" BrushCount "1" BrushSideCount "6" } }
TargetName "sender"
Outputs { CONNECTION_STANDARD { Activate "instance:output;OnPressed" Deactivate "instance:output;OnUnpressed" } }
OccupiedVoxels { Voxel { Pos "0 0 0" CollideType "COLLIDE_SOLID" CollideAgainst "COLLIDE_SOLID" } }
ConnectionPoints { Point { Pos "7 3 0" Dir "-1 0 0" SignageOffset "7 1 0" } }
}
}
Item
{
Type "ITEM_BENCH_RECEIVER"
Properties { ConnectionCount { DefaultValue "0" Index "1" } }
Exporting
{
Instances { "0" { Name "instances/bench/receiver.kmx" EntityCount "5" BrushCount "0" BrushSideCount "0" } }
TargetName "receiver"
Inputs { CONNECTION_STANDARD { Activate "instance:input;Open" Deactivate "instance:input;Close" } }
OccupiedVoxels { Voxel { Pos "0 0 0" CollideType "COLLIDE_SOLID" CollideAgainst "COLLIDE_SOLID" } }
ConnectionPoints { Point { Pos "0 3 0" Dir "1 0 0" SignageOffset "0 5 0" } }
EmbeddedVoxels { Voxel { Pos "0 0 0" } }
EmbedFace { Solid { Center "64 32 128" Dimensions "128 64 4" Grid "4x4" } }
Overlay { Material "signage/bench_a" Center "64 32 0" Dimensions "64 64 0" Rotation "0" }
Overlay { Material "signage/bench_b" Center "64 96 0" Dimensions "64 64 0" Rotation "90" }
}
}
Item
{
Type "ITEM_GOO"
Editor { Deletable "0" }
Exporting
{
Instances { "0" { Name "instances/bench/goo.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" } }
TargetName "goo"
OccupiedVoxels { Voxel { Pos "0 0 0" } }
}
}
Item
{
Type "ITEM_POINT_LIGHT"
Editor { Deletable "0" }
Exporting
{
Instances { "0" { Name "instances/bench/light.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" } }
TargetName "light"
}
}
Item
{
Type "ITEM_INDICATOR_TOGGLE"
Editor { Deletable "0" }
Properties { IndicatorName { DefaultValue "" Index "1" } }
Exporting
{
Instances { "0" { Name "instances/bench/toggle.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" } }
TargetName "indicator_toggle"
Inputs { CONNECTION_STANDARD { Activate "instance:input;Activate" Deactivate "instance:input;Deactivate" } }
}
}
}
)";

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

void ReadDefinitions()
{
    CUtlBuffer text;
    text.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
    Factory().ReadItemDefinitions(text);
    benchbarriers::ReadDefinitions();
}

CEditorItemBase* AddOnFloor(const char* type, int x, int y)
{
    return Factory().CreateItemByType(type, IntVector3D(x, y, 0), IntVector3D());
}

// The largest chamber is five fifths; smaller ones keep that share of each
// kind of item: 41 items in one fifth, 126 in three.
constexpr int kLargestChamberFifths = 5;

// Sender and receiver pairs stand in the four-voxel slabs between the glass
// walls (at x = 3, 8, 13, 18 and 23), the sender in the slab's first column
// facing +x and the receiver two voxels on, each a quarter turn from the one
// before, so that most wires have to find their way round to the receiver's
// side. Their rows keep clear of the goo and of the hazard fields.
constexpr int kSlabFirstColumns[] = {4, 9, 14, 19, 0};
constexpr int kPairRows[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23};
constexpr int kSlabs = int(sizeof(kSlabFirstColumns) / sizeof(kSlabFirstColumns[0]));
constexpr int kPairs = 60;
static_assert(kSlabs * int(sizeof(kPairRows) / sizeof(kPairRows[0])) >= kPairs, "a slot for every pair");

IntVector3D SenderVoxel(int pair) { return IntVector3D(kSlabFirstColumns[pair % kSlabs], kPairRows[pair / kSlabs], 0); }

CEditorItemBase* AddTurnedReceiver(int pair)
{
    const IntVector3D facings[] = {IntVector3D(1, 0, 0), IntVector3D(0, 1, 0), IntVector3D(-1, 0, 0),
                                   IntVector3D(0, -1, 0)};
    IntVector3D angles;
    IntAxesToAngles(facings[pair % 4], IntVector3D(0, 0, 1), angles);
    return Factory().CreateItemByType("ITEM_BENCH_RECEIVER", SenderVoxel(pair) + IntVector3D(2, 0, 0), angles);
}

// Frames enough for the wall graph of the largest chamber and for any one
// route search.
constexpr int kMaxSettlingFrames = 100000;

void StepEditorClock() { g_flEditorTime += g_flEditorFrameDelta; }

// The wall graph, then every wire's route search to its end, as the
// editor's ticks run them; false when a wire found no route.
bool RouteWires()
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    g_flEditorFrameDelta = 0.1;
    chamber.MarkGeometryChanged();
    for (int frame = 0; frame < kMaxSettlingFrames && !chamber.IsSurfacePassDone(2); ++frame)
    {
        StepEditorClock();
        chamber.UpdateSurfaceCache();
    }
    bool everyWireRouted = chamber.IsSurfacePassDone(2);
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        // The hazard fields' links to their far ends are connections too.
        auto* wire = dynamic_cast<CEditorItemConnectionAntLine*>(Factory().GetConnection(i));
        if (!wire)
            continue;
        for (int frame = 0; frame < kMaxSettlingFrames && wire->NeedsUpdate(); ++frame)
        {
            StepEditorClock();
            wire->Update();
        }
        everyWireRouted = everyWireRouted && wire->GetRoute().Count() > 0;
    }
    return everyWireRouted;
}

// 25 x 25 x 25 with every fifth wall accepting shots, a goo pool in one
// corner, 60 senders, 60 receivers sunk into the floor, 30 goo items and
// 40 routed wires, then the six hazard fields and the ten barriers; of each
// the share fifths / 5. False when a wire found no route.
bool BuildChamber(int fifths = kLargestChamberFifths)
{
    // A cleared editor world has the map export and the item classes; no
    // main window, and so no view, is open.
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    chamber.ResetGrid();
    chamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    for (int x = 0; x < kVoxelGridCells; ++x)
        for (int y = 0; y < kVoxelGridCells; ++y)
            for (int z = 0; z < kVoxelGridCells; ++z)
                for (int axis = 0; axis < 3; ++axis)
                    chamber.CellAt(IntVector3D(x, y, z)).quindleable[axis] = (x + y + z + axis) % 5 == 0;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 5; ++y)
            chamber.CellAt(IntVector3D(x, y, 0)).gooState = 2;

    ReadDefinitions();
    for (int i = 0; i < 6 * fifths; ++i)
        AddOnFloor("ITEM_GOO", i % 6, i / 6);
    CEditorItemBase* senders[kPairs];
    CEditorItemBase* receivers[kPairs];
    for (int i = 0; i < kPairs * fifths / kLargestChamberFifths; ++i)
    {
        senders[i] = AddOnFloor("ITEM_BENCH_SENDER", SenderVoxel(i).x, SenderVoxel(i).y);
        receivers[i] = AddTurnedReceiver(i);
    }
    for (int i = 0; i < 8 * fifths; ++i)
        Factory().CreateConnection(senders[i], receivers[i], CONNECTION_STANDARD, false, false);

    // Six fields, fizzlers and laser fields in turn, each across the whole
    // chamber along x and up to its ceiling.
    benchhazards::ReadDefinitions();
    benchhazards::PlaceFields(14, (6 * fifths + 2) / 5);

    // Ten barriers: glass walls and grating floors crossing them.
    benchbarriers::PlaceBarriers(fifths);
    chamber.ClearSmallGrid();
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        Factory().GetItem(i)->RefreshAndAddToVoxelGrid();
    return RouteWires();
}

// The chamber with fifths / 5 of its items, or the benchmark skipped: it
// would measure wires that write nothing.
bool BuildChamberWithRoutedWires(benchmark::State& state, int fifths = kLargestChamberFifths)
{
    if (BuildChamber(fifths))
        return true;
    state.SkipWithError("a wire of the chamber found no route");
    Factory().Clear();
    return false;
}

// ---- The yardstick: the document written plainly ---------------------------------------

// A piece of the document: literal bytes, or a number that snprintf prints
// back to the same bytes with its format.
struct DocumentPiece
{
    int start;   // the literal's bytes in the document
    int length;  // 0 for a number
    long long integer;
    double real;
    int decimals;  // digits after the point; 0 prints the integer
};

bool StartsNumber(const std::string& text, size_t at)
{
    const size_t digit = text[at] == '-' ? at + 1 : at;
    if (digit >= text.size() || !isdigit(static_cast<unsigned char>(text[digit])))
        return false;
    // Digits inside names ("tile003f", "id2") stay literal.
    return at == 0 || !(isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_' ||
                        text[at - 1] == '.' || text[at - 1] == '-');
}

// The number at the position: its length, and the piece that prints it; 0
// when snprintf would not give back the same bytes.
size_t ReadNumber(const std::string& text, size_t at, DocumentPiece& piece)
{
    size_t end = at + 1;
    while (end < text.size() && isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    size_t point = std::string::npos;
    if (end + 1 < text.size() && text[end] == '.' && isdigit(static_cast<unsigned char>(text[end + 1])))
    {
        point = end++;
        while (end < text.size() && isdigit(static_cast<unsigned char>(text[end])))
            ++end;
    }
    if (end < text.size() && (isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        return 0;
    const std::string token = text.substr(at, end - at);
    char printed[64];
    piece.length = 0;
    if (point == std::string::npos)
    {
        piece.integer = strtoll(token.c_str(), nullptr, 10);
        snprintf(printed, sizeof(printed), "%lld", piece.integer);
    }
    else
    {
        piece.real = strtod(token.c_str(), nullptr);
        piece.decimals = int(end - point - 1);
        snprintf(printed, sizeof(printed), "%.*f", piece.decimals, piece.real);
    }
    return token == printed ? end - at : 0;
}

std::vector<DocumentPiece> SplitIntoPieces(const std::string& text)
{
    std::vector<DocumentPiece> pieces;
    size_t literalStart = 0;
    for (size_t at = 0; at < text.size();)
    {
        DocumentPiece number = {};
        const size_t length = StartsNumber(text, at) ? ReadNumber(text, at, number) : 0;
        if (length == 0)
        {
            ++at;
            continue;
        }
        if (at > literalStart)
            pieces.push_back(DocumentPiece{int(literalStart), int(at - literalStart), 0, 0.0, 0});
        pieces.push_back(number);
        at += length;
        literalStart = at;
    }
    if (text.size() > literalStart)
        pieces.push_back(DocumentPiece{int(literalStart), int(text.size() - literalStart), 0, 0.0, 0});
    return pieces;
}

// A writer with no structure of its own: literals copied, numbers printed
// with snprintf, into one growing buffer.
void WritePiecesPlainly(const std::string& document, const std::vector<DocumentPiece>& pieces, std::string& out)
{
    char number[64];
    for (const DocumentPiece& piece : pieces)
    {
        if (piece.length > 0)
        {
            out.append(document, size_t(piece.start), size_t(piece.length));
            continue;
        }
        const int length = piece.decimals > 0
                               ? snprintf(number, sizeof(number), "%.*f", piece.decimals, piece.real)
                               : snprintf(number, sizeof(number), "%lld", piece.integer);
        out.append(number, size_t(length));
    }
}

std::string ExportedDocument()
{
    CUtlText text;
    g_VoxelTestChamber.GetKMXExportString(&text);
    return std::string(text.Text(), size_t(text.CharCount()));
}

// The export's file and the plain writer's, in the benchmark's game folder.
constexpr const char* kExportFileName = "largest.kmx";
constexpr const char* kPlainFileName = "plain.kmx";

// The allocations per item of the largest chamber's counting pass and text
// export, printed with their targets after the run.
double g_CountingPassAllocationsPerItem = -1.0;
double g_TextExportAllocationsPerItem = -1.0;
// Once warm, the counting pass allocates nothing per item and the text
// export a few blocks an item.
constexpr double kCountingPassAllocationsPerItemTarget = 0.0;
constexpr double kTextExportAllocationsPerItemTarget = 3.0;

// Reports the pass's allocations, and returns them per item of the chamber.
double ReportAllocations(benchmark::State& state, int64_t allocationsBefore)
{
    const double perPass = double(g_AllocationCount - allocationsBefore) / double(state.iterations());
    const double perItem = perPass / double(Factory().GetItemCount());
    state.counters["allocs_per_pass"] = benchmark::Counter(perPass);
    state.counters["allocs_per_item"] = benchmark::Counter(perItem);
    return perItem;
}

void PrintAllocationsPerItem(const char* name, double perItem, double target)
{
    if (perItem >= 0.0)
        printf("allocations per item %s = %.2f (target at most %g)\n", name, perItem, target);
}

}  // namespace

static void BM_CountingPass(benchmark::State& state)
{
    if (!BuildChamberWithRoutedWires(state))
        return;
    g_VoxelTestChamber.GetKMXExportString(nullptr);  // warm
    const int64_t allocationsBefore = g_AllocationCount;
    for (auto _ : state)
        g_VoxelTestChamber.GetKMXExportString(nullptr);
    g_CountingPassAllocationsPerItem = ReportAllocations(state, allocationsBefore);
    state.counters["brushes"] = g_ExportStats.world.brushes;
    // The wires' strips and end shapes.
    state.counters["wire_overlays"] = g_ExportStats.connections.overlays;
    Factory().Clear();
}
BENCHMARK(BM_CountingPass)->Unit(benchmark::kMillisecond);

// The full text export of the chamber with fifths / 5 of its items.
static void MeasureTextExport(benchmark::State& state, int fifths)
{
    if (!BuildChamberWithRoutedWires(state, fifths))
        return;
    const int64_t allocationsBefore = g_AllocationCount;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        CUtlText text;
        g_VoxelTestChamber.GetKMXExportString(&text);
        bytes += text.CharCount();
    }
    const double allocationsPerItem = ReportAllocations(state, allocationsBefore);
    if (fifths == kLargestChamberFifths)
        g_TextExportAllocationsPerItem = allocationsPerItem;
    state.SetBytesProcessed(bytes);
    state.counters["items"] = Factory().GetItemCount();
    Factory().Clear();
}

static void BM_FullTextExport(benchmark::State& state) { MeasureTextExport(state, kLargestChamberFifths); }
BENCHMARK(BM_FullTextExport)->Unit(benchmark::kMillisecond);

// The fifths of the chamber's items as the argument; the per-byte costs of
// the smallest and the largest are compared.
static void BM_TextExportByItems(benchmark::State& state) { MeasureTextExport(state, int(state.range(0))); }
BENCHMARK(BM_TextExportByItems)->Arg(1)->Arg(3)->Arg(kLargestChamberFifths)->Unit(benchmark::kMillisecond);

static void BM_FileExport(benchmark::State& state)
{
    if (!BuildChamberWithRoutedWires(state))
        return;
    const BenchGameFolder folder;
    const CUtlText path(folder.PathOf(kExportFileName).c_str());
    const int64_t allocationsBefore = g_AllocationCount;
    for (auto _ : state)
    {
        if (!g_VoxelTestChamber.ExportFile(path))
        {
            state.SkipWithError("the file could not be written");
            break;
        }
    }
    ReportAllocations(state, allocationsBefore);
    Factory().Clear();
}
BENCHMARK(BM_FileExport)->Unit(benchmark::kMillisecond);

static void BM_SnprintfYardstick(benchmark::State& state)
{
    if (!BuildChamberWithRoutedWires(state))
        return;
    const std::string document = ExportedDocument();
    Factory().Clear();
    const std::vector<DocumentPiece> pieces = SplitIntoPieces(document);
    {
        std::string check;
        WritePiecesPlainly(document, pieces, check);
        if (check != document)
        {
            state.SkipWithError("the plain writer does not give back the document");
            return;
        }
    }
    int64_t bytes = 0;
    for (auto _ : state)
    {
        std::string out;
        WritePiecesPlainly(document, pieces, out);
        benchmark::DoNotOptimize(out.data());
        bytes += int64_t(out.size());
    }
    state.SetBytesProcessed(bytes);
    state.counters["numbers"] = double(std::count_if(pieces.begin(), pieces.end(),
                                                     [](const DocumentPiece& piece) { return piece.length == 0; }));
}
BENCHMARK(BM_SnprintfYardstick)->Unit(benchmark::kMillisecond);

// The yardstick's document, then written to a file with one fwrite.
static void BM_SnprintfYardstickThenFwrite(benchmark::State& state)
{
    if (!BuildChamberWithRoutedWires(state))
        return;
    const std::string document = ExportedDocument();
    Factory().Clear();
    const std::vector<DocumentPiece> pieces = SplitIntoPieces(document);
    const BenchGameFolder folder;
    const std::string path = folder.PathOf(kPlainFileName);
    for (auto _ : state)
    {
        std::string out;
        WritePiecesPlainly(document, pieces, out);
        FILE* file = fopen(path.c_str(), "wb");
        const bool written = file && fwrite(out.data(), 1, out.size(), file) == out.size();
        if (file)
            fclose(file);
        if (!written)
        {
            state.SkipWithError("the plain file could not be written");
            break;
        }
    }
}
BENCHMARK(BM_SnprintfYardstickThenFwrite)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    CountHostAllocations();
    const int result = RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_FullTextExport", "BM_SnprintfYardstick", 1.0},
                                    {"BM_FileExport", "BM_SnprintfYardstickThenFwrite", 1.0},
                                    {"BM_CountingPass", "BM_SnprintfYardstick", 0.0}},
                                   {{"BM_CountingPass", 2.0}},
                                   {{"BM_TextExportByItems/1", "BM_TextExportByItems/5", 1.3}});
    PrintAllocationsPerItem("BM_CountingPass", g_CountingPassAllocationsPerItem,
                            kCountingPassAllocationsPerItemTarget);
    PrintAllocationsPerItem("BM_FullTextExport", g_TextExportAllocationsPerItem, kTextExportAllocationsPerItemTarget);
    return result;
}
