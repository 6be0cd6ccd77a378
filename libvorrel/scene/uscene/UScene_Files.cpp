// Scene files: the SCENE record with the scene state (render-mode slots, box, material file, the node
// tree and the cameras), the material file beside it and, for a scene with a face tree, the file of
// its optimized meshes. Files are written in the working directory and read from the global archive;
// every path taken from a file stays inside the archive's folders.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/graph/SceneNodeRecords.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/rendering/FPFCamera.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace {

// One numbering serves both StateKeywords and SceneCurrentKeywords, so a word keeps its value
// whichever of the two tables a stream is on. Values start at 1, clear of the -1 that ReadKeyword
// gives for no known word.
enum SceneWord
{
    S_VERSION = 1, S_CURRENT_CAMERA, S_CAMERA_CURRENT, S_FPF_CAMERA_CURRENT, S_CAMERAS, S_CAMERA_DESC,
    S_FPF_CAMERA_DESC, S_FILENAME, S_MATERIALS_FILENAME, S_BODY, S_NODE_ID, S_END_OF_CAMERA_DESC,
    S_END_OF_CAMERAS, S_ROOT_NODE, S_END_OF_SCENE, S_SCENE_CURRENT, S_BSPTREE_FILE, S_BSPTREE, S_REND_MODES,
    S_REND_MODE, S_VALUE, S_COLOR, S_END_OF_REND_MODE, S_END_OF_REND_MODES, S_MATS_ORDER, S_NMATS_ORDER,
    S_MATERIAL_LIST, S_DUMMY_MATERIALS, S_TREE_CONV, S_END_OF_TREE_CONV, S_BOUNDBOX, S_OPTIMIZED_MESHES,
    S_OPTIMIZED_MESHES_FILE, S_OPTIMIZED_MESHES_RELFILE, S_END_OF_SCENE_CURRENT,
};

