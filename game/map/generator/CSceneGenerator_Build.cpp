// The generator's entry points for mission loading: the configuration (components or a saved
// scene), the minimap and 3D scene nodes of the main tree, the resources of the chosen variants,
// and the two dispatchers that fetch the node information and the platforms either from the
// generator or from the files of a saved scene.

#include "game/map/areas/CAreaModelSet.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>
#include <cstdio>

namespace {

// Turns a configuration into scene nodes. LoadConfig looks at the first keyword and fills either
// the component library or the saved-scene record, and savedMode then steers the later calls: they
// load finished files or work from the selected component tree. In generated mode models are
// loaded into the shared component variants first, and the recursive node builders then read those
// pointers without loading the variants themselves. The builders leave their results in each tree
// node's sceneNode and minimapNode, which later steps such as the area creation rely on.
enum FirstKeyword { FK_CONFIG_VERSION = 1, FK_COMPONENTS_CONFIG = 2, FK_SCENE_CONFIG_FILE = 3 };

KeywordTable& FirstKeywords()
{
    static KeywordTable table{{FK_CONFIG_VERSION, "CONFIG_VERSION"},
                              {FK_COMPONENTS_CONFIG, "COMPONENTS_CONFIG"},
                              {FK_SCENE_CONFIG_FILE, "SCENE_CONFIG_FILE"}};
    return table;
}

// An option that is not set, or a missing configuration, counts as false.
bool Option(const char* name)
{
    ConfigFile* config = IStratServices::Get().GetConfig();
    return config && config->GetBool(name, false);
}

const Vector3 Z_AXIS(0.0f, 0.0f, 1.0f);

// The translation that brings a box of (sx, sy) rotated by a whole quarter turn back to the
// positive quadrant; nothing for other angles.
void BoxCorrection(Matrix4& m, int degrees, float sx, float sy)
{
    // Example: a box of 4 by 2 turned by 90 degrees covers x from -2 to 0 and y from 0 to 4;
    // moving it by sy = 2 along x gives 0 to 2. The angle is compared as whole degrees, so 0 and
    // 360 get no shift.
    if (degrees == 90)
        m.Translate(sy, 0.0f, 0.0f);
    else if (degrees == 180)
        m.Translate(sx, sy, 0.0f);
    else if (degrees == 270)
        m.Translate(0.0f, sx, 0.0f);
}

// The model's matrix inside its node: the variant's rotation and its box correction.
Matrix4 VariantMatrix(const CComponent& component, const SModelVariant& variant)
{
    Matrix4 m = MATRIX4_IDENTITY;
    BoxCorrection(m, static_cast<int>(variant.rotation), float(component.sizeX), float(component.sizeY));
    m.RotateDeg(variant.rotation, Z_AXIS);
    return m;
}

olk::CAString LevelName(int level)
{
    char text[32];
    std::snprintf(text, sizeof text, "level_%d", level);
    return olk::CAString(text);
}

// Null without a model manager. A model obtained here is given back through DropModel.
BasicModelBase* LoadModelFile(const char* path)
{
    ModelManager* models = SceneResources::Get().models;
    return models ? reinterpret_cast<BasicModelBase*>(models->LoadModel(path, true)) : nullptr;
}

// The caller's pointer is cleared even when there is no manager, so a second call on it does
// nothing.
void DropModel(BasicModelBase*& model)
{
    if (ModelManager* models = SceneResources::Get().models; models && model)
        models->ReleaseModel(model, false);
    model = nullptr;
}

// The generator of the "Destruct" choice: its own state, 1 at the first use in the process, so
// that every run of the program picks the same sequence.
int32_t s_destructRandomState = 1;

int32_t& DestructRandomState()
{
    return s_destructRandomState;
}

// Looks at direct children only. The builders use it to tell a node that already carries its model
// from one that still has to be filled.
bool HasModelChild(SceneNode* node)
{
    if (!node)
        return false;
    for (SceneNode* child : node->GetChildren())
        if (child->GetType() == SceneNode::TYPE_MODEL_NODE || child->GetType() == SceneNode::TYPE_PARTICLE)
            return true;
    return false;
}

} // namespace

// --- configuration -------------------------------------------------------------------------------

