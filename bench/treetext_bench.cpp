// Parsing and writing a chamber-sized tree-text file: a puzzle root with
// voxel rows, items with properties and connections, tens of thousands of
// keys in all.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>

#include "foundation/keyvalues.h"
#include "foundation/utlbuffer.h"

namespace {

// Builds the text of a chamber with the given number of voxel rows and items.
std::string ChamberText(int voxelRows, int items)
{
    std::string text = "\"quindle2_puzzle\"\n{\n\t\"Version\"\t\t\"14\"\n\t\"AppID\"\t\t\"620\"\n"
                       "\t\"Title\"\t\t\"A \\\"benchmark\\\" chamber\"\n\t\"Voxels\"\n\t{\n";
    char line[256];
    for (int i = 0; i < voxelRows; ++i)
    {
        snprintf(line, sizeof(line),
                 "\t\t\"Voxel\"\n\t\t{\n\t\t\t\"Position\"\t\t\"%d %d %d\"\n\t\t\t\"Solid\"\t\t\"%d\"\n"
                 "\t\t\t\"Portal0\"\t\t\"1\"\n\t\t\t\"Portal1\"\t\t\"0\"\n\t\t\t\"Scale\"\t\t\"%f\"\n\t\t}\n",
                 i % 32, (i / 32) % 32, i / 1024, i & 1, 0.25 * (i % 5));
        text += line;
    }
    text += "\t}\n\t\"Items\"\n\t{\n";
    for (int i = 0; i < items; ++i)
    {
        snprintf(line, sizeof(line),
                 "\t\t\"Item\"\n\t\t{\n\t\t\t\"ID\"\t\t\"%d\"\n\t\t\t\"Type\"\t\t\"ITEM_BUTTON_FLOOR\"\n"
                 "\t\t\t\"Deletable\"\t\t\"1\"\n\t\t\t\"VoxelPos\"\t\t\"%d 3 1\"\n\t\t\t\"LocalPos\"\t\t\"0 0 -64\"\n"
                 "\t\t\t\"Properties\"\n\t\t\t{\n\t\t\t\t\"ButtonType\"\t\t\"0\"\n\t\t\t\t\"Angles\"\t\t\"0 90 0\"\n"
                 "\t\t\t}\n",
                 i, i % 24);
        text += line;
        snprintf(line, sizeof(line),
                 "\t\t\t\"Connections\"\n\t\t\t{\n\t\t\t\t\"Connection\"\n\t\t\t\t{\n\t\t\t\t\t\"Receiver\"\t\t\"%d\"\n"
                 "\t\t\t\t\t\"Type\"\t\t\"CONNECTION_STANDARD\"\n\t\t\t\t}\n\t\t\t}\n\t\t}\n",
                 (i + 1) % items);
        text += line;
    }
    text += "\t}\n}\n";
    return text;
}

// About 60 000 keys: 8 000 voxel rows of 6 and 1 000 items of 13.
const std::string& ChamberFile()
{
    static const std::string text = ChamberText(8000, 1000);
    return text;
}

KeyValues* ParseChamber(const std::string& text)
{
    KeyValues* root = new KeyValues("quindle2_puzzle");
    root->EnableEscapes(true);
    CUtlBuffer buf(const_cast<char*>(text.data()), int(text.size()),
                   CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
    root->LoadFromBuffer("chamber.jqc", buf);
    return root;
}

void BM_TreeTextParse(benchmark::State& state)
{
    const std::string& text = ChamberFile();
    for (auto _ : state)
    {
        KeyValues* root = ParseChamber(text);
        benchmark::DoNotOptimize(root);
        KeyValues::Destroy(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TreeTextParse)->Unit(benchmark::kMillisecond);

void BM_TreeTextWrite(benchmark::State& state)
{
    const std::string& text = ChamberFile();
    KeyValues* root = ParseChamber(text);
    int64_t written = 0;
    for (auto _ : state)
    {
        CUtlBuffer out(0, int(text.size()) + 1, CUtlBuffer::TEXT_BUFFER);
        root->RecursiveSaveToBuffer(out);
        written += out.TellPut();
        benchmark::DoNotOptimize(out.Base());
    }
    state.SetBytesProcessed(written);
    KeyValues::Destroy(root);
}
BENCHMARK(BM_TreeTextWrite)->Unit(benchmark::kMillisecond);

}  // namespace
