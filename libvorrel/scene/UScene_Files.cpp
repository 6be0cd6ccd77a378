// Scene files: the SCENE record with the scene state (render-mode slots, box, material file, the node
// tree and the cameras) and the material file beside it. Files are written in the working directory
// and read from the global archive; every path taken from a file stays inside the archive's folders.

#include "libvorrel/scene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/scene/FPFCamera.h"
#include "libvorrel/scene/SceneCamera.h"
#include "libvorrel/scene/SceneModelNodes.h"
#include "libvorrel/scene/SceneNode.h"
#include "libvorrel/scene/SceneNodeRecords.h"
#include "libvorrel/scene/SceneResources.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Numbers by which the code knows the words of the keyword tables below. A word that is in the
// state table but has no case in LoadState, such as TREE_CONV, ends the load with an error.
enum SceneWord
{
    S_VERSION = 1, S_CURRENT_CAMERA, S_CAMERA_CURRENT, S_FPF_CAMERA_CURRENT, S_CAMERAS, S_CAMERA_DESC,
    S_FPF_CAMERA_DESC, S_FILENAME, S_MATERIALS_FILENAME, S_BODY, S_NODE_ID, S_END_OF_CAMERA_DESC,
    S_END_OF_CAMERAS, S_ROOT_NODE, S_END_OF_SCENE, S_SCENE_CURRENT, S_BSPTREE_FILE, S_BSPTREE, S_REND_MODES,
    S_REND_MODE, S_VALUE, S_COLOR, S_END_OF_REND_MODE, S_END_OF_REND_MODES, S_MATS_ORDER, S_NMATS_ORDER,
    S_MATERIAL_LIST, S_DUMMY_MATERIALS, S_TREE_CONV, S_END_OF_TREE_CONV, S_BOUNDBOX, S_OPTIMIZED_MESHES,
    S_OPTIMIZED_MESHES_FILE, S_OPTIMIZED_MESHES_RELFILE, S_END_OF_SCENE_CURRENT,
};

KeywordTable& StateKeywords()
{
    // A function-local static is built on first use and lives until the program ends, so streams
    // can go on using the table after this call.
    static KeywordTable table{
        {S_VERSION, "VERSION"}, {S_CURRENT_CAMERA, "CURRENT_CAMERA"}, {S_CAMERA_CURRENT, "CAMERA_CURRENT"},
        {S_FPF_CAMERA_CURRENT, "FPF_CAMERA_CURRENT"}, {S_CAMERAS, "CAMERAS"}, {S_CAMERA_DESC, "CAMERA_DESC"},
        {S_FPF_CAMERA_DESC, "FPF_CAMERA_DESC"}, {S_FILENAME, "FILENAME"},
        {S_MATERIALS_FILENAME, "MATERIALS_FILENAME"}, {S_BODY, "BODY"}, {S_NODE_ID, "NODE_ID"},
        {S_END_OF_CAMERA_DESC, "END_OF_CAMERA_DESC"}, {S_END_OF_CAMERAS, "END_OF_CAMERAS"},
        {S_ROOT_NODE, "ROOT_NODE"}, {S_END_OF_SCENE, "END_OF_SCENE"}, {S_SCENE_CURRENT, "SCENE_CURRENT"},
        {S_BSPTREE_FILE, "BSPTREE_FILE"}, {S_BSPTREE, "BSPTREE"}, {S_REND_MODES, "REND_MODES"},
        {S_REND_MODE, "REND_MODE"}, {S_VALUE, "VALUE"}, {S_COLOR, "COLOR"},
        {S_END_OF_REND_MODE, "END_OF_REND_MODE"}, {S_END_OF_REND_MODES, "END_OF_REND_MODES"},
        {S_MATS_ORDER, "MATS_ORDER"}, {S_NMATS_ORDER, "NMATS_ORDER"}, {S_MATERIAL_LIST, "MATERIAL_LIST"},
        {S_DUMMY_MATERIALS, "DUMMY_MATERIALS"}, {S_TREE_CONV, "TREE_CONV"},
        {S_END_OF_TREE_CONV, "END_OF_TREE_CONV"}, {S_BOUNDBOX, "BOUNDBOX"},
        {S_OPTIMIZED_MESHES, "OPTIMIZED_MESHES"}, {S_OPTIMIZED_MESHES_FILE, "OPTIMIZED_MESHES_FILE"},
        {S_OPTIMIZED_MESHES_RELFILE, "OPTIMIZED_MESHES_RELFILE"},
    };
    return table;
}