bool CSceneGenerator::LoadConfig(const char* path, int type)
{
    // The inner scope closes the loader before the same file is opened again by the reader chosen
    // below; only the first keyword is taken here.
    int keyword = -1;
    {
        olk::CAssertReturnScope returning;
        std::unique_ptr<Loader> loader(OpenLoader(nullptr, path));
        if (!loader)
            return false;
        loader->SetKeywordTable(FirstKeywords());
        keyword = loader->ReadKeyword();
    }
    if (keyword == FK_CONFIG_VERSION || keyword == FK_COMPONENTS_CONFIG) {
        // The result true means that the kind of file was recognised; the reader's own answer is
        // not passed on. The last argument leaves the models unloaded, and LoadVariantResources
        // fetches them later for the variants in use.
        ReadComponentsConfig(path, 0, true);
        return true;
    }
    if (keyword == FK_SCENE_CONFIG_FILE) {
        if (LoadSavedSceneConfig(path, type)) {
            // Emptied first so that areas from an earlier configuration do not mix with those of
            // the saved set. When the saved scene does not exist, the present set is kept.
            areaSet->DeleteAll();
            olk::CAssertReturnScope returning;
            areaSet->LoadFile(nullptr, sceneConfig.areaSetFile.c_str(), 1);
        }
        return true;
    }
    GEN_LOG("Unknown key %d at the begining of config file", keyword);
    return false;
}

bool CSceneGenerator::LoadSavedSceneConfig(const char* path, int type)
{
    if (!ArchiveFileExists(path)) {
        savedMode = false;
        return false;
    }
    configType = type;
    sceneConfig.Load(path);
    // Overwriting sceneFile here lets BuildScene stay unaware of the type: it looks at sceneFile
    // alone and takes sceneBinFile when that is empty.
    if (type == 2)
        sceneConfig.sceneFile = sceneConfig.sceneFileMode2;
    else if (type == 4)
        sceneConfig.sceneFile = sceneConfig.sceneFileMode4;
    savedMode = true;
    return true;
}

// --- node matrices and scene nodes -----------------------------------------------------------------

Matrix4 CComponentNode::NodeMatrix(const Matrix4* parentMatrix) const
{
    // The product is parent, box correction, rotation, mirror, so the geometry is mirrored in its
    // own box, then turned, then shifted back to the positive quadrant, and placed by the parent
    // matrix last. A node without a component just takes the parent matrix.
    Matrix4 m = parentMatrix ? *parentMatrix : MATRIX4_IDENTITY;
    if (!component)
        return m;
    // The last operation applied to the matrix acts first on the geometry.
    if (rotation != 0.0f)
        BoxCorrection(m, static_cast<int>(rotation), float(component->sizeX), float(component->sizeY));
    m.RotateDeg(rotation, Z_AXIS);
    if (mirrorFlags != 0) {
        // A mirror about the origin would throw the box to the negative side, so it is moved back
        // by its size. With flag 1 and sizeX 4, a point at x = 1 goes to -1 and then to 3, and the
        // box still spans 0 to 4.
        m.Translate((mirrorFlags & 1) ? float(component->sizeX) : 0.0f, (mirrorFlags & 2) ? float(component->sizeY) : 0.0f,
                    (mirrorFlags & 4) ? float(component->sizeZ) : 0.0f);
        m.Scale(Vector3((mirrorFlags & 1) ? -1.0f : 1.0f, (mirrorFlags & 2) ? -1.0f : 1.0f,
                        (mirrorFlags & 4) ? -1.0f : 1.0f));
    }
    return m;
}

