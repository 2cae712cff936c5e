// The map export of the chambers that stand for a user's, built from the
// shipped item file: the one the default editing session leaves, and the
// largest one with 200 items and 40 wires. The counting pass that every
// editor tick runs for the budget bar, and the full text export that
// compiling runs once, to a text and to a file, against a plain writer of
// the same bytes that formats every number with snprintf (and then writes
// them with fwrite). The two chambers' costs per byte show whether the cost
// grows with the chamber only as its document does. Allocations are counted
// per pass and per item.
#include <benchmark/benchmark.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "bench/benchgamefolder.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/items/editoritemfactory.h"
#include "bench/ratioreport.h"
#include "foundation/utlbuffer.h"
#include "keel/memalloc.h"
#include "tests/support/editorworld.h"
#include "tests/support/shippedchambers.h"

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

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

// The chambers measured, the benchmarks' argument.
constexpr int kDefaultSessionChamber = 0;
constexpr int kFullChamber = 1;

// The chamber from the shipped item file, every wire's search ended, in a
// cleared editor world (the map export and the item classes, no main
// window and so no view); or the benchmark skipped.
bool BuildChamber(benchmark::State& state, int chamber)
{
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    bool built = shippedchambers::ReadShippedItemDefinitions();
    if (built && chamber == kDefaultSessionChamber)
    {
        shippedchambers::BuildDefaultSessionChamber();
        built = shippedchambers::RouteWires();
    }
    else if (built)
        built = shippedchambers::BuildFullChamber();
    if (built)
        return true;
    state.SkipWithError("the chamber could not be built from the shipped item file");
    Factory().Clear();
    return false;
}

// Each chamber in turn, the default session's first.
void ChamberArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(kDefaultSessionChamber)->Arg(kFullChamber)->ArgName("full_chamber");
    benchmark->Unit(benchmark::kMillisecond);
}

void ReportChamber(benchmark::State& state)
{
    state.counters["items"] = Factory().GetItemCount();
    state.counters["routed_wires"] = shippedchambers::CountRoutedWires();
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

// The allocations per item of the full chamber's counting pass and text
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

// The measured export, kept out of line so that a profiler can count the
// measured calls alone, without the warming one (callgrind's calls to it).
[[gnu::noinline]] void MeasuredExport(CUtlText* text) { g_VoxelTestChamber.GetKMXExportString(text); }

}  // namespace

static void BM_CountingPass(benchmark::State& state)
{
    const int chamber = int(state.range(0));
    if (!BuildChamber(state, chamber))
        return;
    g_VoxelTestChamber.GetKMXExportString(nullptr);  // warm
    const int64_t allocationsBefore = g_AllocationCount;
    for (auto _ : state)
        MeasuredExport(nullptr);
    const double allocationsPerItem = ReportAllocations(state, allocationsBefore);
    if (chamber == kFullChamber)
        g_CountingPassAllocationsPerItem = allocationsPerItem;
    ReportChamber(state);
    state.counters["brushes"] = g_ExportStats.world.brushes;
    // The wires' strips and end shapes.
    state.counters["wire_overlays"] = g_ExportStats.connections.overlays;
    Factory().Clear();
}
BENCHMARK(BM_CountingPass)->Apply(ChamberArguments);

// The full text export; the costs per byte of the two chambers are compared.
static void BM_TextExport(benchmark::State& state)
{
    const int chamber = int(state.range(0));
    if (!BuildChamber(state, chamber))
        return;
    {
        // The first export fills the tables the next ones reuse.
        CUtlText warm;
        g_VoxelTestChamber.GetKMXExportString(&warm);
    }
    const int64_t allocationsBefore = g_AllocationCount;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        CUtlText text;
        MeasuredExport(&text);
        bytes += text.CharCount();
    }
    const double allocationsPerItem = ReportAllocations(state, allocationsBefore);
    if (chamber == kFullChamber)
        g_TextExportAllocationsPerItem = allocationsPerItem;
    state.SetBytesProcessed(bytes);
    ReportChamber(state);
    Factory().Clear();
}
BENCHMARK(BM_TextExport)->Apply(ChamberArguments);

static void BM_FileExport(benchmark::State& state)
{
    if (!BuildChamber(state, kFullChamber))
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

// The full chamber's document, split into the pieces the plain writer
// writes; empty, with the benchmark skipped, when it could not be.
static std::vector<DocumentPiece> PiecesOfFullChamber(benchmark::State& state, std::string& document)
{
    if (!BuildChamber(state, kFullChamber))
        return {};
    document = ExportedDocument();
    Factory().Clear();
    std::vector<DocumentPiece> pieces = SplitIntoPieces(document);
    std::string check;
    WritePiecesPlainly(document, pieces, check);
    if (check == document)
        return pieces;
    state.SkipWithError("the plain writer does not give back the document");
    return {};
}

static void BM_SnprintfYardstick(benchmark::State& state)
{
    std::string document;
    const std::vector<DocumentPiece> pieces = PiecesOfFullChamber(state, document);
    if (pieces.empty())
        return;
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
    std::string document;
    const std::vector<DocumentPiece> pieces = PiecesOfFullChamber(state, document);
    if (pieces.empty())
        return;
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
                                   {{"BM_TextExport/full_chamber:1", "BM_SnprintfYardstick", 1.0},
                                    {"BM_FileExport", "BM_SnprintfYardstickThenFwrite", 1.0}},
                                   {{"BM_CountingPass/full_chamber:0", 2.0}, {"BM_CountingPass/full_chamber:1", 2.0}},
                                   {{"BM_TextExport/full_chamber:0", "BM_TextExport/full_chamber:1", 1.3}});
    PrintAllocationsPerItem("BM_CountingPass/full_chamber:1", g_CountingPassAllocationsPerItem,
                            kCountingPassAllocationsPerItemTarget);
    PrintAllocationsPerItem("BM_TextExport/full_chamber:1", g_TextExportAllocationsPerItem,
                            kTextExportAllocationsPerItemTarget);
    return result;
}