KeywordTable& SceneKeywords()
{
    static KeywordTable table{{1, "SCENE"}};
    return table;
}

KeywordTable& SceneCurrentKeywords()
{
    // Uses the same numbers as the enum above, so S_SCENE_CURRENT can be compared no matter which
    // of the two tables was in force.
    static KeywordTable table{{S_SCENE_CURRENT, "SCENE_CURRENT"}, {S_END_OF_SCENE_CURRENT, "END_OF_SCENE_CURRENT"}};
    return table;
}

// Counts from 1 again, so M_MATERIAL_LIST and S_VERSION are the same number. A keyword number has
// a meaning only together with the table in force, which is why the code sets its table again
// after calls that may have switched it.
enum MaterialWord { M_MATERIAL_LIST = 1, M_END_OF_MATERIAL_LIST, M_DUMMY_MATERIALS, M_END_OF_ALL_MATERIALS };

KeywordTable& MaterialKeywords()
{
    static KeywordTable table{{M_MATERIAL_LIST, "MATERIAL_LIST"}, {M_END_OF_MATERIAL_LIST, "END_OF_MATERIAL_LIST"},
                              {M_DUMMY_MATERIALS, "DUMMY_MATERIALS"},
                              {M_END_OF_ALL_MATERIALS, "END_OF_ALL_MATERIALS"}};
    return table;
}

const char* LastWordOf(const Loader& loader)
{
    // The result goes into %s formats, which must not receive null.
    return loader.LastWord() ? loader.LastWord() : "<end of input>";
}

std::string JoinPath(const char* directory, const char* name)
{
    // A directory "scenes" and a name "yard.mat" give "scenes/yard.mat"; a null or empty directory
    // gives the name alone, without a leading slash.
    if (!directory || !*directory)
        return name;
    return std::string(directory) + "/" + name;
}

// Numbers the nodes that will be written 1, 2, … in walk order; -1 (reported) for a node kind whose
// record is not written by this version.
int NumberSavedNodes(SceneNode* node, int& next)
{
    // Returns before the children are visited, so everything below a transient node stays
    // unnumbered and keeps whatever id it had.
    if (node->HasFlag(SceneNode::FLAG_TRANSIENT))
        return 0;
    const unsigned type = node->GetType();
    if (type == SceneNode::TYPE_PARTICLE)
        return OLK_REPORT("node \"%s\" of type %u has no scene record yet", node->GetName(), type);
    // A parent is numbered before its children: the root gets 1, its first child 2, that child's
    // own child 3, and the root's second child 4.
    node->SetStreamId(next++);
    for (SceneNode* child : node->GetChildren())
        if (NumberSavedNodes(child, next) != 0)
            return -1;
    return 0;
}

bool InSubtree(const SceneNode* node, const SceneNode* root)
{
    // Climbs the parent chain, so the root counts as part of its own subtree, and a null node as
    // outside.
    for (; node; node = node->GetParent())
        if (node == root)
            return true;
    return false;
}

void CollectNodes(SceneNode* node, std::vector<std::pair<SceneNode*, int>>& out)
{
    // Takes transient nodes too, with the ids they carry at the moment; the caller sorts the list.
    out.push_back({node, node->GetStreamId()});
    for (SceneNode* child : node->GetChildren())
        CollectNodes(child, out);
}

void ResolveTrees(SceneNode* node)
{
    if (BSPTree* tree = node->GetBSPTree())
        BSPTree::ResolveSurfaceOwners(tree->root.get(), node);
    for (SceneNode* child : node->GetChildren())
        ResolveTrees(child);
}

}  // namespace

// --- SCENE files ------------------------------------------------------------------------------------

int UScene::Save(const char* fileName, bool binary, SceneNode* root)
{
    olk::CVirtualFileSystem workingDirectory;
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&workingDirectory, fileName, binary, false));
    if (!out || !out->IsOpen())
        return OLK_REPORT("scene file %s could not be created", fileName);
    // Must be set before SaveState, which derives the path of the material file from it. It stays
    // changed even if saving fails later.
    m_name = fileName;
    out->WriteHeader("");
    out->SetKeywordTable(SceneKeywords());
    out->WriteKeyword(1);
    const int result = SaveState(*out, binary, root);
    out->NewLine();
    return result;
}

