// Records of the scene node information: "NodeInfo" (every piece, with its children) and the
// records of the derived kinds, each holding its base record under "NodeInfo" first, and the
// manager's "NodesInfoMng". The template content (a scene's node-information file) describes the
// nodes; the state content (a save) holds the tree's shape and the changing state of the special
// kinds, and a state load runs over the tree the scene built, in place. Scene nodes are saved by
// their stream identities. Saves and saved scenes come from outside the game, so the nesting and
// the child counts are bounded.

#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/generator/GeneratorHelpers.h"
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
// Nodes a load made, replaced or freed in a tree it read in place.
int s_reshaped = 0;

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

bool IsKind(int kind)
{
    return kind == NIK_GENERAL || kind == NIK_BUILDING || kind == NIK_INNER || kind == NIK_DESTRUCT ||
           kind == NIK_DOOR;
}

// The children: "childNum", then per child its kind under "childType" and its slot under the key
// of that kind. A load works on the tree in place: a child already standing at a place is read
// again, one of another kind than the stream names is replaced by a node of that kind, children
// beyond the count are freed. A kind outside the five has nothing more in the stream; the place
// keeps what it held. Places left empty ("PTR" 0, or a new place of such a kind) are taken out.
int LoadSaveChildren(int flags, CMDSStream* in, int mask, CNodeInfo& node)
{
    std::vector<std::unique_ptr<CNodeInfo>>& children = node.children;
    int childNum = node.ChildCount();
    RECORD_KEY(Int(flags, in, "childNum", childNum));
    if (!(flags & lsLoad)) {
        for (auto& child : children) {
            int childType = child ? child->kind : 0;
            RECORD_KEY(Int(flags, in, "childType", childType));
            if (!IsKind(childType))
                continue;
            RECORD_KEY(SavePointerField(flags, in, ChildKey(childType), child.get(), mask));
        }
        return 0;
    }
    // Each child takes at least its "childType" line: a count the input cannot hold is refused
    // before the vector grows.
    Loader* reader = mdsrec::ReaderOf(in);
    if (childNum < 0 || !reader || childNum > mdsrec::InputLeft(*reader) / 15) {
        GEN_LOG("NodeInfo: childNum %d", childNum);
        return MDS_ELEMENT_FAILED;
    }
    for (size_t k = size_t(childNum); k < children.size(); ++k)
        s_reshaped += children[k] ? 1 : 0;
    children.resize(size_t(childNum));
    int result = 0;
    for (int k = 0; k < childNum && result == 0; ++k) {
        int childType = NIK_GENERAL;
        if ((result = Int(flags, in, "childType", childType)) != 0)
            break;
        std::unique_ptr<CNodeInfo>& child = children[size_t(k)];
        if (!IsKind(childType))
            continue;
        if (child && child->kind != childType) {
            GEN_LOG("NodeInfo: child %d of \"%s\" is of kind %d, the save of kind %d", k, node.name.c_str(),
                    child->kind, childType);
            child.reset();
        }
        bool set = false;
        if ((result = mdsrec::ReadSlotHead(in, set)) != 0)
            break;
        s_reshaped += (set && !child) ? 1 : 0;
        if (!set) {
            s_reshaped += child ? 1 : 0;
            child.reset();
            continue;
        }
        if (!child)
            child.reset(CNodeInfo::CreateOfKind(childType));
        result = child->LoadSave(flags, in, ChildKey(childType), mask);
    }
    // The tree holds no empty places, also when the load stops at an error.
    std::erase_if(children, [](const std::unique_ptr<CNodeInfo>& child) { return !child; });
    return result;
}

} // namespace

int CNodeInfo::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    return LoadSaveBase(flags, in, fieldName, mask);
}

// The description of the node (template content) and its children (any content).
int CNodeInfo::LoadSaveBase(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    DepthGuard depth;
    if (s_depth > MAX_DEPTH) {
        GEN_LOG("NodeInfo: nested deeper than %d", MAX_DEPTH);
        return MDS_ELEMENT_FAILED;
    }
    HeldStream held(stream, in);
    RECORD_KEY(Open(flags, in, "NodeInfo", fieldName));
    if (mask & lsmTemplate) {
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
    }
    RECORD_KEY(LoadSaveChildren(flags, in, mask, *this));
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
    RECORD_KEY(Close(flags, in, "NodeInfoBuilding"));
    if (flags & lsLoad)
        OnLoaded();
    return 0;
}