// The words of the scene record itself. Node, camera, material and mesh code puts its own table on
// the stream, so SaveState and LoadState set this one again after each such call.
KeywordTable& StateKeywords()
{
    // Static, so the table is built on the first call and outlives the streams that are pointed at
    // it.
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

// The words that may follow END_OF_SCENE. They have a table of their own because LoadState looks
// for them only after the scene record has closed.
KeywordTable& SceneCurrentKeywords()
{
    static KeywordTable table{{S_SCENE_CURRENT, "SCENE_CURRENT"}, {S_END_OF_SCENE_CURRENT, "END_OF_SCENE_CURRENT"}};
    return table;
}

// Numbered apart from SceneWord: the same words appear in both enums with different values, so a
// result of ReadKeyword means something only together with the table that was set before it.
enum MaterialWord { M_MATERIAL_LIST = 1, M_END_OF_MATERIAL_LIST, M_DUMMY_MATERIALS, M_END_OF_ALL_MATERIALS };

KeywordTable& MaterialKeywords()
{
    static KeywordTable table{{M_MATERIAL_LIST, "MATERIAL_LIST"}, {M_END_OF_MATERIAL_LIST, "END_OF_MATERIAL_LIST"},
                              {M_DUMMY_MATERIALS, "DUMMY_MATERIALS"},
                              {M_END_OF_ALL_MATERIALS, "END_OF_ALL_MATERIALS"}};
    return table;
}

// The most render-mode slots a scene file may give.
constexpr int MAX_FILE_SLOTS = 256;

// Words of the optimized-mesh block, which has the same form whether it stands inside the scene
// record or in a file of its own.
enum OptimizedWord
{
    O_OPTIMIZED_MESHES_ARRAY = 1, O_END_OF_OPTIMIZED_MESHES_ARRAY, O_OPTIMIZED_MESH, O_END_OF_OPTIMIZED_MESH,
    O_MAT_ID_REF, O_MESH,
};

KeywordTable& OptimizedKeywords()
{
    static KeywordTable table{{O_OPTIMIZED_MESHES_ARRAY, "OPTIMIZED_MESHES_ARRAY"},
                              {O_END_OF_OPTIMIZED_MESHES_ARRAY, "END_OF_OPTIMIZED_MESHES_ARRAY"},
                              {O_OPTIMIZED_MESH, "OPTIMIZED_MESH"}, {O_END_OF_OPTIMIZED_MESH, "END_OF_OPTIMIZED_MESH"},
                              {O_MAT_ID_REF, "MAT_ID_REF"}, {O_MESH, "MESH"}};
    return table;
}

// Gives error reports something to print when the loader holds no last word, so a %s in them does
// not receive null.
const char* LastWordOf(const Loader& loader)
{
    return loader.LastWord() ? loader.LastWord() : "<end of input>";
}

// With "maps" and "a.mat" this gives "maps/a.mat". A null or empty directory gives the bare name,
// not "/a.mat", which would point at the root. The name itself must not be null.
std::string JoinPath(const char* directory, const char* name)
{
    if (!directory || !*directory)
        return name;
    return std::string(directory) + "/" + name;
}

// Numbers the nodes that will be written 1, 2, … in walk order.
void NumberSavedNodes(SceneNode* node, int& next)
{
    // A transient node takes its whole subtree out of the numbering, since the return comes before
    // the children are visited.
    if (node->HasFlag(SceneNode::FLAG_TRANSIENT))
        return;
    // Preorder: a node gets its number before its children. A root with children A and B, where A
    // has one child, gets 1, A 2, A's child 3 and B 4. Zero is not handed out, which leaves it
    // free to mean "no node" in the file.
    node->SetStreamId(next++);
    for (SceneNode* child : node->GetChildren())
        NumberSavedNodes(child, next);
}

// Walks up the parents, so the cost is the depth of the node and not the size of the subtree. A
// node counts as part of its own subtree; a null node is in none.
bool InSubtree(const SceneNode* node, const SceneNode* root)
{
    for (; node; node = node->GetParent())
        if (node == root)
            return true;
    return false;
}

// Whether a save of the subtree under root writes the optimized mesh: all of them for the scene root,
// else those whose owner lies in the subtree (meshes read from a file have no owner).
bool WritesOptimizedMesh(const OptimizedMeshEntry& entry, const SceneNode* root, const SceneNode* sceneRoot)
{
    // WriteMaterialLists, SaveState's count and WriteOptimizedMeshes all ask this same question.
    // Their answers must agree, because the material of a written mesh is found by its place among
    // the written ones.
    return root == sceneRoot || (entry.owner && InSubtree(entry.owner, root));
}

// The index ranges that loaded tree surfaces draw from the optimized meshes must lie inside them; the
// tree files and the mesh file are read apart, so they are checked against each other here.
bool SurfacesFitMeshes(const BSPNode* node, const std::vector<OptimizedMeshEntry>& meshes, const char* name)
{
    if (!node)
        return true;
    for (const BSPSurface& surface : node->surfaces) {
        // A negative index means the surface draws from no optimized mesh, so there is no range to
        // check.
        if (surface.mesh < 0)
            continue;
        if (size_t(surface.mesh) >= meshes.size()) {
            OLK_REPORT("tree of node \"%s\" draws from optimized mesh %d of %d", name, surface.mesh,
                       int(meshes.size()));
            return false;
        }
        const MeshBase* mesh = meshes[size_t(surface.mesh)].mesh;
        // Only group 0 of an optimized mesh is drawn from here. A missing mesh or one without
        // groups counts as zero indices, so that only an empty range starting at 0 fits it.
        const int64_t available = mesh && mesh->GetGroupCount() > 0 ? mesh->GetGroup(0).count : 0;
        // The bits of firstIndex outside FIRST_MASK are not part of the offset and must be masked
        // off before the sum. It is taken in 64 bits so that it cannot wrap: a masked start of 30
        // with 12 indices ends at 42, which fits a group of 42 and is refused for one of 40.
        const int64_t end = int64_t(surface.firstIndex & BSPSurface::FIRST_MASK) + int64_t(surface.indexCount);
        if (end > available) {
            OLK_REPORT("tree of node \"%s\" draws indices up to %lld of optimized mesh %d, which has %lld", name,
                       static_cast<long long>(end), surface.mesh, static_cast<long long>(available));
            return false;
        }
    }
    // Both children are visited, null ones included, which the test at the top accepts. The first
    // misfit stops the walk, so one bad surface gives one report.
    return SurfacesFitMeshes(node->children[0].get(), meshes, name) &&
           SurfacesFitMeshes(node->children[1].get(), meshes, name);
}

// Runs over the node and everything below it. The mesh list must already be complete, as surfaces
// refer to it by index, which is why LoadState calls this only at END_OF_SCENE.
bool TreesFitMeshes(SceneNode* node, const std::vector<OptimizedMeshEntry>& meshes)
{
    if (const BSPTree* tree = node->GetBSPTree())
        if (!SurfacesFitMeshes(tree->root.get(), meshes, node->GetName()))
            return false;
    for (SceneNode* child : node->GetChildren())
        if (!TreesFitMeshes(child, meshes))
            return false;
    return true;
}

// Lists the subtree in preorder as pairs of node and stream id. The ids are taken as they stand,
// so they must have been read before this runs.
void CollectNodes(SceneNode* node, std::vector<std::pair<SceneNode*, int>>& out)
{
    out.push_back({node, node->GetStreamId()});
    for (SceneNode* child : node->GetChildren())
        CollectNodes(child, out);
}

// Resolves the face trees of the whole subtree. FindNodeEntry has to know the loaded nodes by
// then, so the id table is filled first.
void ResolveTrees(SceneNode* node)
{
    if (BSPTree* tree = node->GetBSPTree())
        BSPTree::ResolveSurfaceOwners(tree->root.get(), node);
    for (SceneNode* child : node->GetChildren())
        ResolveTrees(child);
}

// Saved owner ids of the surfaces below node become the nodes the scene finds for them (absent when it
// finds none or there is no scene).
void ResolveOwnersBelow(BSPNode* node, UScene* scene)
{
    if (!node)
        return;
    for (BSPSurface& surface : node->surfaces) {
        // The owner holds an int32_t only while it is still a saved id. A surface already resolved
        // to a node, or already without one, is passed over, so a second run changes nothing.
        const int32_t* id = std::get_if<int32_t>(&surface.owner);
        if (!id)
            continue;
        // Id 0 is not looked up at all, as numbering starts at 1. An id the scene cannot find ends
        // up as std::monostate, so no raw id is left in the tree afterwards.
        SceneNode* owner = (*id != 0 && scene) ? scene->FindNodeEntry(*id) : nullptr;
        if (owner)
            surface.owner = owner;
        else
            surface.owner = std::monostate();
    }
    ResolveOwnersBelow(node->children[0].get(), scene);
    ResolveOwnersBelow(node->children[1].get(), scene);
}

}  // namespace

