// The scene node information and the doors of a tactical save ("NodesInfoMng" with its "NodeInfo"
// tree of every kind, and "DoorMng" with its "Door" records), read from the input through the
// record file reader inside the returning scope, as the program reads them, over the tree and doors
// of a small mission (a save holds the state of the tree the mission built). A tree that reads is
// built and walked, shown at every level, damaged and saved again; doors that read are linked to
// the tree's door pieces and opened and closed.
#include "fuzz/RecordFuzzSupport.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

struct Saved
{
    CNodesInfoMng nodes;
    CDoorMng doors;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        if (int result = nodes.LoadSave(flags, stream, "nodesInfoMng", mask); result != 0)
            return result;
        return doors.LoadSave(flags, stream, "doorMng", mask);
    }
};

} // namespace

// The mission's tree that a save is read over: a building with a room and a door holding a plain
// piece and a destructible one; its doors built from it.
static void BuildMission(Saved& saved)
{
    auto root = std::make_unique<CNodeInfo>(nullptr, nullptr, 0, 2, Vector3(0, 0, 0), Vector3(500, 500, 300), false);
    auto* building = new CNodeInfoBuilding(nullptr, nullptr, 0, 2, Vector3(0, 0, 0), Vector3(200, 200, 300), false);
    building->AddChild(new CNodeInfoInner(nullptr, nullptr, 1, 1, Vector3(0, 0, 150), Vector3(200, 200, 150), false,
                                          olk::CAString("room.txt")));
    auto* door = new CNodeInfoDoor(nullptr, nullptr, 0, Vector3(100, 0, 0), Vector3(50, 10, 100), 0);
    door->AddChild(new CNodeInfo(nullptr, nullptr, 0, 1, Vector3(100, 0, 0), Vector3(10, 50, 100), false));
    door->AddChild(new CNodeInfoDestruct(nullptr, nullptr, 0, 1, Vector3(100, 0, 0), Vector3(50, 10, 100), false, 2,
                                         {}, false));
    building->AddChild(door);
    root->AddChild(building);
    saved.nodes.SetRoot(std::move(root));
    saved.doors.SetServices(nullptr, &saved.nodes, nullptr, nullptr);
    saved.doors.BuildDoors();
}

static void WriteSeeds()
{
    Saved saved;
    BuildMission(saved);
    saved.doors.GetDoor(0)->doorFieldsId = {{0, 1, 2}, {0, 2, 2}};
    saved.doors.Close(0);
    fuzzsupport::SaveRecord("nodes.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    Saved saved;
    BuildMission(saved);
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    saved.nodes.Build();
    for (int level = -1; level <= saved.nodes.GetLevelsCount(); ++level)
        saved.nodes.SetActualMainLevel(level);
    saved.nodes.ApplyExplosionAt(Vector3(50, 50, 50), 100, 300.0f);
    std::vector<CNodeInfo*> pieces;
    saved.nodes.CollectByKind(NIK_DESTRUCT, pieces);
    for (CNodeInfo* piece : pieces)
        saved.nodes.UpdateDestructModel(static_cast<CNodeInfoDestruct*>(piece), false);
    saved.doors.SetServices(nullptr, &saved.nodes, nullptr, nullptr);
    saved.doors.OnLoaded();
    for (int i = 0; i < saved.doors.GetDoorCount(); ++i) {
        saved.doors.Toggle(i);
        saved.doors.FindDoorByField(SFieldId{0, 1, 2});
    }
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
