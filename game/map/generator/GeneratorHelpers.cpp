/*
 * Reads and writes the generator's small text records, derives the names of files that belong to a
 * model, and searches and tidies component trees and tree reference lists. Readers install their
 * keyword table before asking for keywords, and must do so again after a nested reader has
 * installed its own. Both light loaders go through one loop over a light file and differ only in
 * what they do with each light. Lookups answer with null when nothing fits, while readers report
 * failure by their return value and may have stored part of their result by then.
 */
#include "game/map/generator/GeneratorHelpers.h"

#include "game/map/areas/CComponent.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/Light.h"
#include "olk/CFatVirtualFileSystem.h"

#include <algorithm>
#include <cfloat>

namespace {

enum CameraKeyword { CL_CAMERA_LIMITS = 1, CL_BBOX_FROM, CL_BBOX_TO, CL_ZOOM_RANGE, CL_ANGLE_RANGE,
                     CL_END_OF_CAMERA_LIMITS };

// The table is built at the first call and lives to the program's end, so a reader or writer can
// go on using it after this function returns.
KeywordTable& CameraKeywords()
{
    static KeywordTable table{{CL_CAMERA_LIMITS, "CAMERA_LIMITS"}, {CL_BBOX_FROM, "BBOX_FROM"},
                              {CL_BBOX_TO, "BBOX_TO"}, {CL_ZOOM_RANGE, "ZOOM_RANGE"},
                              {CL_ANGLE_RANGE, "ANGLE_RANGE"}, {CL_END_OF_CAMERA_LIMITS, "END_OF_CAMERA_LIMITS"}};
    return table;
}

enum MatsKeyword { MK_MATS = 1, MK_END_OF_MATS };

KeywordTable& MatsKeywords()
{
    static KeywordTable table{{MK_MATS, "MATS"}, {MK_END_OF_MATS, "END_OF_MATS"}};
    return table;
}

} // namespace

// --- camera limits -----------------------------------------------------------------------------

SCameraLimits::SCameraLimits()
{
    // The box starts inside out, so that the first point sets both corners. That point is the
    // origin, which therefore stays inside while the box only grows: extending it by (5, -2, 3)
    // gives (0, -2, 0) to (5, 0, 3).
    box.max = Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    box.min = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    Extend(Vector3(0.0f, 0.0f, 0.0f));
}

void SCameraLimits::Extend(const Vector3& point)
{
    box.min.x = std::min(box.min.x, point.x);
    box.min.y = std::min(box.min.y, point.y);
    box.min.z = std::min(box.min.z, point.z);
    box.max.x = std::max(box.max.x, point.x);
    box.max.y = std::max(box.max.y, point.y);
    box.max.z = std::max(box.max.z, point.z);
}

// The order of the lines is free for Read, except that the opening keyword must come first and the
// closing one last.
void SCameraLimits::Write(MDSOutStream& out) const
{
    out.SetKeywordTable(CameraKeywords());
    out.NewLine();
    out.WriteKeyword(CL_CAMERA_LIMITS);
    out.NewLine();
    out.WriteKeyword(CL_BBOX_FROM);
    out.WriteFloat(box.min.x);
    out.WriteFloat(box.min.y);
    out.WriteFloat(box.min.z);
    out.NewLine();
    out.WriteKeyword(CL_BBOX_TO);
    out.WriteFloat(box.max.x);
    out.WriteFloat(box.max.y);
    out.WriteFloat(box.max.z);
    out.NewLine();
    out.WriteKeyword(CL_ZOOM_RANGE);
    out.WriteInt(zoomMin);
    out.WriteInt(zoomMax);
    out.NewLine();
    out.WriteKeyword(CL_ANGLE_RANGE);
    out.WriteInt(angleMin);
    out.WriteInt(angleMax);
    out.NewLine();
    out.WriteKeyword(CL_END_OF_CAMERA_LIMITS);
    out.NewLine();
}