int UScene::Load(const char* fileName, const char* materialsOverride)
{
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return OLK_REPORT("scene file %s could not be opened", fileName);
    // Stored before the content is read. A failure from here on leaves the name, and whatever
    // state was already read, in the scene.
    m_name = fileName;
    loader->SetKeywordTable(SceneKeywords());
    if (loader->ReadKeyword() != 1)
        return OLK_REPORT("%s: SCENE expected, \"%s\" found", fileName, LastWordOf(*loader));
    return LoadState(*loader, materialsOverride);
}

// Writes the state in the order the loader depends on: materials before the nodes that refer to
// them, and nodes before the cameras attached to them. A null root saves the whole scene, another
// node only its subtree.
int UScene::SaveState(MDSOutStream& out, bool binary, SceneNode* root)
{
    if (!root)
        root = m_sceneRoot;
    // Numbering runs before any state is written, so an unsupported node stops the save early. It
    // starts at 1, which leaves 0 free for cameras whose node lies outside the saved subtree.
    int next = 1;
    if (NumberSavedNodes(root, next) != 0)
        return -1;
    out.SetKeywordTable(StateKeywords());
    // LoadState reads one token before its first keyword and drops it, so this text has to stay
    // first.
    out.WriteStringLine("noname scene");
    out.WriteKeywordInt(S_VERSION, 1);
    // The count comes ahead of the blocks because the loader creates its slots from it.
    out.WriteKeywordInt(S_REND_MODES, m_slotCount);
    out.IncIndent();
    for (int i = 0; i < m_slotCount; ++i) {
        out.WriteKeywordLine(S_REND_MODE);
        out.IncIndent();
        out.WriteKeywordInt(S_VALUE, m_slots[i].flags);
        out.WriteKeyword4Floats(S_COLOR, m_slots[i].rgba);
        out.DecIndent();
        out.WriteKeywordLine(S_END_OF_REND_MODE);
    }
    out.DecIndent();
    out.WriteKeywordLine(S_END_OF_REND_MODES);
    out.WriteKeyword(S_BOUNDBOX);
    // Passes the address of x as three floats in a row, so x, y and z must stay adjacent in the
    // vector. The maximum goes first, and the loader reads in the same order.
    out.Write3FloatsOpen(&m_box.max.x);
    out.Write3Floats(&m_box.min.x);

    olk::CVirtualFileSystem workingDirectory;
    char directory[260] = "";
    char baseName[260] = "";
    olk::SplitPath(m_name.c_str(), directory, baseName, nullptr, int(sizeof directory), int(sizeof baseName), 0);
    // The material file lies beside the scene file under the same base name: directory "scenes"
    // and base name "yard" give "scenes/yard.mat".
    const std::string materialsPath = JoinPath(directory, (std::string(baseName) + ".mat").c_str());
    std::vector<int> materials;
    std::vector<int> dummies;
    {
        // The material file is written as text even for a binary scene. The enclosing block
        // destroys the stream before the path is recorded and the nodes are saved.
        std::unique_ptr<MDSOutStream> file(CreateMDSOutStream(&workingDirectory, materialsPath.c_str(), false, false));
        if (!file || !file->IsOpen())
            return OLK_REPORT("material file %s could not be created", materialsPath.c_str());
        file->WriteHeader("");
        // Fills the two id lists that the nodes get through args below, so it has to run before
        // root->Save.
        WriteMaterialLists(*file, materials, dummies, root);
    }
    out.SetKeywordTable(StateKeywords());
    out.WriteKeywordString(S_MATERIALS_FILENAME, materialsPath.c_str());
    out.WriteKeywordLine(S_ROOT_NODE);
    out.IncIndent();
    SceneNodeSaveArgs args;
    args.materialIndex = &materials;
    args.dummyIndex = &dummies;
    args.binaryTrees = binary;
    args.fs = &workingDirectory;
    args.directory = directory;
    args.baseName = baseName;
    if (root->Save(out, args) != 0)
        return -1;
    out.DecIndent();
    out.SetKeywordTable(StateKeywords());
    // No keyword is written for -1, which stands for no current camera.
    if (m_currentCamera != -1)
        out.WriteKeywordInt(S_CURRENT_CAMERA, m_currentCamera);
    if (!m_cameras.empty()) {
        out.WriteKeywordInt(S_CAMERAS, int(m_cameras.size()));
        out.IncIndent();
        for (size_t i = 0; i < m_cameras.size(); ++i) {
            SceneCamera* camera = m_cameras[i].camera;
            // The loader chooses the camera class by this keyword, so the kind must be written
            // correctly even when the camera itself comes from a file.
            const bool fpf = camera->GetKind() == 2;
            out.WriteKeywordInt(fpf ? S_FPF_CAMERA_DESC : S_CAMERA_DESC, int(i));
            out.IncIndent();
            // A camera with its own file is stored by name; one without is written in place as a
            // BODY.
            if (camera->GetFileName()[0]) {
                out.WriteKeywordString(S_FILENAME, camera->GetFileName());
            } else {
                out.WriteKeywordLine(S_BODY);
                camera->Save(out);
                out.SetKeywordTable(StateKeywords());
            }
            SceneNode* node = m_cameras[i].node;
            // Ids outside the saved subtree were not renumbered and could match a different node
            // of this file, so 0 is written instead. A camera without a node gets no NODE_ID, and
            // the loader then leaves its node null.
            if (node)
                out.WriteKeywordInt(S_NODE_ID, InSubtree(node, root) ? node->GetStreamId() : 0);
            camera->SaveState(out);
            out.SetKeywordTable(StateKeywords());
            out.DecIndent();
            out.WriteKeywordLine(S_END_OF_CAMERA_DESC);
        }
        out.DecIndent();
        out.WriteKeywordLine(S_END_OF_CAMERAS);
    }
    // The face tree's optimized meshes are not written by this version.
    out.WriteKeywordLine(S_END_OF_SCENE);
    // Leaves the stream on the table that LoadState switches to after END_OF_SCENE.
    out.SetKeywordTable(SceneCurrentKeywords());
    return 0;
}

