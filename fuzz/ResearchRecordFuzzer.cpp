// The research configuration, which a patch archive can replace, and the research state of a save
// game: the four configuration lists each read from the input as the program reads its files, then
// all four read from one input, linked and used as the research screens and the minute step use
// them; last the saved state read strictly over a linked tree. All inside the returning scope.
#include "fuzz/RecordFuzzSupport.h"
#include "game/strat/economy/CResearch.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <utility>
#include <vector>

// The same input is tried in three ways, each on a fresh CResearch. First each configuration list
// reads the file from its start, then all four read one after another from a single record, and
// last the saved state is read over a built tree. In each case the configuration is linked before
// Exercise runs. Load results are ignored, so linking and use also have to cope with lists that
// are empty or partly read. Mask 1 goes with configuration and mask 2 with state, in the seeds and
// in the loads alike.
FUZZ_HARNESS_START()

namespace {

// Does nothing with the capacity, but gives the research an owner to call.
class Owner : public IResearchOwner
{
public:
    void SetActiveSquadCapacity(int) override {}
};

// The four lists of a configuration in one record.
struct Configuration
{
    CResearch* research = nullptr;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        if (int r = research->researchTemplates.LoadSave(flags, stream, "research", mask); r != 0)
            return r;
        if (int r = research->technologies.LoadSave(flags, stream, "technology", mask); r != 0)
            return r;
        if (int r = research->prerequisites.LoadSave(flags, stream, "preq", mask); r != 0)
            return r;
        return research->technologyDescriptions.LoadSave(flags, stream, "techdesc", mask);
    }
};

struct SavedState
{
    CResearch* research = nullptr;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return research->LoadSave(flags, stream, "research", mask);
    }
};

// Fills the lists directly, without a load. Entries refer to each other by name, so the names must
// match those of the templates.
void BuildTree(CResearch& research)
{
    const char* const names[] = {"Basics", "Lasers", "Optics", "Bigger capsula"};
    const char* const types[] = {"Technology", "Technology", "Event", "Item"};
    for (int k = 0; k < 4; ++k) {
        CResearchTemplate item;
        item.id = k;
        item.name = names[k];
        item.type = types[k];
        research.researchTemplates.push_back(item);
    }
    // Index 2, "Optics", is an event and gets no technology. The technologies list thus holds
    // Basics, Lasers and Bigger capsula at the indices 0, 1 and 2, which differ from the template
    // ids from there on.
    for (int k : {0, 1, 3}) {
        CTechnology technology;
        technology.researchName = names[k];
        technology.purpose = "sci";
        technology.time = 2.0f;
        technology.buildingName = "Lab";
        research.technologies.push_back(technology);
    }
    const char* const kinds[] = {"Req", "Vis", "Hlp", "Neg"};
    // "Lasers" gets one prerequisite of each kind: Req Basics, Vis Lasers, Hlp Optics and Neg
    // Bigger capsula. The second one refers to itself.
    for (int k = 0; k < 4; ++k) {
        CPrerequisite prerequisite;
        prerequisite.type = kinds[k];
        prerequisite._technology_name = "Lasers";
        prerequisite._prerequisite_name = names[k];
        research.prerequisites.push_back(prerequisite);
    }
    CTechDescription description;
    description.id = 4;
    description._technology_name = "Lasers";
    description._cond_tech_name = "Optics";
    research.technologyDescriptions.push_back(description);
}

// What the screens and the minute step do with a tree.
void Exercise(CResearch& research)
{
    for (CTechnology& technology : research.technologies) {
        technology.IsVisible();
        technology.GetNameText();
        technology.SetSpeedFactor(2.0f);
        // Each technology is started, whatever IsVisible returned.
        technology.Start();
    }
    std::vector<int> dependents;
    std::vector<std::pair<int, olk::CWString>> kinds;
    // The input decides how many technologies there are, so the search is held to the first 16.
    // The last argument is true for even indices and false for odd ones.
    for (int k = 0; k < int(research.technologies.size()) && k < 16; ++k)
        research.FindDependents(k, dependents, true, k % 2 == 0);
    research.ListTechnologiesOfKind(0, kinds, true, true);
    for (int minute = 0; minute < 4; ++minute)
        research.UpdateResearch();
    research.UnlockStoryResearch(CResearch::STORY_LIVE_WARGOT);
}

}   // namespace

static void WriteSeeds()
{
    CResearch research;
    BuildTree(research);
    fuzzsupport::SaveRecord("research.txt", research.researchTemplates, 1);
    fuzzsupport::SaveRecord("technology.txt", research.technologies, 1);
    fuzzsupport::SaveRecord("preq.txt", research.prerequisites, 1);
    fuzzsupport::SaveRecord("techdesc.txt", research.technologyDescriptions, 1);
    Configuration configuration{&research};
    fuzzsupport::SaveRecord("configuration.txt", configuration, 1);
    // State is set after the configuration seeds are saved, so it can appear in state.txt alone.
    // Template 2 is "Optics", and technology 1 is "Lasers".
    research.researchTemplates[2].isAvailable = true;
    research.technologies[1].progress = 77;
    SavedState state{&research};
    fuzzsupport::SaveRecord("state.txt", state, 2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    // Declared outside the blocks so that it outlives each research pointing to it.
    Owner owner;
    {
        CResearch research;
        research.owner = &owner;
        LoadRecordFile(&workingDirectory, path, research.researchTemplates, 1);
        LoadRecordFile(&workingDirectory, path, research.technologies, 1);
        LoadRecordFile(&workingDirectory, path, research.prerequisites, 1);
        LoadRecordFile(&workingDirectory, path, research.technologyDescriptions, 1);
        research.LinkConfiguration();
        Exercise(research);
    }
    {
        CResearch research;
        research.owner = &owner;
        Configuration configuration{&research};
        LoadRecordFile(&workingDirectory, path, configuration, 1);
        research.LinkConfiguration();
        Exercise(research);
    }
    {
        CResearch research;
        research.owner = &owner;
        BuildTree(research);
        // BuildTree bypasses the loader, so the step after a configuration load is called by hand
        // for each technology, before linking.
        for (CTechnology& technology : research.technologies)
            technology.AfterConfigLoad(1);
        research.LinkConfiguration();
        SavedState state{&research};
        // The tree must be complete and linked by now, because the state is laid over existing
        // entries.
        LoadRecordFile(&workingDirectory, path, state, 2);
        Exercise(research);
    }
    return 0;
}