// A tree operation that needs the scene's node-id table, so it lives with the scene's files.
void BSPTree::ResolveSurfaceOwners(BSPNode* node, SceneNode* sceneNode)
{
    // The node serves only to reach its scene. Without a node or a scene the ids cannot be looked
    // up, and the surfaces below lose them.
    ResolveOwnersBelow(node, sceneNode ? sceneNode->GetScene() : nullptr);
}

// --- SCENE files ------------------------------------------------------------------------------------

int UScene::Save(const char* fileName, bool binary, SceneNode* root)
{
    // A file that cannot be written is the machine's failure: reported, and the save gives -1.
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&workingDirectory, fileName, binary, false));
    if (!out || !out->IsOpen())
        return OLK_REPORT("scene file %s could not be created", fileName);
    // SaveState derives the names of the material and optimized-mesh files from m_name, so it must
    // be set before that call. It changes only once the file is open, so a failed save leaves the
    // old name.
    m_name = fileName;
    out->WriteHeader("");
    out->SetKeywordTable(SceneKeywords());
    // The 1 is the key of SCENE in SceneKeywords, the word that Load checks for before it hands
    // over to LoadState.
    out->WriteKeyword(1);
    const int result = SaveState(*out, binary, root);
    out->NewLine();
    return result;
}

int UScene::Load(const char* fileName, const char* materialsOverride)
{
    olk::CAssertReturnScope returning;
    // A null first argument leaves the choice of file system to OpenLoader, unlike Save, which
    // names the working directory itself.
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return OLK_REPORT("scene file %s could not be opened", fileName);
    // Set before parsing, so a load that fails later has still renamed the scene.
    m_name = fileName;
    loader->SetKeywordTable(SceneKeywords());
    if (loader->ReadKeyword() != 1)
        return OLK_REPORT("%s: SCENE expected, \"%s\" found", fileName, LastWordOf(*loader));
    return LoadState(*loader, materialsOverride);
}

