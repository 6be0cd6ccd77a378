// Reading the Equipment table: a generated table of 2,000 definitions with firearm, ranged,
// armour and mode parts, read as the configuration database reads it, beside tokenising the same
// text with the keyword loader alone. Compare the bytes_per_second of the pair; the goal is a
// table read within twice the tokenising time.

#include "game/items/Equipment.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int DEFINITION_COUNT = 2000;

const std::string& TableText()
{
    static const std::string text = [] {
        std::vector<Equipment> rows(DEFINITION_COUNT);
        for (int i = 0; i < DEFINITION_COUNT; ++i) {
            Equipment& row = rows[size_t(i)];
            char name[32];
            std::snprintf(name, sizeof name, "Item %d", i);
            row.id = i;
            row.name = name;
            row.equipslot = "Hand";
            row.sortcode = "Firearm";
            row.model = "Tactical/Models/Items/item.txt";
            row.weight = 1.25f + float(i);
            row.firearm = std::make_shared<Firearm>();
            row.ranged = std::make_shared<Ranged>();
            row.ranged->type = "Gun";
            row.armour = std::make_shared<Armours>();
            row.armour->protection.assign(13, 0.5f);
            row.mode = std::make_shared<Modes>();
            row.mode->entries.resize(2);
            row.mode->entries[0].influencer = std::make_shared<Influencer>();
            row.mode->entries[1].melee = std::make_shared<Melee>();
        }
        MDSTextOutStream out(false);
        CMDSStream stream(&out);
        LoadSaveEquipmentList(lsSave | lsOpen | lsClose, &stream, "", rows, lsmTemplate);
        return std::string(out.MemoryText(), out.MemoryTextLength());
    }();
    return text;
}

// The measured work of each side, kept out of line so that a profile shows each one whole.
[[gnu::noinline]] int ReadTable(Loader& loader, std::vector<Equipment>& rows)
{
    CMDSStream stream(&loader);
    return LoadSaveEquipmentList(lsLoad | lsOpen | lsClose, &stream, "", rows, lsmTemplate);
}

[[gnu::noinline]] size_t CountTokens(Loader& loader)
{
    size_t tokens = 0;
    while (loader.ReadToken())
        ++tokens;
    return tokens;
}

// Only the reading is timed: the loader (a private copy of the text) is made before and the rows
// read are destroyed after, with the timer paused.
void ReadEquipmentTable(benchmark::State& state)
{
    const std::string& text = TableText();
    for (auto _ : state) {
        state.PauseTiming();
        auto loader = std::make_unique<TextLoader>(text.data(), text.size());
        auto rows = std::make_unique<std::vector<Equipment>>();
        state.ResumeTiming();
        int result = ReadTable(*loader, *rows);
        benchmark::DoNotOptimize(rows->data());
        state.PauseTiming();
        if (result != 0 || rows->size() != size_t(DEFINITION_COUNT))
            state.SkipWithError("the table did not read back");
        rows.reset();
        loader.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ReadEquipmentTable)->Unit(benchmark::kMillisecond);

void TokeniseEquipmentTable(benchmark::State& state)
{
    const std::string& text = TableText();
    for (auto _ : state) {
        state.PauseTiming();
        auto loader = std::make_unique<TextLoader>(text.data(), text.size());
        state.ResumeTiming();
        size_t tokens = CountTokens(*loader);
        benchmark::DoNotOptimize(tokens);
        state.PauseTiming();
        loader.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(TokeniseEquipmentTable)->Unit(benchmark::kMillisecond);

}   // namespace