int CNodeInfoInner::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, in, "NodeInfoInner", fieldName));
    RECORD_KEY(LoadSaveBase(flags | lsOpen | lsClose, in, "NodeInfo", mask));
    if (mask & lsmTemplate)
        RECORD_KEY(Str(flags, in, "pathToLightsConfigFile", pathToLightsConfigFile));
    RECORD_KEY(Close(flags, in, "NodeInfoInner"));
    if (flags & lsLoad)
        OnLoaded();
    return 0;
}

int CNodeInfoDoor::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, in, "NodeInfoDoor", fieldName));
    RECORD_KEY(LoadSaveBase(flags | lsOpen | lsClose, in, "NodeInfo", mask));
    RECORD_KEY(Int(flags, in, "areaIndex", areaIndex));
    RECORD_KEY(Close(flags, in, "NodeInfoDoor"));
    if (flags & lsLoad)
        OnLoaded();
    return 0;
}

// "activeModel" stands three times under the template content: the model shown, the models and,
// last, the destruction marker again ("hasDestruct": the identity of the destroyed look, nonzero
// when the piece can be destroyed). A state load reads the model shown alone.
int CNodeInfoDestruct::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, in, "NodeInfoDestruct", fieldName));
    RECORD_KEY(LoadSaveBase(flags | lsOpen | lsClose, in, "NodeInfo", mask));
    const bool described = (mask & lsmTemplate) != 0;
    if (described)
        RECORD_KEY(Int(flags, in, "sturdiness", sturdiness));
    RECORD_KEY(Int(flags, in, "hp", hp));
    RECORD_KEY(Int(flags, in, "hpMax", hpMax));
    if (described)
        RECORD_KEY(NodeRef(flags, in, "hasDestruct", destroyedModel, destroyedModelId));
    RECORD_KEY(Bool(flags, in, "isDestroyedNow", isDestroyedNow));
    RECORD_KEY(Int(flags, in, "activeModel", activeModel));
    if (described) {
        // Models not found in a scene yet keep the identities they were read with.
        if (!(flags & lsLoad) && !stageModels.empty()) {
            stageModelIds.clear();
            for (SceneNode* model : stageModels)
                stageModelIds.push_back(model ? model->GetStreamId() : 0);
        }
        RECORD_KEY(IntArray(flags, in, "activeModel", stageModelIds, true));
        RECORD_KEY(NodeRef(flags, in, "activeModel", destroyedModel, destroyedModelId));
    }
    RECORD_KEY(Close(flags, in, "NodeInfoDestruct"));
    if (flags & lsLoad)
        OnLoaded();
    return 0;
}

int CNodeInfo::LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options)
{
    return ReadRecordFile(fs, path, "Node information",
                          [&](int flags, CMDSStream* in) { return LoadSave(flags, in, "", options); });
}

int CNodesInfoMng::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    if (!(flags & lsLoad) && (flags & lsSave))
        LinkPlatforms();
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
        bool set = false;
        RECORD_KEY(mdsrec::ReadSlotHead(in, set));
        if (!set) {
            m_root.reset();
            SetRoot(std::move(m_root));
        } else {
            if (!m_root)
                m_root = std::make_unique<CNodeInfo>();
            s_reshaped = 0;
            const int result = m_root->LoadSaveBaseRecord(flags, in, "NodeInfo", mask);
            // A save describes the state of the tree the mission built: one of another shape
            // does not fit the mission, whose lookups are taken off the nodes that went.
            if (s_reshaped > 0 && !(mask & lsmTemplate)) {
                GEN_LOG("NodesInfoMng: the saved node tree differs from the mission's in %d nodes", s_reshaped);
                SetRoot(std::move(m_root));
                return result != 0 ? result : MDS_ELEMENT_FAILED;
            }
            RECORD_KEY(result);
        }
    } else {
        RootRecord record{m_root};
        RECORD_KEY(SavePointerField(flags, in, "NodeInfo", m_root ? &record : nullptr, mask));
    }
    RECORD_KEY(Int(flags, in, "actualMainLevel", m_actualMainLevel));
    return Close(flags, in, "NodesInfoMng");
}
