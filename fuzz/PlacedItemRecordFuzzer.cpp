// The placed items of a tactical save ("CPlacedItemManager" with its "SPlacedItem" records and the
// items they own), read from the input through the record file reader inside the returning scope,
// as the program reads a save. A manager that reads is bound to a small floor with a hostile unit
// beside the mines, ticked through a few checks (mines go off through the item effects), saved
// again and emptied.
#include "fuzz/RecordFuzzSupport.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/sight/CInfluenceAreaSolver.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/combat/CPlacedItemManager.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"
#include "olk/Random.h"

#include <cstring>
#include <memory>
#include <vector>

// Loads a placed item manager from the input, saves it back, then ticks it and sets off its mines
// in a small world. That World is built once and shared by all inputs, while the manager is new
// for each. MineServices must be registered before items are created by name, because its two
// equipment rows are what such names are looked up in. After each loaded input the manager and the
// shared influence solver are emptied.
FUZZ_HARNESS_START()

namespace {

// A mine with one add-on point and the movement fuse that fits it.
class MineServices : public IItemServices
{
public:
    MineServices()
    {
        // Callers receive pointers into this vector. Both rows are added before the object
        // registers itself, and none are added later, so those pointers stay valid.
        rows.reserve(2);
        Equipment mine = Row("Test mine", 7, 1, 30.0f, 1.0f, 0, 1);
        mine.receptacle = std::make_shared<Recepts>();
        mine.receptacle->receptPoints = {5};
        Add(std::move(mine));
        // Named by the manager's own constant, so that a lookup of FUSE_ITEM finds this row. Its
        // add-on point 5 equals the mine's receptacle point 5, which is what lets the two fit;
        // change them together.
        Equipment fuse = Row(CPlacedItemManager::FUSE_ITEM, 10, 0, 0.0f, 3.0f, 3, 0);
        fuse.addon = std::make_shared<Addons>();
        fuse.addon->addonPoints = {5};
        Add(std::move(fuse));
        SetItemServices(this);
    }
    // Takes the registration back, so that no pointer to a destroyed object remains.
    ~MineServices() override { SetItemServices(nullptr); }

    void Translate(olk::CLocString&, const char*) override {}
    int FindSoundType(const char*) override { return 15; }
    int FindAbilityIndex(const char*) override { return 1; }
    Equipment* FindEquipment(const char* name) override
    {
        // Names are compared exactly, and a null or unknown name gives nullptr.
        for (Equipment& row : rows)
            if (name && std::strcmp(row.name.c_str(), name) == 0)
                return &row;
        return nullptr;
    }
    Equipment* EquipmentAt(int index) override
    {
        // The sign is tested before the cast, since -1 would turn into a huge size_t. With two
        // rows, 0 and 1 give a row, while -1 and 2 give nullptr.
        return index >= 0 && size_t(index) < rows.size() ? &rows[size_t(index)] : nullptr;
    }
    bool LoadAllResources() override { return false; }
    int CreateSound(const char*) override { return 0; }
    void ReleaseSound(int) override {}
    BasicModelBase* LoadParticle(const char*) override { return nullptr; }
    void ReleaseParticle(BasicModelBase*) override {}
    BasicModelBase* LoadModel(const char*) override { return nullptr; }
    void ReleaseModel(BasicModelBase*) override {}
    bool GetShapeSize(int, int& x, int& y) override
    {
        // Every shape is reported as 2 by 2, whatever its number.
        x = y = 2;
        return true;
    }
    // Indices 0 to 14 map to themselves and all others to -1: the mine's 1 stays 1, but 15 gives
    // -1.
    int FindModeKind(int modeIndex) override { return modeIndex >= 0 && modeIndex < 15 ? modeIndex : -1; }

private:
    // The effect as a mode of use (Mode-table index 1) or as the item's own effect (index 0).
    static Equipment Row(const char* name, int damage, int effect, float strength, float radius, int detection,
                         int modeIndex)
    {
        Equipment row;
        row.name = name;
        row.shape = 0;
        auto influencer = std::make_shared<Influencer>();
        influencer->areaKind = 3;
        influencer->damageKind = damage;
        influencer->effect = effect;
        influencer->strength = strength;
        influencer->radius = radius;
        influencer->pellets = 1;
        influencer->detectionKind = detection;
        SubMode mode;
        mode.index = modeIndex;
        mode.influencer = influencer;
        row.mode = std::make_shared<Modes>();
        row.mode->entries.push_back(mode);
        return row;
    }
    void Add(Equipment row)
    {
        // Taken before the push, so it equals the row's position: 0 for the mine, 1 for the fuse.
        // EquipmentAt with a row's tableIndex therefore returns that same row.
        row.tableIndex = int(rows.size());
        rows.push_back(std::move(row));
    }