namespace {

// Children of a node whose slot lists match its component, with their matrices and levels.
template <class Build>
void ForEachSlotChild(CComponentNode& node, bool allCandidates, int level, Build&& build)
{
    // Both per-slot lists are indexed with the component's slot number, so a node whose lists
    // differ in length from the component's slots is treated as having no children.
    const CComponent* component = node.component;
    if (!component || component->slots.size() != node.slotChildren.size() ||
        component->slots.size() != node.slotChoice.size())
        return;
    for (size_t j = 0; j < component->slots.size(); ++j) {
        const SSubcomponentSlot& slot = component->slots[j];
        Matrix4 slotMatrix;
        slotMatrix.MakeTranslation(float(slot.posx), float(slot.posy), float(slot.posz));
        // Levels add up down the tree: a slot with startlevel 1 in a node at level 2 builds its
        // child at level 3.
        const int childLevel = level + slot.startlevel;
        if (allCandidates) {
            for (auto& candidate : node.slotChildren[j])
                build(*candidate, slotMatrix, childLevel);
        } else if (CComponentNode* chosen = node.ChosenChild(int(j))) {
            build(*chosen, slotMatrix, childLevel);
        }
    }
}

// Two mirrored axes cancel each other: flags 3 give 1, while flags 1 or 7 give -1. A negative sign
// means that the triangle winding is reversed.
int MirrorSign(int flags)
{
    int sign = 1;
    for (int bit = 0; bit < 3; ++bit)
        if (flags & (1 << bit))
            sign = -sign;
    return sign;
}

} // namespace

// Creates this node's scene node and then those of its children below it, so slot matrices are
// relative to the parent node and not to the world. It may run again on a node that is already
// built: an existing model child is kept and given the current variant's model instead of a second
// one being created.
void CComponentNode::BuildSceneNodes(UScene* scene, SceneNode* parentNode, const Matrix4* parentMatrix, int level,
                                     bool propagated, bool allCandidates)
{
    if (!scene)
        return;
    const Matrix4 matrix = NodeMatrix(parentMatrix);
    const olk::CAString levelName = LevelName(level);
    const bool hasVariants = component && !component->variants.empty();
    // An index outside the variants builds the first one, as the minimap build does.
    if (hasVariants && (variantIndex < 0 || variantIndex >= int(component->variants.size())))
        variantIndex = 0;
    const SModelVariant* variant = hasVariants ? &component->variants[size_t(variantIndex)] : nullptr;
    // In the normal build a particle variant falls through to the branch that makes a node without
    // a model; it is built like a model only when all candidates are wanted.
    if (variant && (!variant->particle || allCandidates)) {
        if (sceneNode && HasModelChild(sceneNode)) {
            SceneNode* modelChild = FindModelChild(this);
            const char* current = modelChild->GetFileName();
            const char* wanted = variant->model && variant->model->GetName() ? variant->model->GetName() : "";
            // Compared by file name and not by pointer, so a node that already shows the wanted
            // file is left untouched.
            if (olk::CAString(current) != wanted) {
                modelChild->SetName(levelName.c_str(), false);
                modelChild->SetSource(variant->model);
                modelChild->SetOpaque(true, false);
            }
            if (variant->dummyModel) {
                if (SceneNode* dummy = FindDummyChild(this)) {
                    dummy->SetSource(variant->dummyModel);
                    // A dummy missing so far is created with the local matrix of the model child,
                    // which keeps the two aligned.
                    dummy->SetOpaque(true, false);
                } else if (SceneNode* created = scene->CreateModelNode(sceneNode, variant->dummyModel,
                                                                       modelChild->GetLocalMatrix(), -1, false)) {
                    created->SetFlags(SceneNode::FLAG_LAYER, true, true);
                    created->SetOpaque(true, false);
                    created->SetName(levelName.c_str(), false);
                }
            }
        } else {
            // Sets sceneNode as its real result; the returned model node is not needed here. For a
            // destructible component sceneNode is the inner of two nodes, so the slot children
            // below hang under that one.
            BuildModelNodes(scene, parentNode, matrix, levelName.c_str(), allCandidates);
        }
    } else if (!sceneNode) {
        // Even without a model the node is needed, because it carries the placement that the
        // children's slot matrices build on.
        sceneNode = scene->CreateModelNode(parentNode, nullptr, &matrix, -1, false);
        if (sceneNode)
            sceneNode->SetFlags(SceneNode::FLAG_OPTIMIZABLE, true, true);
    }
    // Without a node there is no parent for the children, so the whole subtree is left out.
    if (!sceneNode)
        return;
    sceneNode->SetName(levelName.c_str(), false);
    sceneNode->SetMaterialOverride(true, false);
    sceneNode->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, false, true);

    const bool passOn = inner ? false : propagated;
    const int levels = component ? component->levels : 1;
    ForEachSlotChild(*this, allCandidates, level, [&](CComponentNode& child, const Matrix4& slotMatrix, int childLevel) {
        child.BuildSceneNodes(scene, sceneNode, &slotMatrix, childLevel, passOn, allCandidates);
        // Done after the child's own build, which sets this flag; clearing it earlier would be
        // undone. It concerns one-level children of a component with several levels.
        if (levels > 1 && child.component && child.component->levels == 1 && child.sceneNode)
            child.sceneNode->SetFlags(SceneNode::FLAG_OPTIMIZABLE, false, false);
    });
    if (component && component->slots.size() == slotChildren.size() && component->slots.size() == slotChoice.size() &&
        MirrorSign(mirrorFlags) < 0)
        sceneNode->SetFlags(SceneNode::FLAG_CLOCKWISE, true, true);
}

