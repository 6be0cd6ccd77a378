// The base management window over a globe whose record "Geosphere" comes from a save game, which a
// player can edit: the record is read strictly into the small base world of the window's tests,
// inside the returning scope, as a load reads it; when it loads, the window (read from the tests'
// definition) is opened on the overview and on the base page, every sort runs, and every overview
// row is followed to its base. Building type indices past the table, areas past the list, odd
// progress and many buildings must all end in logged fallbacks.
#include "fuzz/RecordFuzzSupport.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "olk/LogFacility.h"
#include "tests/game/stratgui/ManagementTestSupport.h"

#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

// The world with two bases and a few buildings in every state.
void BuildWorld(mgmttest::BaseWorld& world)
{
    CBase& first = world.AddBase(0);
    world.Build(first, 0, minibases::FACTORY, true);
    world.Build(first, 1, minibases::LABORATORY, false);
    CBase& second = world.AddBase(1);
    world.Build(second, 2, minibases::BARRACKS, true);
    world.globe->SelectBase(0, true);
}

std::string Save(CGeosphere& globe)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    globe.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState);
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

// Lists of thousands of rows are slow to build but not otherwise different (the window's tests run
// ten thousand buildings once); the harness keeps each input within its time.
bool SmallEnough(const CGeosphere& globe)
{
    constexpr int MOST_SLOTS = 256;
    int slots = 0;
    const CBasesList& bases = globe.geoGameStruct.basesList;
    for (int b = 0; b < bases.Count(); ++b)
        if (const CBase* base = bases.Get(b))
            slots += base->GetSlotCount();
    return bases.Count() <= MOST_SLOTS && slots <= MOST_SLOTS;
}

void Manage(mgmttest::BaseWorld& world)
{
    CBaseManagementWnd window(nullptr);
    if (window.LoadDefinitionFromString(mgmttest::Definition().c_str()) != 0)
        return;
    for (int page : {CBaseManagementWnd::PAGE_BASES, CBaseManagementWnd::PAGE_BASE}) {
        window.SetStratGame(world.game.get());
        window.Show();
        window.Refresh();
        window.SelectSheet(page);
    }
    auto* radio = window.FindChildOfClass<CGUIRadioButton>("RadiobuttonSortBases", "CGUIRadioButton");
    for (int index = 0; radio && index < 6; ++index)
        radio->SetItemChecked(index, true);
    auto* rows = window.FindChildOfClass<CGUIListBox>("ListboxBasesB", "CGUIListBox");
    for (int row = 0; rows && row < rows->GetItemCount(); ++row) {
        window.SelectSheet(CBaseManagementWnd::PAGE_BASES);
        rows->SelectItem(row, false);
        window.OnToBase();
    }
    window.OnDemolish();
    window.OnBuild();
}

} // namespace

static void WriteSeeds()
{
    mgmttest::BaseWorld world;
    BuildWorld(world);
    fuzzsupport::WriteFile("bases.txt", Save(*world.globe));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    mgmttest::BaseWorld world;
    BuildWorld(world);
    TextLoader reader(reinterpret_cast<const char*>(data), size);
    CMDSStream stream(&reader);
    stream.SetStrictReading(true);
    if (world.globe->LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmState) == 0 && SmallEnough(*world.globe))
        Manage(world);
    return 0;
}