// Writes the record in an order LoadState relies on: material file name before the nodes that use
// it, nodes before the cameras that refer to them, optimized meshes last. Returns 0, or -1 once a
// file or the node tree fails; what was written up to then stays in the stream.
int UScene::SaveState(MDSOutStream& out, bool binary, SceneNode* root)
{
    // No root means the whole scene. Any other root saves just its subtree, and cameras and meshes
    // are then matched against it.
    if (!root)
        root = m_sceneRoot;
    int next = 1;
    // Must run before anything is written, since node records and camera NODE_ID lines use these
    // numbers. It overwrites the stream ids the nodes had from an earlier load or save.
    NumberSavedNodes(root, next);
    out.SetKeywordTable(StateKeywords());
    out.WriteStringLine("noname scene");
    out.WriteKeywordInt(S_VERSION, 1);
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
    // Maximum first, then minimum, three floats each. The S_BOUNDBOX case reads six floats in the
    // same order, so the two must change together.
    out.Write3FloatsOpen(&m_box.max.x);
    out.Write3Floats(&m_box.min.x);

    olk::CVirtualFileSystem workingDirectory;
    char directory[260] = "";
    char baseName[260] = "";
    // The companion files take the scene's directory and base name with their own extension:
    // directory "maps" and base name "a" give "maps/a.mat" here and "maps/a.optm" further down.
    olk::SplitPath(m_name.c_str(), directory, baseName, nullptr, int(sizeof directory), int(sizeof baseName), 0);
    const std::string materialsPath = JoinPath(directory, (std::string(baseName) + ".mat").c_str());
    std::vector<int> materials;
    std::vector<int> dummies;
    {
        // The binary switch is off here whatever the caller asked for: the material file is
        // written as text even beside a binary scene.
        std::unique_ptr<MDSOutStream> file(CreateMDSOutStream(&workingDirectory, materialsPath.c_str(), false, false));
        if (!file || !file->IsOpen())
            return OLK_REPORT("material file %s could not be created", materialsPath.c_str());
        file->WriteHeader("");
        // Must come before root->Save: it fills the two lists that the node records use, through
        // args, to refer to their materials. The enclosing scope closes the file before the scene
        // record goes on.
        WriteMaterialLists(*file, materials, dummies, root);
    }
    out.SetKeywordTable(StateKeywords());
    // The path is written with its directory, as LoadState opens it as it stands. The
    // optimized-mesh file is handled differently, by bare name.
    out.WriteKeywordString(S_MATERIALS_FILENAME, materialsPath.c_str());
    out.WriteKeywordLine(S_ROOT_NODE);
    out.IncIndent();
    // Nodes get pointers to the lists, the file system and the path buffers, not copies, so all of
    // these must live until root->Save returns.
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
    // Without a current camera the line is left out. LoadState then keeps the value the scene had
    // before.
    if (m_currentCamera != -1)
        out.WriteKeywordInt(S_CURRENT_CAMERA, m_currentCamera);
    if (!m_cameras.empty()) {
        out.WriteKeywordInt(S_CAMERAS, int(m_cameras.size()));
        out.IncIndent();
        for (size_t i = 0; i < m_cameras.size(); ++i) {
            SceneCamera* camera = m_cameras[i].camera;
            // Kind 2 is the camera that LoadState creates again as an FPFCamera. The opening
            // keyword alone carries this choice, as both kinds close with END_OF_CAMERA_DESC.
            const bool fpf = camera->GetKind() == 2;
            out.WriteKeywordInt(fpf ? S_FPF_CAMERA_DESC : S_CAMERA_DESC, int(i));
            out.IncIndent();
            // A camera that came from a file is stored by name, another one with its full body in
            // place. Both are followed by SaveState, so the current state is kept either way.
            if (camera->GetFileName()[0]) {
                out.WriteKeywordString(S_FILENAME, camera->GetFileName());
            } else {
                out.WriteKeywordLine(S_BODY);
                camera->Save(out);
                out.SetKeywordTable(StateKeywords());
            }
            SceneNode* node = m_cameras[i].node;
            // A node outside the saved subtree may still carry a number from an earlier save,
            // which could now belong to another node. Writing 0 keeps the camera from being tied
            // to the wrong one.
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
    if (HasFaceTree()) {
        const std::string optimizedName = std::string(baseName) + ".optm";
        const std::string optimizedPath = JoinPath(directory, optimizedName.c_str());
        std::unique_ptr<MDSOutStream> file(
            CreateMDSOutStream(&workingDirectory, optimizedPath.c_str(), binary, false));
        if (!file || !file->IsOpen())
            return OLK_REPORT("optimized-mesh file %s could not be created", optimizedPath.c_str());
        file->WriteHeader("");
        // The optimized meshes' materials close the material list, after those of the nodes.
        int written = 0;
        for (const OptimizedMeshEntry& entry : m_optimizedMeshes)
            written += WritesOptimizedMesh(entry, root, m_sceneRoot) ? 1 : 0;
        // WriteMaterialLists appended one material per written mesh, so their entries start at the
        // size less that count. With 7 entries and 2 written meshes the counter starts at 5, and
        // the meshes use entries 5 and 6.
        WriteOptimizedMeshes(*file, materials, int(materials.size()) - written, root);
        file.reset();
        out.SetKeywordTable(StateKeywords());
        // Only the bare name is written, so the pair of files can be moved to another folder
        // together; the loader adds the directory of the scene file.
        out.WriteKeywordString(S_OPTIMIZED_MESHES_RELFILE, optimizedName.c_str());
    }
    out.WriteKeywordLine(S_END_OF_SCENE);
    // Leaves the stream ready for a SCENE_CURRENT section, which LoadState accepts after
    // END_OF_SCENE.
    out.SetKeywordTable(SceneCurrentKeywords());
    return 0;
}

// Reads keywords until END_OF_SCENE, where everything that depends on more than one section is
// checked and linked. The scene is filled while reading and not rolled back, so after a nonzero
// result it may be partly loaded.
int UScene::LoadState(Loader& loader, const char* materialsOverride)
{
    loader.SetKeywordTable(StateKeywords());
    loader.ReadToken();   // the scene name text
    std::vector<int> materials;
    std::vector<int> dummies;
    SceneNodeLoadArgs args;
    // Nodes read through args can reach this scene, and they leave references to other nodes in
    // args.pending, because the target may stand later in the file.
    args.scene = this;
    // The remembered slot colour of REND_MODE blocks without COLOR.
    RenderModeSlot remembered;
    remembered.flags = 0;
    // Kept aside until the cameras are known, so m_currentCamera does not hold an unchecked index
    // in the meantime.
    int currentCamera = m_currentCamera;
    // Stays 0 until NMATS_ORDER is read, so that line has to come before MATS_ORDER.
    int orderLength = 0;
    const SceneResources resources = SceneResources::Get();
    for (;;) {
        // Set again on each round because most cases hand the loader to code that changes its
        // table.
        loader.SetKeywordTable(StateKeywords());
        const int word = loader.ReadKeyword();
        switch (word) {
        case S_VERSION: loader.ReadInt(); break;
        case S_CURRENT_CAMERA:
            // Checked against the cameras once they are all read: CAMERAS follows.
            currentCamera = loader.ReadInt();
            break;
        case S_CAMERAS: {
            // The count is read only to move past it. END_OF_CAMERAS ends the list, so a wrong
            // count does no harm.
            loader.ReadInt();
            for (;;) {
                const int desc = loader.ReadKeyword();
                if (desc == S_END_OF_CAMERAS)
                    break;
                if (desc != S_CAMERA_DESC && desc != S_FPF_CAMERA_DESC)
                    return OLK_REPORT("camera description expected, \"%s\" found", LastWordOf(loader));
                loader.ReadInt();
                // Held by the unique_ptr until the description is complete, so each error return
                // below frees the camera. After that m_cameras takes it over.
                std::unique_ptr<SceneCamera> camera(desc == S_FPF_CAMERA_DESC ? new FPFCamera : new SceneCamera);
                SceneNode* node = nullptr;
                for (bool done = false; !done;) {
                    loader.SetKeywordTable(StateKeywords());
                    switch (loader.ReadKeyword()) {
                    case S_CAMERA_CURRENT:
                    case S_FPF_CAMERA_CURRENT:
                        // The camera reads this keyword itself as the start of its state, so it is
                        // put back first.
                        loader.PushBack();
                        if (camera->LoadState(loader) != 0)
                            return -1;
                        break;
                    case S_FILENAME: {
                        const std::string name = loader.ReadToken() ? loader.TokenBuffer() : "";
                        // Tested before the name reaches the file system. The material and
                        // optimized-mesh paths below go through the same test before they are
                        // opened.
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
                    // Searches the tree loaded so far, so ROOT_NODE must come before CAMERAS.
                    // SaveState keeps that order.
                    case S_NODE_ID: node = m_sceneRoot->FindByStreamId(loader.ReadInt()); break;
                    case S_END_OF_CAMERA_DESC: done = true; break;
                    default: return OLK_REPORT("unexpected keyword \"%s\" in a camera description", LastWordOf(loader));
                    }
                }
                m_cameras.push_back({node, camera.release()});
                loader.SetKeywordTable(StateKeywords());
            }
            break;
        }
        case S_MATERIALS_FILENAME: {
            std::string path = loader.ReadToken() ? loader.TokenBuffer() : "";
            // The override counts only if the archive really has that file. Otherwise the path
            // from the scene file stays, so a wrong override is ignored without a report.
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
            // An empty list is passed as null, so node loading has one way to see that there are
            // no ids.
            args.materialIds = materials.empty() ? nullptr : &materials;
            args.dummyIds = dummies.empty() ? nullptr : &dummies;
            break;
        }
        case S_ROOT_NODE:
            if (m_sceneRoot->Load(loader, args) != 0)
                return -1;
            // The effective states depend on the parents, so they are worked out from the root
            // once the whole tree is in place.
            m_sceneRoot->RecomputeEffectiveHidden();
            m_sceneRoot->RecomputeEffectiveDisabled();
            break;
        case S_REND_MODES: {
            // Every optimized mesh keeps 32 draw lists per slot: a file may not ask for more slots
            // than a scene can sensibly hold.
            const int n = loader.ReadInt();
            // Checked before any slot is allocated. Besides the fixed limit, with 256 accepted and
            // 257 refused, the count may not exceed what is left of the input, which a damaged
            // count would often do.
            if (n < 0 || n > loader.Remaining() || n > MAX_FILE_SLOTS)
                return OLK_REPORT("REND_MODES count %d out of range", n);
            SetColorModifierCount(n);
            int slot = 0;
            for (;;) {
                const int block = loader.ReadKeyword();
                if (block == S_END_OF_REND_MODES)
                    break;
                if (block != S_REND_MODE)
                    return OLK_REPORT("REND_MODE expected, \"%s\" found", LastWordOf(loader));
                // Keeps the writes below inside the n slots just set up. Fewer blocks than n are
                // accepted, and the rest of the slots stay as SetColorModifierCount left them.
                if (slot >= n)
                    return OLK_REPORT("more REND_MODE blocks than the %d slots", n);
                for (bool done = false; !done;) {
                    switch (loader.ReadKeyword()) {
                    // remembered lives outside the blocks, so a block without VALUE repeats the
                    // flags of the one before it, just as one without COLOR repeats the colour.
                    case S_VALUE: remembered.flags = loader.ReadInt(); break;
                    case S_COLOR: loader.ReadFloats(remembered.rgba, 4); break;
                    case S_END_OF_REND_MODE: done = true; break;
                    default: return OLK_REPORT("unexpected keyword \"%s\" in REND_MODE", LastWordOf(loader));
                    }
                }
                // The flags are added to those the slot already has, while the colour replaces the
                // old one.
                m_slots[slot].flags |= remembered.flags;
                std::copy(remembered.rgba, remembered.rgba + 4, m_slots[slot].rgba);
                ++slot;
            }
            break;
        }
        case S_NMATS_ORDER:
            orderLength = loader.ReadInt();
            if (orderLength < 0)
                return OLK_REPORT("NMATS_ORDER %d is negative", orderLength);
            break;
        case S_MATS_ORDER: {
            // The order is one entry per bucket at most. The scene rebuilds it from the buckets once
            // the file is read, so what is read here is only checked.
            if (orderLength > m_bucketCount)
                return OLK_REPORT("NMATS_ORDER %d is longer than the %d buckets", orderLength, m_bucketCount);
            for (int i = 0; i < orderLength; ++i) {
                const int bucket = loader.ReadInt();
                if (bucket < 0 || bucket >= m_bucketCount)
                    return OLK_REPORT("MATS_ORDER bucket %d outside the %d buckets", bucket, m_bucketCount);
            }
            break;
        }
        case S_OPTIMIZED_MESHES:
            // The block follows the keyword, starting with its own OPTIMIZED_MESHES_ARRAY.
            if (ReadOptimizedMeshes(loader, materials.empty() ? nullptr : &materials) != 0)
                return -1;
            break;
        case S_OPTIMIZED_MESHES_FILE:
        case S_OPTIMIZED_MESHES_RELFILE: {
            const std::string name = loader.ReadToken() ? loader.TokenBuffer() : "";
            std::string path = name;
            if (word == S_OPTIMIZED_MESHES_RELFILE) {
                // The name is joined to the scene's own folder, so a separator of either kind is
                // refused: it could lead to another folder. OPTIMIZED_MESHES_FILE may carry a
                // directory and is only held to the path test below.
                if (name.empty() || name.find_first_of("/\\") != std::string::npos)
                    return OLK_REPORT("OPTIMIZED_MESHES_RELFILE \"%s\" is not a plain file name", name.c_str());
                char directory[260] = "";
                olk::SplitPath(loader.FileName() ? loader.FileName() : "", directory, nullptr, nullptr,
                               int(sizeof directory), 0, 0);
                path = JoinPath(directory, name.c_str());
            }
            if (!IsSafeRecordPath(path.c_str()))
                return OLK_REPORT("optimized-mesh file \"%s\" lies outside the archive's folders", path.c_str());
            std::unique_ptr<Loader> file(OpenLoader(nullptr, path.c_str()));
            if (!file)
                return OLK_REPORT("optimized-mesh file %s could not be opened", path.c_str());
            if (ReadOptimizedMeshes(*file, materials.empty() ? nullptr : &materials) != 0)
                return -1;
            break;
        }
        case S_BOUNDBOX:
            m_box.max.x = loader.ReadFloat();
            m_box.max.y = loader.ReadFloat();
            m_box.max.z = loader.ReadFloat();
            m_box.min.x = loader.ReadFloat();
            m_box.min.y = loader.ReadFloat();
            m_box.min.z = loader.ReadFloat();
            break;
        case S_END_OF_SCENE: {
            // The record may end here or be followed by more. A word that is not SCENE_CURRENT is
            // put back for whoever reads the stream next, while -1 at the end of input means
            // nothing was left.
            if (!loader.Eof()) {
                loader.SetKeywordTable(SceneCurrentKeywords());
                const int next = loader.ReadKeyword();
                if (next == S_SCENE_CURRENT) {
                    const int inner = loader.ReadKeyword();
                    if (inner != S_SCENE_CURRENT && inner != S_END_OF_SCENE_CURRENT)
                        return OLK_REPORT("SCENE_CURRENT section broken at \"%s\"", LastWordOf(loader));
                } else if (next != -1 || !loader.Eof()) {
                    loader.PushBack();
                }
            }
            // Drops the references ReadMaterialLists took to keep the materials alive during
            // loading. Nodes and meshes that use one must hold their own by now, so this cannot
            // move ahead of their reading.
            if (resources.materials)
                for (int id : materials)
                    resources.materials->Release(id, false);
            if (resources.simpleMaterials)
                for (int id : dummies)
                    resources.simpleMaterials->Release(id, false);
            // With two cameras -1, 0 and 1 pass. The value is checked even if the file gave none,
            // as the scene's earlier index is then still in use.
            if (currentCamera < -1 || currentCamera >= int(m_cameras.size()))
                return OLK_REPORT("CURRENT_CAMERA %d outside the %d cameras", currentCamera, int(m_cameras.size()));
            m_currentCamera = currentCamera;
            m_sceneRoot->UpdateMatrices();
            // The table is rebuilt from scratch and must be complete before the pending references
            // and the face trees below look up their nodes in it.
            m_nodeIds.clear();
            CollectNodes(m_sceneRoot, m_nodeIds);
            // Comparing as unsigned puts negative ids after all others. The stable sort keeps
            // nodes with equal ids in tree order.
            std::stable_sort(m_nodeIds.begin(), m_nodeIds.end(),
                             [](const auto& a, const auto& b) { return unsigned(a.second) < unsigned(b.second); });
            for (const SceneNodeLoadArgs::PendingEntry& pending : args.pending)
                pending.entry->object = FindNodeEntry(pending.id);
            ResolveTrees(m_sceneRoot);
            // Needs both the trees and the optimized meshes, which come from separate files, so it
            // waits until here.
            if (!TreesFitMeshes(m_sceneRoot, m_optimizedMeshes))
                return -1;
            if (HasFaceTree())
                RebuildBucketOrder();
            return m_sceneRoot->ReservedQuery3() != 0 ? -1 : 0;
        }
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in the scene state", LastWordOf(loader));
        }
    }
}

// Chooses the class from the record's first keyword and returns a new, unread node for the caller
// to own and load. An unknown keyword gives nullptr without a report.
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
    // The keyword is put back in every case, so the node's own Load finds its record complete.
    loader.PushBack();
    switch (word) {
    case R_NODE: return new SceneNode;
    case R_MODEL_NODE: return new SceneModelNode;
    case R_DUMMY_MODEL_NODE: return new SceneDummyModelNode;
    case R_MODEL_LEAF: return new SceneModelLeaf;
    case R_DUMMY_MODEL_LEAF: return new SceneDummyModelLeaf;
    case R_LIGHT_NODE: return CreateNodeOfType(SceneNode::TYPE_LIGHT);
    case R_PARTICLE_NODE: return new SceneParticleNode(SceneResources::Get().particles);
    default: return nullptr;
    }
}

// Gathers the material ids of the subtree in the two lists and writes those materials out. The
// lists go back to SaveState, which passes them on to the nodes and the optimized meshes, so their
// order must not change in between.
int UScene::WriteMaterialLists(MDSOutStream& out, std::vector<int>& materials, std::vector<int>& dummies,
                               SceneNode* root)
{
    out.SetKeywordTable(MaterialKeywords());
    materials.clear();
    dummies.clear();
    CollectMaterialIds(root, materials, dummies);
    // One entry per written mesh, even if two share a material. SaveState counts back from the end
    // of the list, so nothing may be appended after these.
    for (const OptimizedMeshEntry& entry : m_optimizedMeshes)
        if (WritesOptimizedMesh(entry, root, m_sceneRoot))
            materials.push_back(entry.materialId);
    const SceneResources resources = SceneResources::Get();
    if (!materials.empty() && resources.materials) {
        out.WriteKeywordLine(M_MATERIAL_LIST);
        resources.materials->WriteList(out, materials);
        // WriteList leaves its own table on the stream, so ours is set again before the next
        // keyword.
        out.SetKeywordTable(MaterialKeywords());
    }
    if (!dummies.empty() && resources.simpleMaterials) {
        out.WriteKeywordLine(M_DUMMY_MATERIALS);
        out.WriteKeywordLine(M_MATERIAL_LIST);
        resources.simpleMaterials->WriteList(out, dummies);
        out.SetKeywordTable(MaterialKeywords());
    }
    // Written even when both lists are empty, as the reader treats a file without this word as cut
    // off.
    out.WriteKeywordLine(M_END_OF_ALL_MATERIALS);
    return 0;
}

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
        // A -1 alone only means a word outside the table, and the loop reads on. Together with the
        // end of input it means the closing word is missing; without this test the loop would not
        // end.
        if (word == -1 && loader.Eof())
            return OLK_REPORT("material file %s ends before END_OF_ALL_MATERIALS", loader.FileName());
        if (word == M_MATERIAL_LIST) {
            if (!resources.materials || resources.materials->ReadList(loader) != 0)
                return OLK_REPORT("material list of %s could not be read", loader.FileName());
            materials = resources.materials->GetLoadedIds();
            // Holds each material while the scene loads, before any node or mesh refers to it.
            // LoadState lets go of these references at END_OF_SCENE.
            for (int id : materials)
                resources.materials->AddRef(id);
        } else if (word == M_DUMMY_MATERIALS) {
            loader.SetKeywordTable(table);
            // DUMMY_MATERIALS is only a prefix: a MATERIAL_LIST must follow it, and its entries go
            // to the simple-material manager instead.
            if (loader.ReadKeyword() != M_MATERIAL_LIST || !resources.simpleMaterials ||
                resources.simpleMaterials->ReadList(loader) != 0)
                return OLK_REPORT("dummy material list of %s could not be read", loader.FileName());
            dummies = resources.simpleMaterials->GetLoadedIds();
            for (int id : dummies)
                resources.simpleMaterials->AddRef(id);
        }
    }
}