// Values are stored as they are read: the box is replaced, not extended, a keyword that does not
// occur leaves its old value, and a failure with -1 keeps what was read up to there.
int SCameraLimits::Read(Loader& loader)
{
    loader.SetKeywordTable(CameraKeywords());
    if (loader.ReadKeyword() != CL_CAMERA_LIMITS)
        return -1;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case CL_BBOX_FROM:
            box.min.x = loader.ReadFloat();
            box.min.y = loader.ReadFloat();
            box.min.z = loader.ReadFloat();
            break;
        case CL_BBOX_TO:
            box.max.x = loader.ReadFloat();
            box.max.y = loader.ReadFloat();
            box.max.z = loader.ReadFloat();
            break;
        case CL_ZOOM_RANGE:
            zoomMin = loader.ReadInt();
            zoomMax = loader.ReadInt();
            break;
        case CL_ANGLE_RANGE:
            angleMin = loader.ReadInt();
            angleMax = loader.ReadInt();
            break;
        case CL_END_OF_CAMERA_LIMITS:
            return 0;
        default:
            return -1;
        }
    }
}

// --- files -------------------------------------------------------------------------------------

olk::CAString MakeCompanionFileName(const olk::CAString& modelFile, int kind)
{
    olk::CAString out;
    if (modelFile.IsEmpty())
        return out;
    const int length = modelFile.GetLength();
    if (length < 4) {
        GEN_LOG("companion file: model name \"%s\" has no extension to replace\n", modelFile.c_str());
        return out;
    }
    // An unknown kind keeps the empty suffix, so only the extension is replaced.
    const char* suffix = "";
    switch (kind) {
    case CK_DUMMY: suffix = "_dummy"; break;
    case CK_MINIMAP: suffix = "_minimap"; break;
    case CK_PLTBSP: suffix = "_pltbsp"; break;
    case CK_LMAP: suffix = "_lmap"; break;
    case CK_LIGHTS: suffix = "_lights"; break;
    case CK_LIGHTS_DAY: suffix = "_lights_day"; break;
    case CK_LIGHTS_NIGHT: suffix = "_lights_nght"; break;
    case CK_LIGHTS_TWILIGHT: suffix = "_lights_twl"; break;
    default: break;
    }
    // A dot and three letters are assumed as extension and cut off unchecked. From "house.mds" the
    // night lights become "house_lights_nght.txt".
    out.Assign(modelFile.c_str(), length - 4);
    out.Append(suffix);
    out.Append(".txt");
    return out;
}

int ReadMaterialTable(Loader& loader, std::unique_ptr<BSPConversionEntry[]>& table, SceneNode* node, int& count)
{
    loader.SetKeywordTable(MatsKeywords());
    if (loader.ReadKeyword() != MK_MATS)
        return -1;
    // The count decides the size of the allocation below, so it is checked against the input that
    // is left: with 20 characters remaining, at most 11 entries are accepted.
    const int declared = loader.ReadInt();
    // Every entry takes at least one character and a separator of the input.
    if (declared < 0 || declared > loader.Remaining() / 2 + 1) {
        GEN_LOG("MATS: %d entries is no valid count in \"%s\"\n", declared, loader.FileName());
        return -1;
    }
    count = declared;
    // At least one entry is allocated, so an empty table is still a non-null pointer. Table and
    // count are already set if the closing keyword turns out to be missing; callers have to go by
    // the return value.
    table.reset(new BSPConversionEntry[static_cast<size_t>(declared > 0 ? declared : 1)]);
    for (int i = 0; i < declared; ++i) {
        table[static_cast<size_t>(i)].object = node;
        table[static_cast<size_t>(i)].kind = loader.ReadInt();
    }
    return loader.ReadKeyword() == MK_END_OF_MATS ? 0 : -1;
}

// A missing file system, a null path and an empty path all count as a file that does not exist.
bool ArchiveFileExists(const char* path)
{
    return olk::g_vfs && path && path[0] && olk::g_vfs->FileExists(path) != 0;
}