    std::vector<Equipment> rows;
};

// A 12 x 12 floor with a player unit and a hostile one, and the managers a mine needs.
struct World
{
    // The steps depend on each other: the platforms take their shapes from the units, the paths
    // are built over the platforms, and only then can the units be given both as their map.
    World()
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 12;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        units = std::make_unique<CUnitMng>(nullptr);
        platforms = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        platforms->SetShapes(units.get());
        platforms->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, platforms.get());
        paths->SetUnits(units.get());
        units->SetMap(platforms.get(), paths.get());
        units->GetSquads() = {SUnitSquad{0, true, false}, SUnitSquad{2, false, true}};
        units->SetRelation(0, 2, 2);
        // The units go to {0, 3, 3} and {0, 6, 3}. actSquad gets the loop's 0 or 1, whereas
        // SetRelation above is given 0 and 2, the first values in the two squad entries.
        for (int i = 0; i < 2; ++i) {
            CTactUnit* u = units->CreateUnit(nullptr);
            u->actSquad = i;
            u->Place(SFieldId{0, 3 + 3 * i, 3}, 0);
        }
        solver.SetServices(units.get(), platforms.get());
        effects.SetServices(units.get(), nullptr, &solver);
    }

    // Comes first so that the item services are registered before any manager is built and
    // withdrawn only after all of them are destroyed.
    MineServices services;
    std::unique_ptr<CUnitMng> units;
    std::unique_ptr<CPlatformMng> platforms;
    std::unique_ptr<CPathMng> paths;
    CInfluenceAreaSolver solver;
    CItemEffects effects;
};

World& TheWorld()
{
    static World world;
    return world;
}

struct SavedPlacedItems
{
    CPlacedItemManager manager;
    // Ignores the name it is passed and uses a fixed one, so seeds and inputs go under the same
    // record name.
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return manager.LoadSave(flags, stream, "placedItemManager", mask);
    }
};

}   // namespace

static void WriteSeeds()
{
    World& world = TheWorld();
    SavedPlacedItems saved;
    saved.manager.SetServices(world.units.get(), world.platforms.get(), &world.effects);
    // Both seed mines lie inside the 12 by 12 floor, this one diagonally next to the unit at {0,
    // 3, 3}.
    saved.manager.PlaceItem(SFieldId{0, 4, 4}, CItem::CreateItemByName("Test mine"), 0, 1.0f);
    saved.manager.PlaceItem(SFieldId{0, 8, 2}, CItem::CreateItemByName("Test mine"), 2, 2.0f);
    fuzzsupport::SaveRecord("mines.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The record reader takes a path, so the bytes go through a file in the working directory.
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    World& world = TheWorld();
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedPlacedItems saved;
    // Set before loading, so the manager already has its world when the records come in.
    saved.manager.SetServices(world.units.get(), world.platforms.get(), &world.effects);
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    olk::CAString out;
    out = "output.txt";
    // Saved before the first tick, so the output holds the items as they were read, not what the
    // explosions leave.
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    // A fixed seed starts the random numbers at the same point for each input, which helps a
    // failure to repeat.
    olk::SRand(1);
    for (int t = 0; t < 30; ++t)
        saved.manager.Tick();
    // Sets off directly what is still listed after the thirty ticks, so Explode is reached even if
    // no mine was triggered.
    for (SPlacedItem& record : saved.manager.placedItems)
        saved.manager.Explode(record);
    saved.manager.RemoveAll();
    // The solver belongs to the shared world and outlives this input, so anything left in it would
    // reach the next one.
    world.solver.RemoveAll();
    return 0;
}