// Reads keyword blocks until END_OF_SCENE, which resolves references and returns the result, or
// until the first error. Blocks are taken in any order, but ROOT_NODE can use only material lists
// read before it, and the NODE_ID of a camera finds only nodes already loaded.
int UScene::LoadState(Loader& loader, const char* materialsOverride)
{
    loader.SetKeywordTable(StateKeywords());
    loader.ReadToken();   // the scene name text
    std::vector<int> materials;
    std::vector<int> dummies;
    SceneNodeLoadArgs args;
    args.scene = this;
    // The remembered slot colour of REND_MODE blocks without COLOR.
    RenderModeSlot remembered;
    // Lives outside the loop over the blocks, so a REND_MODE without VALUE also takes the flags of
    // the block before it.
    remembered.flags = 0;
    const SceneResources resources = SceneResources::Get();
    for (;;) {
        // Set again on each round, because nodes, cameras and material lists may leave the loader
        // on tables of their own.
        loader.SetKeywordTable(StateKeywords());
        const int word = loader.ReadKeyword();
        switch (word) {
        case S_VERSION: loader.ReadInt(); break;
        case S_CURRENT_CAMERA: {
            const int index = loader.ReadInt();
            // Checked against the cameras once they are read: CAMERAS follows.
            m_currentCamera = index;
            break;
        }
        case S_CAMERAS: {
            // The count is read only to move past it; END_OF_CAMERAS ends the list.
            loader.ReadInt();
            for (;;) {
                const int desc = loader.ReadKeyword();
                if (desc == S_END_OF_CAMERAS)
                    break;
                if (desc != S_CAMERA_DESC && desc != S_FPF_CAMERA_DESC)
                    return OLK_REPORT("camera description expected, \"%s\" found", LastWordOf(loader));
                // The written index is dropped as well: a camera's index is its place in
                // m_cameras.
                loader.ReadInt();
                // The smart pointer frees the camera on each error return below, until release()
                // hands it over to m_cameras.
                std::unique_ptr<SceneCamera> camera(desc == S_FPF_CAMERA_DESC ? new FPFCamera : new SceneCamera);
                SceneNode* node = nullptr;
                for (bool done = false; !done;) {
                    loader.SetKeywordTable(StateKeywords());
                    switch (loader.ReadKeyword()) {
                    case S_CAMERA_CURRENT:
                    case S_FPF_CAMERA_CURRENT:
                        // The camera's LoadState expects to read this keyword itself, so it is put
                        // back first.
                        loader.PushBack();
                        if (camera->LoadState(loader) != 0)
                            return -1;
                        break;
                    case S_FILENAME: {
                        const std::string name = loader.ReadToken() ? loader.TokenBuffer() : "";
                        // Checked before the file is opened, because the name comes from the scene
                        // file.
                        if (!IsSafeRecordPath(name.c_str()))
                            return OLK_REPORT("camera file \"%s\" lies outside the archive's folders", name.c_str());
                        if (camera->LoadFromFile(name.c_str()) != 0)
                            return OLK_REPORT("camera file %s could not be read", name.c_str());
                        break;
                    }
                    case S_BODY:
                        if (camera->Load(loader) != 0)
                            return -1;
                        break;
                    // Searches the tree as loaded so far, which is why SaveState writes ROOT_NODE
                    // ahead of CAMERAS.
                    case S_NODE_ID: node = m_sceneRoot->FindByStreamId(loader.ReadInt()); break;
                    case S_END_OF_CAMERA_DESC: done = true; break;
                    default: return OLK_REPORT("unexpected keyword \"%s\" in a camera description", LastWordOf(loader));
                    }
                }
                // Appends without clearing, so CURRENT_CAMERA matches the order of the blocks only
                // if the list was empty before the load.
                m_cameras.push_back({node, camera.release()});
                loader.SetKeywordTable(StateKeywords());
            }
            break;
        }
        case S_MATERIALS_FILENAME: {
            std::string path = loader.ReadToken() ? loader.TokenBuffer() : "";
            // The override counts only if the archive has such a file; otherwise the recorded path
            // is used. Whichever is chosen still has to pass the path check below.
            if (materialsOverride && *materialsOverride && olk::g_vfs &&
                olk::g_vfs->FileExists(materialsOverride) == 1)
                path = materialsOverride;
            if (!IsSafeRecordPath(path.c_str()))
                return OLK_REPORT("material file \"%s\" lies outside the archive's folders", path.c_str());
            std::unique_ptr<Loader> file(OpenLoader(nullptr, path.c_str()));
            if (!file)
                return OLK_REPORT("Failed to create load stream for: %s", path.c_str());
            if (ReadMaterialLists(*file, materials, dummies) != 0)
                return -1;
            // These point at vectors local to this call, so nothing may keep them after LoadState
            // returns. Null stands for an empty list.
            args.materialIds = materials.empty() ? nullptr : &materials;
            args.dummyIds = dummies.empty() ? nullptr : &dummies;
            break;
        }
        case S_ROOT_NODE:
            if (m_sceneRoot->Load(loader, args) != 0)
                return -1;
            // Done once the whole tree is in place, before anything else is read.
            m_sceneRoot->RecomputeEffectiveHidden();
            m_sceneRoot->RecomputeEffectiveDisabled();
            break;
        case S_REND_MODES: {
            const int n = loader.ReadInt();
            // Limits the count by the input that is left, before any slots are made for it: a file
            // with little data left cannot ask for a huge number of slots.
            if (n < 0 || n > loader.Remaining())
                return OLK_REPORT("REND_MODES count %d out of range", n);
            SetColorModifierCount(n);
            int slot = 0;
            for (;;) {
                const int block = loader.ReadKeyword();
                if (block == S_END_OF_REND_MODES)
                    break;
                if (block != S_REND_MODE)
                    return OLK_REPORT("REND_MODE expected, \"%s\" found", LastWordOf(loader));
                // Guards the write to m_slots below. Fewer blocks than slots are accepted, and the
                // remaining slots keep what SetColorModifierCount gave them.
                if (slot >= n)
                    return OLK_REPORT("more REND_MODE blocks than the %d slots", n);
                for (bool done = false; !done;) {
                    switch (loader.ReadKeyword()) {
                    case S_VALUE: remembered.flags = loader.ReadInt(); break;
                    case S_COLOR: loader.ReadFloats(remembered.rgba, 4); break;
                    case S_END_OF_REND_MODE: done = true; break;
                    default: return OLK_REPORT("unexpected keyword \"%s\" in REND_MODE", LastWordOf(loader));
                    }
                }
                // Flags are merged into what the slot already has, so 1 in the slot and 4 from the
                // file give 5, while the colour is replaced.
                m_slots[slot].flags |= remembered.flags;
                std::copy(remembered.rgba, remembered.rgba + 4, m_slots[slot].rgba);
                ++slot;
            }
            break;
        }
        case S_NMATS_ORDER:
        case S_MATS_ORDER:
        case S_OPTIMIZED_MESHES:
        case S_OPTIMIZED_MESHES_FILE:
        case S_OPTIMIZED_MESHES_RELFILE:
            // The face tree is rebuilt by the scene; its files are not read by this version.
            return OLK_REPORT("\"%s\": face-tree records are not read by this version", LastWordOf(loader));
        case S_BOUNDBOX:
            m_box.max.x = loader.ReadFloat();
            m_box.max.y = loader.ReadFloat();
            m_box.max.z = loader.ReadFloat();
            m_box.min.x = loader.ReadFloat();
            m_box.min.y = loader.ReadFloat();
            m_box.min.z = loader.ReadFloat();
            break;
        case S_END_OF_SCENE: {
            // A scene may end its input or be followed by more. Only the start of a SCENE_CURRENT
            // section is consumed here, with the word after it checked.
            if (!loader.Eof()) {
                loader.SetKeywordTable(SceneCurrentKeywords());
                const int next = loader.ReadKeyword();
                if (next == S_SCENE_CURRENT) {
                    const int inner = loader.ReadKeyword();
                    if (inner != S_SCENE_CURRENT && inner != S_END_OF_SCENE_CURRENT)
                        return OLK_REPORT("SCENE_CURRENT section broken at \"%s\"", LastWordOf(loader));
                } else if (next != -1 || !loader.Eof()) {
                    // The word belongs to whoever reads on after the scene. At the end of the
                    // input there is nothing to put back.
                    loader.PushBack();
                }
            }
            // Drops the references ReadMaterialLists took to keep the materials alive while the
            // nodes were loading. From here on a material lasts only through references held
            // elsewhere.
            if (resources.materials)
                for (int id : materials)
                    resources.materials->Release(id, false);
            if (resources.simpleMaterials)
                for (int id : dummies)
                    resources.simpleMaterials->Release(id, false);
            // Can be checked only now that the cameras are known. The index is cleared before the
            // report, so a failed load does not leave it pointing outside the list.
            if (m_currentCamera < -1 || m_currentCamera >= int(m_cameras.size())) {
                const int index = m_currentCamera;
                m_currentCamera = -1;
                return OLK_REPORT("CURRENT_CAMERA %d outside the %d cameras", index, int(m_cameras.size()));
            }
            m_sceneRoot->UpdateMatrices();
            // Rebuilt from scratch, after the last node has been read and has its id.
            m_nodeIds.clear();
            CollectNodes(m_sceneRoot, m_nodeIds);
            // Sorting as unsigned puts negative ids last, since -1 becomes the largest value. The
            // stable sort keeps nodes with equal ids in walk order.
            std::stable_sort(m_nodeIds.begin(), m_nodeIds.end(),
                             [](const auto& a, const auto& b) { return unsigned(a.second) < unsigned(b.second); });
            // Entries noted during loading may name nodes that came later in the file, so they are
            // looked up only when the tree and the sorted id list are complete.
            for (const SceneNodeLoadArgs::PendingEntry& pending : args.pending)
                pending.entry->object = FindNodeEntry(pending.id);
            ResolveTrees(m_sceneRoot);
            return m_sceneRoot->ReservedQuery3() != 0 ? -1 : 0;
        }
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in the scene state", LastWordOf(loader));
        }
    }
}

