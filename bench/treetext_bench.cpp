// Parsing and writing a chamber-sized tree-text file: a puzzle root with
// voxel rows, items with properties and connections, tens of thousands of
// keys in all. The same content as JSON through a leading DOM parser and its
// writer is the yardstick.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bench/ratioreport.h"
#include "foundation/keyvalues.h"
#include "foundation/utlbuffer.h"

namespace {

// Builds the text of a chamber with the given number of voxel rows and items.
std::string ChamberText(int voxelRows, int items)
{
    std::string text = "\"quindle2_puzzle\"\n{\n\t\"Version\"\t\t\"14\"\n\t\"AppID\"\t\t\"4107\"\n"
                       "\t\"Title\"\t\t\"A \\\"benchmark\\\" chamber\"\n\t\"Voxels\"\n\t{\n";
    // Every formatted piece has to fit here, since snprintf cuts off what does not. The longest,
    // the first half of an item, comes to about 200 characters with a three-digit ID.
    char line[256];
    for (int i = 0; i < voxelRows; ++i)
    {
        // The row number is spread over x, y and z in base 32, so no two rows share a position:
        // row 1057 gives "1 1 1", Solid 1 and Scale 0.500000.
        snprintf(line, sizeof(line),
                 "\t\t\"Voxel\"\n\t\t{\n\t\t\t\"Position\"\t\t\"%d %d %d\"\n\t\t\t\"Solid\"\t\t\"%d\"\n"
                 "\t\t\t\"Quindle0\"\t\t\"1\"\n\t\t\t\"Quindle1\"\t\t\"0\"\n\t\t\t\"Scale\"\t\t\"%f\"\n\t\t}\n",
                 i % 32, (i / 32) % 32, i / 1024, i & 1, 0.25 * (i % 5));
        text += line;
    }
    text += "\t}\n\t\"Items\"\n\t{\n";
    for (int i = 0; i < items; ++i)
    {
        // This piece leaves the item's block open; the piece after it adds the connections and
        // closes it, so the two must stay together and in this order.
        snprintf(line, sizeof(line),
                 "\t\t\"Item\"\n\t\t{\n\t\t\t\"ID\"\t\t\"%d\"\n\t\t\t\"Type\"\t\t\"ITEM_BUTTON_FLOOR\"\n"
                 "\t\t\t\"Deletable\"\t\t\"1\"\n\t\t\t\"VoxelPos\"\t\t\"%d 3 1\"\n\t\t\t\"LocalPos\"\t\t\"0 0 -64\"\n"
                 "\t\t\t\"Properties\"\n\t\t\t{\n\t\t\t\t\"ButtonType\"\t\t\"0\"\n\t\t\t\t\"Angles\"\t\t\"0 90 0\"\n"
                 "\t\t\t}\n",
                 i, i % 24);
        text += line;
        // The connections form a ring: each item's receiver is the next item, and the last of 1
        // 000, item 999, points back to item 0.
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

// Parses the text into a new tree that the caller owns and releases with KeyValues::Destroy.
KeyValues* ParseChamber(const std::string& text)
{
    KeyValues* root = new KeyValues("quindle2_puzzle");
    // Set before loading, because the Title value holds escaped quotes.
    root->EnableEscapes(true);
    CUtlBuffer buf(const_cast<char*>(text.data()), int(text.size()),
                   CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
    root->LoadFromBuffer("chamber.jqc", buf);
    return root;
}

void BM_TreeTextParse(benchmark::State& state)
{
    // Fetched before the loop, so that building the text on first use is not timed.
    const std::string& text = ChamberFile();
    for (auto _ : state)
    {
        KeyValues* root = ParseChamber(text);
        benchmark::DoNotOptimize(root);
        // Freeing the tree is part of the measured time, as it is in the JSON case, whose document
        // is destroyed at the end of each iteration.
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
        // A new buffer each time, so its allocation is timed too. Its starting size is taken from
        // the source text.
        CUtlBuffer out(0, int(text.size()) + 1, CUtlBuffer::TEXT_BUFFER);
        root->RecursiveSaveToBuffer(out);
        // The rate is based on the bytes really put out, which need not equal the length of the
        // parsed text.
        written += out.TellPut();
        benchmark::DoNotOptimize(out.Base());
    }
    state.SetBytesProcessed(written);
    KeyValues::Destroy(root);
}
BENCHMARK(BM_TreeTextWrite)->Unit(benchmark::kMillisecond);

// The tree as JSON: a block is an object, a value a string; repeated keys
// stay repeated, which a DOM parser keeps in order as well.
void AppendJson(KeyValues* node, std::string& json)
{
    json += '"';
    json += node->KeyName();
    json += "\":";
    // A block without children takes the string path below.
    if (node->FirstChild())
    {
        json += '{';
        for (KeyValues* child = node->FirstChild(); child; child = child->NextSibling())
        {
            AppendJson(child, json);
            if (child->NextSibling())
                json += ',';
        }
        json += '}';
        return;
    }
    json += '"';
    // Only quotes and backslashes are escaped, which is enough for the values ChamberText makes:
    // the title comes out as A \"benchmark\" chamber.
    for (const char* c = node->ReadString(); *c; ++c)
    {
        if (*c == '"' || *c == '\\')
            json += '\\';
        json += *c;
    }
    json += '"';
}

const std::string& ChamberJson()
{
    // Converted once from the parsed tree, so both formats carry the same content. AppendJson
    // writes a bare "key":value member, hence the braces put around it here.
    static const std::string json = [] {
        KeyValues* root = ParseChamber(ChamberFile());
        std::string text = "{";
        AppendJson(root, text);
        text += "}";
        KeyValues::Destroy(root);
        return text;
    }();
    return json;
}

void BM_RapidJsonParse(benchmark::State& state)
{
    const std::string& json = ChamberJson();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(json.c_str(), json.size());
        // A run marked with an error is left out of the recorded samples, so no parse ratio is
        // printed for it.
        if (document.HasParseError())
            state.SkipWithError("the JSON text does not parse");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json.size()));
}
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);

void BM_RapidJsonWrite(benchmark::State& state)
{
    const std::string& json = ChamberJson();
    // Parsed once outside the loop, so that only the writing is timed.
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    int64_t written = 0;
    for (auto _ : state)
    {
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        document.Accept(writer);
        written += int64_t(out.GetSize());
        benchmark::DoNotOptimize(out.GetString());
    }
    state.SetBytesProcessed(written);
}
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The names must match the registered benchmarks, or the pair is left out of the report. Real
    // time is compared: 30 ms against 12 ms prints 2.50x. Missing a target does not change the
    // exit status.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_TreeTextParse", "BM_RapidJsonParse", 3.0},
                                    {"BM_TreeTextWrite", "BM_RapidJsonWrite", 1.0}});
}
