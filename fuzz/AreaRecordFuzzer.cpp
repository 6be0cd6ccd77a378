// The named areas ("AreaMng" with its owned "AreasMng" and the "ItemsArea" records), read from the
// input through the record file reader inside the returning scope with both contents: the slot of
// a tactical save and the areas of a saved scene's area file. An area set that reads is searched,
// asked for every point and saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CComponent.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

struct SavedAreaMng
{
    CAreaMng manager;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return manager.LoadSave(flags, stream, "areaMng", mask);
    }
};

// The slot is saved-game content, the areas template content.
constexpr int BOTH = lsmTemplate | lsmState;

void Use(CAreasMng& set)
{
    set.FindArea("Deployment_area");
    set.FindAreaFrom(0, "Exit_area");
    for (int i = 0; i < set.Count(); ++i) {
        Vector3 p;
        float x, y, z;
        set.GetCentre(i, p);
        set.GetExtent(i, x, y, z);
        for (int k = 0; k < set.GetPointCount(i) && k < 64; ++k) {
            set.GetPoint(i, k, p);
            set.GetFieldCentre(i, k, p);
            set.ContainsPoint(i, p, true);
            set.GetPointRotation(i, k);
        }
        set.GetPointRotation(i, -1);
    }
}

} // namespace

static void WriteSeeds()
{
    SavedAreaMng saved;
    auto set = std::make_unique<CAreasMng>();
    std::vector<SComponentProperty> properties(2);
    properties[0].name = "ItemsArea";
    properties[0].floats = {0.0f, 0.0f, 360.0f, 1.0f};
    properties[1].name = "Deployment_area";
    properties[1].ints = {7, 0, 0, 0, 50, 0, 0, 90};
    int cursor = 0;
    Matrix4 m;
    m.MakeTranslation(100.0f, 200.0f, 0.0f);
    set->CreateFromComponent(cursor, olk::CAString("capsule"), &properties, m);
    set->selectedArea = 0;
    saved.manager.SetAreaSet(std::move(set));
    fuzzsupport::SaveRecord("areamng.txt", saved, BOTH);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedAreaMng saved;
    if (LoadRecordFile(&workingDirectory, path, saved, BOTH) != 0)
        return 0;
    if (CAreasMng* set = saved.manager.GetAreaSet()) {
        Use(*set);
        olk::CAString out;
        out = "output.txt";
        SaveRecordFile(&workingDirectory, out, saved, BOTH);
    }
    return 0;
}