// Looks at the next keyword, makes the matching empty node and leaves the record unread. The
// caller owns the node, gets null for any other word, and has to set its own keyword table again,
// as the loader is left on this one.
SceneNode* UScene::CreateNodeFromRecord(Loader& loader)
{
    enum { R_NODE = 1, R_MODEL_NODE, R_DUMMY_MODEL_NODE, R_MODEL_LEAF, R_DUMMY_MODEL_LEAF, R_LIGHT_NODE,
           R_PARTICLE_NODE };
    static KeywordTable table{{R_NODE, "NODE"}, {R_MODEL_NODE, "MODEL_NODE"},
                              {R_DUMMY_MODEL_NODE, "DUMMY_MODEL_NODE"}, {R_MODEL_LEAF, "MODEL_LEAF"},
                              {R_DUMMY_MODEL_LEAF, "DUMMY_MODEL_LEAF"}, {R_LIGHT_NODE, "LIGHT_NODE"},
                              {R_PARTICLE_NODE, "PARTICLE_NODE"}};
    loader.SetKeywordTable(table);
    const int word = loader.ReadKeyword();
    // Put back so that the new node can read its record from the opening keyword.
    loader.PushBack();
    switch (word) {
    case R_NODE: return new SceneNode;
    case R_MODEL_NODE: return new SceneModelNode;
    case R_DUMMY_MODEL_NODE: return new SceneDummyModelNode;
    case R_MODEL_LEAF: return new SceneModelLeaf;
    case R_DUMMY_MODEL_LEAF: return new SceneDummyModelLeaf;
    case R_LIGHT_NODE: return CreateNodeOfType(SceneNode::TYPE_LIGHT);
    // The particle node kind has no record in this version.
    default: return nullptr;
    }
}