// Makes the placement node and hangs the variant's models below it. A destructible component gets
// two nested nodes: the outer one holds the placement and the "Destruct" model, the inner one the
// intact model, its dummy and the "Damaged" models. Null means that no model node was made, yet
// sceneNode may be set and usable as a parent.
SceneNode* CComponentNode::BuildModelNodes(UScene* scene, SceneNode* parentNode, const Matrix4& matrix,
                                           const char* levelName, bool allCandidates)
{
    sceneNode = scene->CreateModelNode(parentNode, nullptr, &matrix, -1, false);
    if (!sceneNode)
        return nullptr;
    sceneNode->SetName(levelName, false);
    int sturdiness = 0;
    // Only the presence of "Sturdiness" counts here, not its value. Builds of all candidates skip
    // the destruction models altogether.
    const bool destructible = component && component->GetIntProperty("Sturdiness", sturdiness) && !allCandidates;
    SceneNode* outer = nullptr;
    if (destructible) {
        outer = sceneNode;
        // If the inner node cannot be created, sceneNode remains the outer one and everything
        // hangs there.
        if (SceneNode* innerNode = scene->CreateModelNode(outer, nullptr, nullptr, -1, false)) {
            sceneNode = innerNode;
            sceneNode->SetName(levelName, false);
        }
    }
    const SModelVariant* variant = ChosenVariant();
    if (!variant || !variant->model)
        return nullptr;
    // The intact, dummy, damaged and destroyed models share this matrix, so they all occupy the
    // same place.
    const Matrix4 modelMatrix = VariantMatrix(*component, *variant);
    SceneNode* modelNode = scene->CreateModelNode(sceneNode, variant->model, &modelMatrix, -1, false);
    if (!variant->particle && !Option("no_dummy") && variant->dummyModel) {
        if (SceneNode* dummy = scene->CreateModelNode(sceneNode, variant->dummyModel, &modelMatrix, -1, false))
            dummy->SetFlags(SceneNode::FLAG_LAYER, true, true);
    }
    if (modelNode)
        modelNode->SetOpaque(true, false);
    if (destructible) {
        std::vector<olk::CAString> files;
        component->GetFileListProperty("Damaged", files, false);
        for (const olk::CAString& file : files) {
            if (!ArchiveFileExists(file.c_str()))
                continue;
            BasicModelBase* model = LoadModelFile(file.c_str());
            if (model)
                scene->CreateModelNode(sceneNode, model, &modelMatrix, -1, false);
            // The reference taken by loading is released in each round, whether or not a node was
            // made from the model.
            DropModel(model);
        }
        if (component->GetFileListProperty("Destruct", files, false) && !files.empty()) {
            // One file is picked out of the list, for three files an index from 0 to 2, with 0 for
            // anything outside. The draw comes before the check that the file exists, so a missing
            // file still moves the sequence on and later picks stay the same.
            const int pick = CRandomGenerator::GetRandom(DestructRandomState(), int(files.size()));
            const olk::CAString& file = files[size_t(pick < 0 || pick >= int(files.size()) ? 0 : pick)];
            if (ArchiveFileExists(file.c_str())) {
                BasicModelBase* model = LoadModelFile(file.c_str());
                // Hung under the outer node, so it stands beside the intact and damaged models and
                // not inside their subtree.
                if (model)
                    scene->CreateModelNode(outer, model, &modelMatrix, -1, false);
                DropModel(model);
            }
        }
    }
    // The sets are attached to the model node itself, last one first, and are passed over when
    // that node could not be created.
    if (modelNode)
        for (size_t i = component->areaModelSets.size(); i-- > 0;)
            component->areaModelSets[i]->Attach(modelNode, scene, true);
    sceneNode->SetFlags(SceneNode::FLAG_OPTIMIZABLE, true, true);
    sceneNode->SetName(levelName, true);
    return modelNode;
}