int ReadRecordFile(olk::CVirtualFileSystem* fs, const char* path, const char* what,
                   const std::function<int(int flags, CMDSStream* stream)>& read)
{
    olk::CAssertReturnScope returning;
    CMDSStream stream(fs, olk::CAString(path ? path : ""), false);
    // When the file gives no reader, the callback is not called at all. Otherwise its result is
    // returned unchanged, and anything but 0 is reported with the text in what.
    if (!stream.Reader())
        return MDS_NO_DIRECTION;
    const int result = read(lsLoad | lsOpen | lsClose, &stream);
    if (result != 0)
        OLK_REPORT("%s \"%s\": the record stops with %d", what, path, result);
    return result;
}

bool ForEachLight(const char* lightFile, const std::function<void(Light& light)>& use)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, lightFile));
    if (!loader)
        return false;
    // Light files may come from patch archives: a bad record fails the load, never the game.
    olk::CAssertReturnScope returning;
    static KeywordTable lightTable{{1, "LIGHT"}};
    loader->SetKeywordTable(lightTable);
    while (loader->ReadKeyword() == 1) {
        // The keyword was read only to see whether another light follows. It is put back because
        // the light's own reader starts with it.
        loader->PushBack();
        Light light;
        if (light.Load(*loader) != 0)
            return false;
        // The light lives only for this pass of the loop, so a callback that keeps it must copy
        // it. Lights before a bad record have already been used when the function returns false.
        use(light);
        // The light's reader installs a table of its own.
        loader->SetKeywordTable(lightTable);
    }
    return true;
}

bool LoadLightsIntoNode(SceneNode* node, const char* lightFile, const Matrix4* matrix, bool removeOld)
{
    if (!node)
        return false;
    if (removeOld) {
        // Detaching changes the child list, so the lights are collected first and removed in a
        // second loop. This happens before the file is opened: if loading then fails, the old
        // lights are gone.
        std::vector<SceneNode*> lights;
        for (SceneNode* child : node->GetChildren())
            if (child->GetType() == SceneNode::TYPE_LIGHT)
                lights.push_back(child);
        for (SceneNode* light : lights)
            delete light->Detach();
    }
    return ForEachLight(lightFile, [&](Light& light) {
        auto* lightNode = new SceneLightNode;
        lightNode->SetLight(new Light(light));
        node->AddChild(lightNode, matrix);
        // The matrices are updated after the node has been attached, since its world matrix
        // depends on its parent.
        lightNode->UpdateMatrices();
    });
}

bool LoadLightsIntoGroup(LightMapBase& calculator, const char* lightFile, const Matrix4* matrix, int list)
{
    return ForEachLight(lightFile, [&](Light& light) { light.AddToLightmap(&calculator, list, matrix); });
}

// --- lookups -----------------------------------------------------------------------------------

CComponent* FindComponent(const std::vector<std::unique_ptr<CComponent>>& components, const char* name)
{
    for (const std::unique_ptr<CComponent>& c : components)
        if (c->name == name)
            return c.get();
    return nullptr;
}

std::unique_ptr<CComponentNode> TakeNodeOfComponent(std::vector<std::unique_ptr<CComponentNode>>& nodes,
                                                    const char* componentName)
{
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if ((*it)->component && (*it)->component->name == componentName) {
            // The node is moved out before its entry is erased; erasing first would destroy it.
            // Only the list itself is searched, not the trees below its nodes.
            std::unique_ptr<CComponentNode> node = std::move(*it);
            nodes.erase(it);
            return node;
        }
    }
    return nullptr;
}

// Goes through all children in the slots, not just the chosen ones, and compares the component by
// address. The first node found from the top is returned when several use it.
CComponentNode* FindNodeOfComponent(CComponentNode* node, const CComponent* component)
{
    if (!node)
        return nullptr;
    if (node->component == component)
        return node;
    for (auto& list : node->slotChildren)
        for (auto& child : list)
            if (CComponentNode* found = FindNodeOfComponent(child.get(), component))
                return found;
    return nullptr;
}

namespace {
// Types are compared whole. A caller that wants a single type passes it twice.
SceneNode* FirstChildOfType(const SceneNode* parent, unsigned typeA, unsigned typeB)
{
    if (!parent)
        return nullptr;
    for (SceneNode* child : parent->GetChildren())
        if (child->GetType() == typeA || child->GetType() == typeB)
            return child;
    return nullptr;
}
} // namespace