// Fills both lists for the caller from the nodes under root and writes a section for each list
// that is not empty.
int UScene::WriteMaterialLists(MDSOutStream& out, std::vector<int>& materials, std::vector<int>& dummies,
                               SceneNode* root)
{
    out.SetKeywordTable(MaterialKeywords());
    materials.clear();
    dummies.clear();
    CollectMaterialIds(root, materials, dummies);
    const SceneResources resources = SceneResources::Get();
    if (!materials.empty() && resources.materials) {
        out.WriteKeywordLine(M_MATERIAL_LIST);
        resources.materials->WriteList(out, materials);
        // WriteList may have switched the stream to a table of its own, and the words that follow
        // belong to this one.
        out.SetKeywordTable(MaterialKeywords());
    }
    if (!dummies.empty() && resources.simpleMaterials) {
        // This word is what sends the following list to the simple materials on loading; the
        // list's own opening word is the same for both kinds.
        out.WriteKeywordLine(M_DUMMY_MATERIALS);
        out.WriteKeywordLine(M_MATERIAL_LIST);
        resources.simpleMaterials->WriteList(out, dummies);
        out.SetKeywordTable(MaterialKeywords());
    }
    // Written even when both lists are empty, because the reader treats a file without it as cut
    // short.
    out.WriteKeywordLine(M_END_OF_ALL_MATERIALS);
    return 0;
}