// The minimap counterpart of BuildSceneNodes, with the same matrices, levels and index fallback
// but one model per node and no destruction models. The root is built with a null parent. A
// repeated call reuses the nodes and exchanges only the model.
void CComponentNode::BuildMinimapNodes(UScene* minimap, SceneNode* parentNode, const Matrix4* parentMatrix, int level,
                                       bool allCandidates)
{
    if (!minimap)
        return;
    const Matrix4 matrix = NodeMatrix(parentMatrix);
    const olk::CAString levelName = LevelName(level);
    if (component && !component->variants.empty() &&
        (variantIndex < 0 || variantIndex >= int(component->variants.size())))
        variantIndex = 0;
    const SModelVariant* variant = ChosenVariant();
    if (variant && variant->minimapModel) {
        if (SceneNode* modelChild = FindMinimapModelChild(this)) {
            if (olk::CAString(modelChild->GetFileName()) !=
                (variant->minimapModel->GetName() ? variant->minimapModel->GetName() : ""))
                modelChild->SetSource(variant->minimapModel);
        } else {
            minimapNode = minimap->CreateModelNode(parentNode, nullptr, &matrix, -1, false);
            // A particle variant gets its placement node but no picture on the minimap.
            if (minimapNode && !variant->particle) {
                const Matrix4 modelMatrix = VariantMatrix(*component, *variant);
                if (SceneNode* model = minimap->CreateModelNode(minimapNode, variant->minimapModel, &modelMatrix, -1,
                                                                false))
                    model->SetName(levelName.c_str(), false);
            }
        }
    }
    // Reached without a minimap model, or when the creation above failed. The children need a
    // parent in either case.
    if (!minimapNode) {
        minimapNode = minimap->CreateModelNode(parentNode, nullptr, &matrix, -1, false);
        if (!minimapNode)
            minimapNode = parentNode;
    }
    if (!minimapNode)
        return;
    minimapNode->SetName(levelName.c_str(), true);
    ForEachSlotChild(*this, allCandidates, level, [&](CComponentNode& child, const Matrix4& slotMatrix, int childLevel) {
        child.BuildMinimapNodes(minimap, minimapNode, &slotMatrix, childLevel, allCandidates);
    });
}

// --- the two scenes --------------------------------------------------------------------------------

SceneNode* CSceneGenerator::BuildMinimapScene(UScene* minimap, bool allTrees)
{
    if (!minimap)
        return nullptr;
    if (savedMode) {
        {
            olk::CAssertReturnScope returning;
            // The camera limits come from the saved file at this point; without the file they keep
            // their present values.
            if (std::unique_ptr<Loader> loader(OpenLoader(nullptr, sceneConfig.limitsAndAreasFile.c_str())); loader)
                cameraLimits.Read(*loader);
        }
        const olk::CAString& file = sceneConfig.minimapFile.IsEmpty() ? sceneConfig.minimapBinFile
                                                                      : sceneConfig.minimapFile;
        minimap->Load(file.c_str(), nullptr);
        SceneNode* root = minimap->GetSceneRoot();
        return root && !root->GetChildren().empty() ? root->GetChildren().front() : nullptr;
    }
    CComponentNode* root = GetSelectedRoot();
    if (!root)
        return nullptr;
    // With all trees nothing is loaded here, so only variants whose minimap model is already in
    // memory show up; the others become empty nodes.
    if (allTrees) {
        for (STreeEntry& tree : trees)
            if (tree.root)
                tree.root->BuildMinimapNodes(minimap, nullptr, nullptr, 0, true);
    } else {
        // Has to come before the node build, which looks at the loaded model pointers and does not
        // read the variants' files.
        LoadTreeResources(true, false);
        root->BuildMinimapNodes(minimap, nullptr, nullptr, 0, false);
    }
    // The areas are placed with the world matrices of the minimap nodes, so they follow the node
    // build. Emptying the set first keeps a second call from doubling them.
    areaSet->DeleteAll();
    CreateAreas(root, *areaSet, minimap);
    return root->minimapNode;
}