// --- optimized meshes -------------------------------------------------------------------------------

int UScene::WriteOptimizedMeshes(MDSOutStream& out, const std::vector<int>& positions, int counter, SceneNode* root)
{
    if (!root)
        root = m_sceneRoot;
    out.SetKeywordTable(OptimizedKeywords());
    out.WriteKeywordLine(O_OPTIMIZED_MESHES_ARRAY);
    out.IncIndent();
    for (const OptimizedMeshEntry& entry : m_optimizedMeshes) {
        if (!WritesOptimizedMesh(entry, root, m_sceneRoot))
            continue;
        // Advances only for meshes that are written, in step with the entries WriteMaterialLists
        // appended. An index outside the list gives -1, which ReadOptimizedMeshes turns into
        // material 0.
        const int index = counter++;
        const int position = index >= 0 && size_t(index) < positions.size() ? positions[size_t(index)] : -1;
        out.WriteKeywordLine(O_OPTIMIZED_MESH);
        out.IncIndent();
        out.WriteKeywordInt(O_MAT_ID_REF, position);
        // An entry without a mesh is still written with its material, since face trees refer to
        // meshes by index and a gap would shift the later ones.
        if (entry.mesh) {
            out.WriteKeyword(O_MESH);
            entry.mesh->Save(out);
            out.SetKeywordTable(OptimizedKeywords());
        }
        out.DecIndent();
        out.WriteKeywordLine(O_END_OF_OPTIMIZED_MESH);
    }
    out.DecIndent();
    out.WriteKeywordLine(O_END_OF_OPTIMIZED_MESHES_ARRAY);
    return 0;
}