// Reads sections until END_OF_ALL_MATERIALS and returns the loaded ids, each with an extra
// reference that LoadState gives back at END_OF_SCENE.
int UScene::ReadMaterialLists(Loader& loader, std::vector<int>& materials, std::vector<int>& dummies)
{
    static KeywordTable table{{M_MATERIAL_LIST, "MATERIAL_LIST"}, {M_DUMMY_MATERIALS, "DUMMY_MATERIALS"},
                              {M_END_OF_ALL_MATERIALS, "END_OF_ALL_MATERIALS"}};
    const SceneResources resources = SceneResources::Get();
    for (;;) {
        loader.SetKeywordTable(table);
        const int word = loader.ReadKeyword();
        if (word == M_END_OF_ALL_MATERIALS)
            return 0;
        // A result of -1 alone does not end the loop: a word that matches no branch is passed
        // over, and only running out of input is an error.
        if (word == -1 && loader.Eof())
            return OLK_REPORT("material file %s ends before END_OF_ALL_MATERIALS", loader.FileName());
        if (word == M_MATERIAL_LIST) {
            if (!resources.materials || resources.materials->ReadList(loader) != 0)
                return OLK_REPORT("material list of %s could not be read", loader.FileName());
            materials = resources.materials->GetLoadedIds();
            // Holds the materials until the nodes that use them have been loaded.
            for (int id : materials)
                resources.materials->AddRef(id);
        } else if (word == M_DUMMY_MATERIALS) {
            loader.SetKeywordTable(table);
            // The order of the tests matters: the opening word has to be consumed before ReadList,
            // and the manager is checked before it is used.
            if (loader.ReadKeyword() != M_MATERIAL_LIST || !resources.simpleMaterials ||
                resources.simpleMaterials->ReadList(loader) != 0)
                return OLK_REPORT("dummy material list of %s could not be read", loader.FileName());
            dummies = resources.simpleMaterials->GetLoadedIds();
            for (int id : dummies)
                resources.simpleMaterials->AddRef(id);
        }
    }
}
