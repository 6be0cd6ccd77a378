// Records of the scene node information: "NodeInfo" (every piece, with its children) and the
// records of the derived kinds, each holding its base record under "NodeInfo" first, and the
// manager's "NodesInfoMng". Scene nodes are saved by their stream identities. Saves and saved
// scenes come from outside the game, so the nesting and the child counts are bounded.

#include "game/map/CNodeInfo.h"
#include "game/map/CNodesInfoMng.h"
#include "game/map/GeneratorHelpers.h"
#include "game/records/strat/RecordKeys.h"
#include "libvorrel/scene/graph/SceneNode.h"

using namespace reckey;

namespace {

const char* ChildKey(int kind)
{
    switch (kind) {
    case NIK_BUILDING: return "ChildBuilding";
    case NIK_INNER: return "ChildInner";
    case NIK_DESTRUCT: return "ChildDamaged";
    case NIK_DOOR: return "ChildDoor";
    default: return "ChildGeneral";
    }
}

// How deep the record being read or written is nested.
int s_depth = 0;

struct DepthGuard
{
    DepthGuard() { ++s_depth; }
    ~DepthGuard() { --s_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

int NodeRef(int flags, CMDSStream* stream, const char* key, SceneNode* node, int& id)
{
    if (!(flags & lsLoad) && node)
        id = node->GetStreamId();
    return Int(flags, stream, key, id);
}

} // namespace

int CNodeInfo::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    return LoadSaveBase(flags, in, fieldName, mask);
}

int CNodeInfo::LoadSaveBase(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    DepthGuard depth;
    if (s_depth > MAX_DEPTH) {
        GEN_LOG("NodeInfo: nested deeper than %d", MAX_DEPTH);
        return MDS_ELEMENT_FAILED;
    }
    HeldStream held(stream, in);
    RECORD_KEY(Open(flags, in, "NodeInfo", fieldName));
    RECORD_KEY(NodeRef(flags, in, "nodeId", nodeId, nodeStreamId));
    RECORD_KEY(Int(flags, in, "level", level));
    RECORD_KEY(Int(flags, in, "levelsCount", levelsCount));
    RECORD_KEY(Bool(flags, in, "furniture", furniture));
    RECORD_KEY(Flt(flags, in, "sizeX", sizeX));
    RECORD_KEY(Flt(flags, in, "sizeY", sizeY));
    RECORD_KEY(Flt(flags, in, "sizeZ", sizeZ));
    RECORD_KEY(Flt(flags, in, "positionX", positionX));
    RECORD_KEY(Flt(flags, in, "positionY", positionY));
    RECORD_KEY(Flt(flags, in, "positionZ", positionZ));
    RECORD_KEY(Str(flags, in, "name", name));
    RECORD_KEY(Int(flags, in, "logInfo", logInfo));
    int childNum = ChildCount();
    RECORD_KEY(Int(flags, in, "childNum", childNum));
    if (flags & lsLoad) {
        if (childNum < 0) {
            GEN_LOG("NodeInfo: childNum %d", childNum);
            return MDS_ELEMENT_FAILED;
        }
        children.clear();
        // Children are added one at a time: a count past the input ends at the first missing one.
        for (int k = 0; k < childNum; ++k) {
            int childType = 0;
            RECORD_KEY(Int(flags, in, "childType", childType));
            std::unique_ptr<CNodeInfo> child(CreateOfKind(childType));
            if (!child) {
                GEN_LOG("NodeInfo: unknown childType %d", childType);
                return MDS_ELEMENT_FAILED;
            }
            RECORD_KEY(child->LoadSave(flags, in, ChildKey(childType), mask));
            child->parent = this;
            children.push_back(std::move(child));
        }
    } else {
        for (auto& child : children) {
            int childType = child->kind;
            RECORD_KEY(Int(flags, in, "childType", childType));
            RECORD_KEY(child->LoadSave(flags, in, ChildKey(childType), mask));
        }
    }
    RECORD_KEY(Close(flags, in, "NodeInfo"));
    if (flags & lsLoad)
        OnLoaded();
    return 0;
}

int CNodeInfoBuilding::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, in, "NodeInfoBuilding", fieldName));
    RECORD_KEY(LoadSaveBase(flags | lsOpen | lsClose, in, "NodeInfo", mask));
    RECORD_KEY(Int(flags, in, "currentLevel", currentLevel));
    return Close(flags, in, "NodeInfoBuilding");
}

int CNodeInfoInner::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, in, "NodeInfoInner", fieldName));
    RECORD_KEY(LoadSaveBase(flags | lsOpen | lsClose, in, "NodeInfo", mask));
    RECORD_KEY(Str(flags, in, "pathToLightsConfigFile", pathToLightsConfigFile));
    return Close(flags, in, "NodeInfoInner");
}

int CNodeInfoDoor::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, in, "NodeInfoDoor", fieldName));
    RECORD_KEY(LoadSaveBase(flags | lsOpen | lsClose, in, "NodeInfo", mask));
    RECORD_KEY(Int(flags, in, "areaIndex", areaIndex));
    return Close(flags, in, "NodeInfoDoor");
}

int CNodeInfoDestruct::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, in, "NodeInfoDestruct", fieldName));
    RECORD_KEY(LoadSaveBase(flags | lsOpen | lsClose, in, "NodeInfo", mask));
    RECORD_KEY(Int(flags, in, "sturdiness", sturdiness));
    RECORD_KEY(Int(flags, in, "hp", hp));
    RECORD_KEY(Int(flags, in, "hpMax", hpMax));
    RECORD_KEY(NodeRef(flags, in, "hasDestruct", destroyedModel, destroyedModelId));
    RECORD_KEY(Bool(flags, in, "isDestroyedNow", isDestroyedNow));
    if (!(flags & lsLoad)) {
        stageModelIds.clear();
        for (SceneNode* model : stageModels)
            stageModelIds.push_back(model ? model->GetStreamId() : 0);
    }
    RECORD_KEY(IntArray(flags, in, "activeModel", stageModelIds, true));
    RECORD_KEY(Int(flags, in, "activeModel", activeModel));
    return Close(flags, in, "NodeInfoDestruct");
}

int CNodeInfo::LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options)
{
    return ReadRecordFile(fs, path, "Node information",
                          [&](int flags, CMDSStream* in) { return LoadSave(flags, in, "", options); });
}

int CNodesInfoMng::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (flags & lsSave)
        AssignPlatforms();
    HeldStream held(stream, in);
    RECORD_KEY(Open(flags, in, "NodesInfoMng", fieldName));
    // The root is kept as a "NodeInfo" record whatever its kind, so that the slot reads back into
    // the plain piece it creates; its children keep their kinds.
    struct RootRecord
    {
        std::unique_ptr<CNodeInfo>& root;
        int LoadSave(int f, CMDSStream* s, const char* key, int m) { return root->LoadSaveBaseRecord(f, s, key, m); }
    };
    if (flags & lsLoad) {
        RECORD_KEY(LoadPointerField(flags, in, "NodeInfo", m_root, mask));
    } else {
        RootRecord record{m_root};
        RECORD_KEY(SavePointerField(flags, in, "NodeInfo", m_root ? &record : nullptr, mask));
    }
    RECORD_KEY(Int(flags, in, "actualMainLevel", m_actualMainLevel));
    return Close(flags, in, "NodesInfoMng");
}