SceneNode* FindModelChild(const CComponentNode* node)
{
    return node ? FirstChildOfType(node->sceneNode, SceneNode::TYPE_MODEL_NODE, SceneNode::TYPE_PARTICLE) : nullptr;
}

SceneNode* FindDummyChild(const CComponentNode* node)
{
    return node ? FirstChildOfType(node->sceneNode, SceneNode::TYPE_DUMMY_NODE, SceneNode::TYPE_DUMMY_NODE) : nullptr;
}

SceneNode* FindMinimapModelChild(const CComponentNode* node)
{
    return node ? FirstChildOfType(node->minimapNode, SceneNode::TYPE_MODEL_NODE, SceneNode::TYPE_MODEL_NODE)
                : nullptr;
}

// A root, whether its parent is null or itself, gets a default slot, as does a node whose parent
// has no slots. A node that is not the chosen child of a slot gets the parent's first slot. The
// result is a copy, so changing it does not touch the component.
SSubcomponentSlot SlotOfNode(const CComponentNode* node)
{
    if (!node || !node->parent || node->parent == node || !node->parent->component ||
        node->parent->component->slots.empty())
        return SSubcomponentSlot();
    const CComponentNode* parent = node->parent;
    const std::vector<SSubcomponentSlot>& slots = parent->component->slots;
    for (int i = 0; i < parent->SlotCount() && i < static_cast<int>(slots.size()); ++i)
        if (parent->ChosenChild(i) == node)
            return slots[static_cast<size_t>(i)];
    return slots.front();
}

// --- the writer's tree ordering ------------------------------------------------------------------

void CollectTreeReferences(const CComponentNode* node, std::vector<int>& out)
{
    if (!node)
        return;
    // An index of -1 marks a node without a tree reference. Parents are listed before their
    // children, and repeated references are kept.
    if (node->treeIndex != -1)
        out.push_back(node->treeIndex);
    for (const auto& list : node->slotChildren)
        for (const auto& child : list)
            CollectTreeReferences(child.get(), out);
}

void RemoveTreeReference(std::vector<std::vector<int>>& lists, int treeIndex)
{
    for (std::vector<int>& list : lists) {
        if (list.empty())
            continue;
        // A list that loses its last entry gets -1 in its place, which sets it apart from one that
        // was empty all along. Removing 4 turns (4, 4) into (-1) and (4, 7, 4) into (7).
        list.erase(std::remove(list.begin(), list.end(), treeIndex), list.end());
        if (list.empty())
            list.push_back(-1);
    }
}

void RemoveAdjacentDuplicates(std::vector<int>& list)
{
    // Only neighbours are compared, so the order survives and separated repeats stay: (3, 3, 5, 3)
    // becomes (3, 5, 3).
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Removes small rounding errors around 0, 1 and -1: 0.0004 becomes 0 and -0.9995 becomes -1, while
// 0.5 is kept. The scene insertion applies it to all 16 elements, so a translation close to one of
// these values is snapped too.
float SnapMatrixValue(float x)
{
    if (x > -0.001f && x < 0.001f)
        return 0.0f;
    if (x > 0.999f && x < 1.001f)
        return 1.0f;
    if (x > -1.001f && x < -0.999f)
        return -1.0f;
    return x;
}

void AttachCollisionTree(UScene* scene, SceneNode* node, std::unique_ptr<BSPTreeWithEdges> tree,
                         std::unique_ptr<BSPConversionEntry[]> table, int count)
{
    // The old table has to be fetched before the node is given its new one, or the pointer to it
    // would be lost.
    BSPConversionEntry* old = const_cast<BSPConversionEntry*>(node->GetConversionTable());
    BSPTree* raw = tree.release();
    if (raw && scene)
        scene->AdoptLoadedTree(raw);
    // The table is handed over only together with a tree. Without one the node gets null and a
    // count of 0, and the table passed in is freed on return.
    node->SetBSPTree(raw, raw ? table.release() : nullptr, true, raw ? count : 0);
    // The old table is freed only once the node points elsewhere, so a table still in use is not
    // deleted.
    if (old != node->GetConversionTable())
        delete[] old;
}