// Reads one block from a scene record or a mesh file, appends its entries to the scene and
// rebuilds the buckets for all entries. The ids map positions in the material file to loaded
// materials; null means there are none, and then only position -1 is accepted.
int UScene::ReadOptimizedMeshes(Loader& loader, const std::vector<int>* ids)
{
    // Entries are read aside and join the scene only when the whole block has read.
    struct Pending
    {
        ~Pending()
        {
            // Runs on each early return and frees the meshes and materials of the entries read so
            // far. After success the vector is empty and nothing happens.
            for (OptimizedMeshEntry& entry : entries)
                entry.Destroy();
        }
        std::vector<OptimizedMeshEntry> entries;
    } read;
    loader.SetKeywordTable(OptimizedKeywords());
    if (loader.ReadKeyword() != O_OPTIMIZED_MESHES_ARRAY)
        return OLK_REPORT("OPTIMIZED_MESHES_ARRAY expected, \"%s\" found", LastWordOf(loader));
    for (;;) {
        loader.SetKeywordTable(OptimizedKeywords());
        const int word = loader.ReadKeyword();
        if (word == O_END_OF_OPTIMIZED_MESHES_ARRAY)
            break;
        if (word != O_OPTIMIZED_MESH)
            return OLK_REPORT("OPTIMIZED_MESH expected, \"%s\" found", LastWordOf(loader));
        read.entries.emplace_back();
        OptimizedMeshEntry& entry = read.entries.back();
        entry.flags = OptimizedMeshEntry::FLAG_CHANGED;
        for (bool done = false; !done;) {
            loader.SetKeywordTable(OptimizedKeywords());
            switch (loader.ReadKeyword()) {
            case O_MAT_ID_REF: {
                const int position = loader.ReadInt();
                // With ids {4, 9}, position 1 gives material 9, position 2 is refused and -1 gives
                // material 0.
                if (position != -1 && (!ids || position < 0 || size_t(position) >= ids->size()))
                    return OLK_REPORT("optimized mesh material %d outside the material file's %d entries", position,
                                      ids ? int(ids->size()) : 0);
                const int id = position == -1 ? 0 : (*ids)[size_t(position)];
                // The id later serves as an index into m_buckets, so a negative one must not get
                // into an entry.
                if (id < 0)
                    return OLK_REPORT("optimized mesh material id %d is no material", id);
                entry.SetMaterial(id);
                break;
            }
            case O_MESH: {
                auto mesh = std::make_unique<MeshBase>();
                if (mesh->Load(loader) != 0)
                    return OLK_REPORT("mesh %d of the optimized meshes could not be read", int(read.entries.size()) - 1);
                // A repeated MESH in one entry replaces the earlier mesh, which is freed here so
                // that it does not leak.
                delete entry.mesh;
                entry.mesh = mesh.release();
                break;
            }
            case O_END_OF_OPTIMIZED_MESH: done = true; break;
            default: return OLK_REPORT("unexpected keyword \"%s\" in OPTIMIZED_MESH", LastWordOf(loader));
            }
        }
    }

    for (OptimizedMeshEntry& entry : read.entries)
        m_optimizedMeshes.push_back(entry);
    // The scene's entries are plain copies holding the same mesh pointers. Without this clear the
    // destructor of read would destroy meshes the scene now uses.
    read.entries.clear();   // the scene holds their meshes and references now

    // The face tree's buckets: one per material id, at least as many as the material manager has.
    MaterialManager* manager = SceneResources::Get().materials;
    int count = manager ? int(manager->GetSlotCount()) : 1;
    // Covers entries from earlier calls as well. With 8 slots in the manager and a highest
    // material id of 11 there are 12 buckets, so each id is a valid index.
    for (const OptimizedMeshEntry& entry : m_optimizedMeshes)
        count = std::max(count, entry.materialId + 1);
    delete[] m_buckets;
    m_bucketCount = std::max(count, 1);
    m_buckets = new std::vector<int>[size_t(m_bucketCount)];
    for (size_t i = 0; i < m_optimizedMeshes.size(); ++i) {
        OptimizedMeshEntry& entry = m_optimizedMeshes[i];
        // An entry without a material belongs to no bucket, and -1 would index before the array.
        if (entry.materialId == -1)
            continue;
        if (entry.mesh)
            entry.mesh->ReleaseBuffers();
        entry.drawLists.assign(size_t(GetDrawListSlots()) * VIEW_COUNT, {});
        entry.flags &= ~OptimizedMeshEntry::FLAG_CHANGED;
        // Buckets hold positions in m_optimizedMeshes, not pointers, so they stay valid when that
        // vector grows, but not when entries are removed or reordered.
        m_buckets[entry.materialId].push_back(int(i));
    }
    // A drawing order that only names filled buckets, until the scene's load rebuilds it.
    RebuildBucketOrder();
    return 0;
}