SceneNode* CSceneGenerator::BuildScene(UScene* scene, bool allTrees)
{
    if (!scene)
        return nullptr;
    if (savedMode) {
        const olk::CAString& file = sceneConfig.sceneFile.IsEmpty() ? sceneConfig.sceneBinFile : sceneConfig.sceneFile;
        scene->Load(file.c_str(), nullptr);
        SceneNode* root = scene->GetSceneRoot();
        return root && !root->GetChildren().empty() ? root->GetChildren().back() : nullptr;
    }
    CComponentNode* root = GetSelectedRoot();
    if (!root)
        return nullptr;
    if (allTrees) {
        for (STreeEntry& tree : trees)
            if (tree.root)
                tree.root->BuildSceneNodes(scene, scene->GetSceneRoot(), nullptr, 0, false, true);
    } else {
        // Loads the 3D models of the chosen variants; the earlier minimap pass filled only their
        // minimap models.
        LoadTreeResources(false, false);
        root->BuildSceneNodes(scene, scene->GetSceneRoot(), nullptr, 0, false, false);
    }
    // The build has just set this flag on the root like on other nodes, so it is taken off again
    // afterwards.
    if (root->sceneNode)
        root->sceneNode->SetFlags(SceneNode::FLAG_OPTIMIZABLE, false, false);
    return root->sceneNode;
}

// --- resources -------------------------------------------------------------------------------------

void CSceneGenerator::LoadTreeResources(bool minimapOnly, bool allCandidates)
{
    if (CComponentNode* root = GetSelectedRoot())
        LoadNodeResources(root, minimapOnly, allCandidates);
}

// Loads for the node and then for its chosen children, or for all candidates. Models are stored in
// the shared component, so a node that uses an already loaded variant normally finds its pointers
// filled.
void CSceneGenerator::LoadNodeResources(CComponentNode* node, bool minimapOnly, bool allCandidates)
{
    if (!node)
        return;
    LoadVariantResources(node->component, node->variantIndex, minimapOnly, allCandidates);
    for (int i = 0; i < node->SlotCount(); ++i) {
        if (allCandidates) {
            for (auto& candidate : node->slotChildren[size_t(i)])
                LoadNodeResources(candidate.get(), minimapOnly, allCandidates);
        } else {
            LoadNodeResources(node->ChosenChild(i), minimapOnly, allCandidates);
        }
    }
}

// Fills the empty model pointers of one variant. A file that fails to load leaves its pointer null
// and the answer is still true, so callers learn of it from the pointer.
bool CSceneGenerator::LoadVariantResources(CComponent* component, int variantIndex, bool minimapOnly,
                                           bool allCandidates)
{
    if (!component || component->variants.empty())
        return true;
    // The same fallback as in the node builders, so the variant loaded is the one they build. Here
    // it changes just the local copy, not the node's index.
    if (variantIndex < 0 || variantIndex >= int(component->variants.size()))
        variantIndex = 0;
    SModelVariant& variant = component->variants[size_t(variantIndex)];
    if (minimapOnly) {
        if (!variant.particle && !variant.minimapModel && !variant.minimapPath.IsEmpty())
            variant.minimapModel = LoadModelFile(variant.minimapPath.c_str());
        return true;
    }
    std::vector<olk::CAString> blended;
    // The first blended ground takes the place of the variant's own model. As the pointer is then
    // filled, modelPath is read only if the replacement failed to load.
    if (component->GetFileListProperty("Blended_grounds", blended, false) && !blended.empty()) {
        DropModel(variant.model);
        variant.model = LoadModelFile(blended.front().c_str());
    }
    if (!variant.model) {
        if (variant.particle) {
            if (ParticleManager* particles = SceneResources::Get().particles)
                variant.model = particles->LoadParticle(variant.modelPath.c_str(), false, false);
        } else {
            variant.model = LoadModelFile(variant.modelPath.c_str());
            // The kind bit is tested before the cast, since only such a model is treated as a
            // DummyModel. Loading for all candidates leaves the vertices as they are.
            if (variant.model && !allCandidates && (variant.model->GetKind() & 0x100))
                static_cast<DummyModel*>(variant.model)->SnapMeshVertices();
        }
    }
    if (!Option("no_dummy") && !variant.particle && !variant.dummyModel && !variant.dummyPath.IsEmpty())
        variant.dummyModel = LoadModelFile(variant.dummyPath.c_str());
    // The sets belong to the component and not to the variant, so they are loaded once; without
    // the empty check each further node of this component would add them again.
    if (component->areaModelSets.empty() && component->FindProperty("Areas") >= 0) {
        std::vector<olk::CAString> files;
        component->GetFileListProperty("Areas", files, false);
        for (const olk::CAString& file : files) {
            auto set = std::make_unique<CAreaModelSet>();
            set->LoadFromFile(file.c_str());
            component->areaModelSets.push_back(std::move(set));
        }
    }
    return true;
}

// --- node information and platforms ----------------------------------------------------------------

CNodeInfo* CSceneGenerator::BuildNodeInfoTree(UScene* scene)
{
    if (savedMode) {
        auto* root = new CNodeInfo();
        root->LoadFile(nullptr, sceneConfig.nodeInfoFile.c_str(), 1);
        // The records come from a file and must be tied to nodes of the loaded scene, so the saved
        // scene has to be loaded before this call.
        ResolveNodeInfoNodes(scene, root);
        return root;
    }
    return CreateNodeInfo(scene, GetSelectedRoot(), nullptr, 0);
}

int CSceneGenerator::BuildPlatforms(UScene* scene, std::unique_ptr<PlatformCreator>& out, bool attach, bool minimap)
{
    if (savedMode) {
        out = std::make_unique<PlatformCreator>();
        {
            olk::CAssertReturnScope returning;
            out->ReadFile(sceneConfig.platformsFile.c_str());
        }
        // Without a scene the platforms are read but stay unresolved.
        if (scene)
            out->ResolveNodes(*scene);
        return 0;
    }
    if (!GetSelectedRoot())
        return 1;
    std::vector<SceneNode*> separate;
    // Collected before BuildCollision, which needs to know the nodes that keep a collision tree of
    // their own.
    CollectSeparateCollision(separate, minimap);
    BSPTreeWithEdges* tree = nullptr;
    BSPConversionEntry* table = nullptr;
    int count = 0;
    // Passing the three outputs is what asks for a merged tree. The locals are not freed here
    // because the scene's root node takes the tree. In the minimap pass no platform lists are
    // collected, so `out` is left as it was.
    BuildCollision(scene, &out, attach ? &tree : nullptr, attach ? &table : nullptr, attach ? &count : nullptr,
                   separate, minimap);
    return 0;
}

// --- hole-sealing materials --------------------------------------------------------------------------

void CSceneGenerator::CreateSealHoleMaterials(int& concrete, std::vector<std::pair<int, int>>& table)
{
    // Rows are appended, so entries already in the table stay. Without a material manager the
    // surfaces are still listed, each with id -1: (-1, 8), (-1, 4), (-1, 16) and the closing (-1,
    // 128).
    static constexpr std::pair<const char*, int> TEXTURES[] = {
        {"Tactical\\Textures\\environments\\humans\\accessories\\destroy_concrete.tga", 8},
        {"Tactical\\Textures\\environments\\humans\\accessories\\destroy_brick.tga", 4},
        {"Tactical\\Textures\\environments\\humans\\accessories\\destroy_metal.tga", 16}};
    concrete = -1;
    MaterialManager* materials = SceneResources::Get().materials;
    for (const auto& [texture, surface] : TEXTURES) {
        int id = -1;
        if (materials) {
            Material material(materials->GetTextureManager());
            material.name = "SealHoleMat";
            material.AddTextureStage(texture, 0, true, true, false);
            id = materials->CreateMaterial(material, false);
        }
        if (surface == 8)
            concrete = id;
        table.emplace_back(id, surface);
    }
    table.emplace_back(-1, 128);
}

void CSceneGenerator::ResetDestructChoice()
{
    // Takes effect for nodes built afterwards, since each pick in BuildModelNodes advances this
    // state.
    s_destructRandomState = 1;
}
