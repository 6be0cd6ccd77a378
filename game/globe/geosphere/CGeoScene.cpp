/*
 * Builds the scene graph of the strategic globe screen and keeps pointers to the nodes that change
 * later. Init loads the models, creates the scene and its cameras, then hangs the globe, glow and
 * panel under the room, and the areas, line meshes, flying base and markers under the globe, so
 * they turn with it. After that the setters write matrices, colours and effect parameters into the
 * kept nodes, and the marker and video methods add and delete nodes. DestroyScene clears the kept
 * pointers, and the setters treat a null node as nothing to do. The sound emitter belongs to the
 * object rather than to the scene, so it outlives a rebuild.
 */
#include "game/globe/geosphere/CGeoScene.h"

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuilding.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeoShapeTable.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/globe/geosphere/GeosphereController.h"
#include "game/globe/geosphere/LaputaController.h"
#include "game/items/ItemServices.h"
#include "game/shell/app/CGameApp.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* SHAPES_FILE = "Strategic/Configs/Geosphere/Shapes.txt";
constexpr const char* GLOBE_MODEL = "Strategic/Models/Geosphere/GeosphereModel.txt";
constexpr const char* RANGE_MODEL = "Strategic/Models/Geosphere/laputa.TXT";
constexpr const char* VLIV_MODEL = "Strategic/Models/Geosphere/laputaVliv.TXT";
constexpr const char* MARK_MODEL = "Strategic/Models/Geosphere/laputaMark.TXT";
constexpr const char* ROOM_MODEL = "Strategic/Models/Laputa/Laputa_lmap.txt";
constexpr const char* PANEL_MODEL = "Strategic/Models/Laputa/panel-laputa_lmap.txt";
constexpr const char* GLOW_MODEL = "Strategic/Models/Geosphere/Glow.txt";
constexpr const char* WAYS_MODEL = "Strategic/Models/Laputa/ways.txt";
constexpr const char* AREAS_MODEL = "Strategic/Models/Geosphere/Areas.txt";
constexpr const char* RANGE_MODEL_14 = "Strategic/Models/Geosphere/laputa14.TXT";
constexpr const char* VLIV_MODEL_14 = "Strategic/Models/Geosphere/laputaVliv-14.TXT";
constexpr const char* MISSION_START = "Strategic/Models/Geosphere/mission-start.TXT";
constexpr const char* IN_CONSTRUCTION = "Strategic/Models/Geosphere/buildings/_InContruction.txt";
constexpr const char* PORT_MARK = "Strategic/Models/Geosphere/buildings/Port.txt";
constexpr const char* TERMINAL_MARK = "Strategic/Models/Geosphere/buildings/Terminal.txt";
constexpr const char* SCREEN_FRAME = "Strategic/Models/Laputa/screen-ram.txt";

constexpr int SPEECH_VOLUME_GROUP = 4;
constexpr float EMITTER_REFERENCE_DISTANCE = 200.0f;
constexpr float EMITTER_MAX_DISTANCE = 3000.0f;

// Indexed by place on the base mark: the building slots come first, then the port, then the
// terminal. With 4 building slots and a ready port, the port sits at index 4 (slot05) and the
// terminal at index 5 (slot06).
const char* const SLOT_HELPERS[] = {"slot01", "slot02", "slot03", "slot04", "slot05", "slot06"};
constexpr int SLOT_HELPER_COUNT = 6;

// Reaches the game through the main window and does nothing when a link is missing or of another
// type, so loading also works without that window.
void ReportProgress(int percent, const char* textKey)
{
    BasicApp* app = GetApp();
    auto* desktop = app ? dynamic_cast<DesktopWnd*>(app->GetMainWnd()) : nullptr;
    if (auto* game = desktop ? dynamic_cast<CGameApp*>(desktop->GetGUIWndManager()) : nullptr)
        game->ShowLoadingProgress(0, percent, textKey);
}

// Looked up afresh at each use and possibly null, which is why the callers test it before touching
// a material.
MaterialManager* Materials()
{
    return SceneResources::Get().materials;
}

// Every model leaf of the subtree, the node itself included.
void CollectLeaves(SceneNode* node, std::vector<SceneModelLeaf*>& out)
{
    // Accepts null so that callers can pass a node whose creation failed.
    if (!node)
        return;
    // The type test is what makes the static cast valid.
    if (node->IsModelLeaf())
        out.push_back(static_cast<SceneModelLeaf*>(node));
    for (SceneNode* child : node->GetChildren())
        CollectLeaves(child, out);
}

// Each leaf of the subtree gets a copy of its material of its own.
void GiveUniqueMaterials(SceneNode* node)
{
    // Nodes made from a shared model use the same material ids. Without a copy of its own, a
    // change to one leaf's material would show on every other user of that id.
    MaterialManager* materials = Materials();
    if (!materials)
        return;
    std::vector<SceneModelLeaf*> leaves;
    CollectLeaves(node, leaves);
    for (SceneModelLeaf* leaf : leaves) {
        const int id = leaf->GetMaterialId();
        // An id means something only to the manager that issued it, so leaves without a material
        // or with one from another manager are left as they are.
        if (id < 0 || leaf->GetMaterialSource() != materials)
            continue;
        Material material(materials->GetTextureManager());
        if (!materials->GetMaterial(material, id))
            continue;
        // A created entry holds no reference: the leaf takes its own.
        const int copy = materials->CreateMaterial(material, true);
        // When no copy could be made the leaf keeps the shared material and still draws.
        if (copy >= 0)
            leaf->SetMaterial(copy);
    }
}

bool IsModelNode(const SceneNode* node)
{
    // Compares against the full mask, so a type that shares just some of the bits does not pass.
    // The casts to SceneModelNode below rely on this test; null gives false.
    return node && (node->GetType() & SceneNode::TYPE_MODEL_NODE) == SceneNode::TYPE_MODEL_NODE;
}

NewSoundEngine* SoundEngine()
{
    return itemsvc::GetSoundEngine();
}

}   // namespace

CGeoScene::CGeoScene() : m_shapes(std::make_unique<CGeoShapeTable>(SHAPES_FILE))
{
    // The model manager may still be absent here; Init hands the managers over again before the
    // shapes are needed for line meshes.
    if (m_models)
        m_shapes->SetManagers(m_models->GetMeshManager(), Materials());
    NewSoundEngine* engine = SoundEngine();
    if (!engine)
        return;
    const int id = engine->CreateEmitter(false);
    if (!id) {
        // Id 0 reads as "none": the engine's very first emitter cannot serve the screen.
        engine->ReleaseEmitter(id);
        return;
    }
    engine->SetEmitterGroup(id, SPEECH_VOLUME_GROUP);
    engine->SetEmitterVolume(id, AppServices::ReadFloat("options/multimedia/speech_volume", 1.0f));
    if (engine->IsValidEmitter(id)) {
        engine->SetEmitterReferenceDistance(id, EMITTER_REFERENCE_DISTANCE);
        engine->SetEmitterMaxDistance(id, EMITTER_MAX_DISTANCE);
        engine->ApplyEmitter(id);
    }
    // Stored last: after either early return above, no emitter id is recorded and the sound
    // methods see none.
    m_emitter = id;
}

CGeoScene::~CGeoScene()
{
    // Harmless after DestroyScene, which empties the same list, so a reference is not given back
    // twice.
    ReleaseBumpMaterials();
    if (m_emitter) {
        if (NewSoundEngine* engine = SoundEngine())
            if (engine->IsValidEmitter(m_emitter))
                engine->ReleaseEmitter(m_emitter);
        m_emitter = 0;
    }
    m_shapes.reset();
}

// The base class takes the scene down first; what follows drops this class's material references
// and the pointers into the scene that is gone.
int CGeoScene::DestroyScene()
{
    const int result = CGeosphereMeshGeom::DestroyScene();
    ReleaseBumpMaterials();
    // These nodes belonged to the destroyed scene. Null turns the setters into no-ops until Init
    // runs again, instead of letting them write through dead pointers.
    m_areaNode = m_globeNode = m_roomNode = m_panelNode = nullptr;
    m_videoScreen = m_videoFrame = m_waysNode = m_rangeNode = nullptr;
    std::fill(m_nodes, m_nodes + SLOT_COUNT, nullptr);
    m_globeLeafCount = 0;
    // With the geoTime index at -1, SetTrackTime returns before it touches a material.
    m_trackMaterial = m_trackEffect = m_geoTimeIndex = -1;
    return result;
}

// Gives back the one reference that CollectBumpMaterials or TakeTrackMaterial took per list entry.
// The id list and the parameter index list run in parallel, so they are cleared together.
void CGeoScene::ReleaseBumpMaterials()
{
    if (MaterialManager* materials = Materials())
        for (int id : m_bumpMaterials)
            materials->Release(id, false);
    m_bumpMaterials.clear();
    m_lightDirIndices.clear();
}

// A failed load is reported and returned as null, and the caller carries on: CreateNode accepts a
// null model. On success the caller holds a reference, which CreateNode gives back.
Model* CGeoScene::LoadReported(const char* fileName, const char* message, int line)
{
    (void)line;
    Model* model = m_models ? m_models->LoadModel(fileName, true) : nullptr;
    if (!model)
        OLK_REPORT("%s", message);
    return model;
}

// Takes over the caller's reference to the model and returns it to the manager once the node
// exists, so the caller must not release the model again. The scene must have been created first.
SceneNode* CGeoScene::CreateNode(SceneNode* parent, Model* model, const Matrix4* matrix, const char* name)
{
    SceneNode* node = m_scene->CreateModelNode(parent, model, matrix, -1, false);
    if (model && m_models) {
        BasicModelBase* base = model;
        m_models->ReleaseModel(base, false);
    }
    if (node)
        node->SetName(name, true);
    return node;
}

// Takes over the builder's mesh reference. The leaf is requested even for a null mesh, so that the
// slot is filled and a later rebuild has a leaf to put its mesh into.
SceneNode* CGeoScene::CreateLineNode(SceneNode* parent, MeshBase* mesh, int material, const char* name)
{
    SceneNode* node = m_scene->CreateLeaf(parent, mesh, material, nullptr, -1);
    // The leaf took its own reference; the builder's goes back.
    if (mesh && m_models && m_models->GetMeshManager())
        m_models->GetMeshManager()->ReleaseMesh(mesh, true);
    node->SetName(name, true);
    node->SetRenderMode(0, true);
    node->SetOpaque(true, true);
    node->SetFlags(SceneNode::FLAG_AS_TRANSPARENT, true, true);
    node->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK, true, true);
    return node;
}

// The order matters: the scene must exist before cameras and nodes, the cameras before the globe
// matrix is worked out, and the globe node before whatever hangs under it.
void CGeoScene::Init(const GeosphereController& globe, const LaputaController& laputa, GeoGameStructItems& store)
{
    // A second Init starts from nothing: the old scene and the material references go before new
    // ones are taken.
    if (m_scene)
        DestroyScene();
    if (m_models)
        m_shapes->SetManagers(m_models->GetMeshManager(), Materials());

    // 1. The models, shared.
    Model* globeModel = LoadReported(GLOBE_MODEL, "Failed to load geosphere model in CGeoScene::Init()\n", 63);
    ReportProgress(51, "ID_LOAD_LOADING_GEOSPHERE_INTERFACE");
    Model* rangeModel = LoadReported(RANGE_MODEL, "Failed to load laputa range model in CGeoScene::Init()\n", 73);
    Model* vlivModel = LoadReported(VLIV_MODEL, "Failed to load laputa vliv model in CGeoScene::Init()\n", 77);
    Model* markModel = LoadReported(MARK_MODEL, "Failed to load laputa mark model in CGeoScene::Init()\n", 81);
    ReportProgress(58, "ID_LOAD_INITIALIZING_LAPUTA_SCENE");
    Model* roomModel = LoadReported(ROOM_MODEL, "Failed to load laputa model in CCGeoScene::Init()\n", 89);
    Model* panelModel = LoadReported(PANEL_MODEL, "Failed to load laputa model in CCGeoScene::Init()\n", 93);
    Model* glowModel = LoadReported(GLOW_MODEL, "Failed to load glow model in CGeoScene::Init()\n", 97);
    Model* waysModel = LoadReported(WAYS_MODEL, "Failed to load laputa ways model in CCGeoScene::Init()\n", 101);
    // Opened without a report on failure; a null model still leads to a node, as for the other
    // models.
    Model* areasModel = m_models ? OpenModel(*m_models, AREAS_MODEL) : nullptr;

    // 2. The scene.
    CreateScene();

    // 3. The event cameras of the configuration.
    for (int i = 0; i < store.cameras.size(); ++i) {
        // A reference into the store: the scene's camera index is written back to the record,
        // where users of the store find it.
        SubCamera& record = store.cameras.GetAt(i);
        record.scene_camera_id = AddCamera(record.path.c_str());
        // When several records are marked default, the last one that loaded stays active.
        if (record.is_default_event && record.scene_camera_id >= 0)
            m_scene->SetActiveCamera(record.scene_camera_id);
    }

    // 4. The nodes.
    m_roomNode = CreateNode(nullptr, roomModel, nullptr, "laputa");
    m_roomNode->SetRenderMode(0, true);
    m_roomNode->SetOpaque(true, true);
    m_scene->SetLighting(&m_scene->GetLightSetup());
    m_roomNode->SetOpaque(false, false);

    // Kept disabled, because it serves as a source of helper positions for GetWalkwayHelper.
    m_waysNode = CreateNode(nullptr, waysModel, nullptr, "laputa_ways");
    m_waysNode->Disable();

    Matrix4 cameraMatrix;
    // Reads camera 0, not the active camera, and gives identity when no camera was loaded. It
    // therefore has to come after the camera loop.
    GetFirstCameraMatrix(cameraMatrix);
    Matrix4 globeMatrix;
    globe.GetGlobeMatrix(globeMatrix, cameraMatrix);
    m_globeNode = CreateNode(m_roomNode, globeModel, &globeMatrix, "geosphere");
    m_globeNode->SetRenderMode(0, true);
    m_globeNode->SetOpaque(false, true);
    // Counted before the areas, lines and markers are attached, so the number covers the globe
    // model's own children and not the nodes added below.
    m_globeLeafCount = int(m_globeNode->GetChildren().size());
    // Also has to run at this point: it walks the whole subtree of the globe, which so far holds
    // nothing but the globe model.
    CollectBumpMaterials();
    m_globeNode->SetFlags(SceneNode::FLAG_MARK_10000, false, false);

    m_areaNode = CreateNode(m_globeNode, areasModel, nullptr, "geo_geom");
    m_areaNode->SetRenderMode(0, true);
    m_areaNode->SetOpaque(false, true);
    // The areas are coloured one by one in HighlightArea, so their leaves must not share a
    // material with other nodes.
    GiveUniqueMaterials(m_areaNode);
    // Hidden until mode 3 of HighlightArea, or a caller, shows it.
    m_areaNode->Hide();
    m_areaNode->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK | SceneNode::FLAG_AS_TRANSPARENT | SceneNode::FLAG_DYNAMIC |
                             SceneNode::FLAG_POLYGON_OFFSET,
                         true, true);

    // Hangs under the room and not the globe, so turning the globe leaves the glow alone;
    // SetGlowMatrix moves it separately.
    SceneNode* glow = CreateNode(m_roomNode, glowModel, nullptr, "geosphere_glow");
    glow->SetRenderMode(0, true);
    glow->SetOpaque(false, true);
    glow->SetFlags(SceneNode::FLAG_NO_DEPTH_TEST, true, true);
    glow->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK | SceneNode::FLAG_AS_TRANSPARENT, true, true);
    glow->SetFlags(SceneNode::FLAG_NO_DEPTH_TEST, true, true);
    glow->SetFlags(SceneNode::FLAG_MARK_10000, false, false);
    m_nodes[SLOT_GLOW] = glow;

    MeshManager* meshes = m_models ? m_models->GetMeshManager() : nullptr;
    // Set back to 0 before each build, so that a build skipped for want of a mesh manager does not
    // hand the previous line's material to the next node.
    int material = 0;
    MeshBase* mesh = meshes ? BuildLineMesh(store.geoPointsList, store.geoAreaSegmentsList, *m_shapes, *meshes,
                                            m_radius, 0, BORDER_KIND, material)
                            : nullptr;
    m_nodes[SLOT_BORDERS] = CreateLineNode(m_globeNode, mesh, material, "border_model");
    material = 0;
    // Borders and terborders come from the same segment list; the group number, 0 or 1, selects
    // between them. RebuildBorders must use the same numbers.
    mesh = meshes ? BuildLineMesh(store.geoPointsList, store.geoAreaSegmentsList, *m_shapes, *meshes, m_radius, 1,
                                  TERBORDER_KIND, material)
                  : nullptr;
    m_nodes[SLOT_TERBORDERS] = CreateLineNode(m_globeNode, mesh, material, "terborder_model");
    material = 0;
    mesh = meshes ? BuildLineMesh(store.geoPointsList, store.geoTracksSegmentsList, *m_shapes, *meshes, m_radius, 0,
                                  TRACK_KIND, material)
                  : nullptr;
    m_nodes[SLOT_TRACKS] = CreateLineNode(m_globeNode, mesh, material, "track_model");
    // Both the slot and this id must be set before TakeTrackMaterial, which reads the id and may
    // put another material on the node in the slot.
    m_trackMaterial = material;
    TakeTrackMaterial();

    Matrix4 position, target;
    laputa.GetPositionMatrix(position);
    laputa.GetTargetMatrix(target);
    SceneNode* vliv = CreateNode(m_globeNode, vlivModel, &position, "laputa_vliv");
    vliv->SetRenderMode(0, true);
    vliv->SetOpaque(false, true);
    vliv->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK, true, true);
    m_nodes[SLOT_VLIV] = vliv;

    SceneNode* rangePos = CreateNode(m_globeNode, markModel, &target, "laputa_range_pos");
    rangePos->SetRenderMode(0, true);
    rangePos->SetOpaque(false, true);
    rangePos->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK, true, false);
    m_nodes[SLOT_RANGE_POS] = rangePos;

    // An empty node without a model: the parent of mission and base markers. Being a child of the
    // globe, it lets their matrices be given in globe coordinates.
    m_nodes[SLOT_MARKS] = CreateNode(m_globeNode, nullptr, nullptr, "marks");

    // Starts at the target matrix, together with the range position mark; SetLaputaMatrices later
    // gives it the same matrix as the vliv node.
    m_rangeNode = CreateNode(m_globeNode, rangeModel, &target, "laputa_range");
    m_rangeNode->SetRenderMode(0, true);
    m_rangeNode->SetOpaque(false, true);
    m_rangeNode->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK, true, false);

    m_panelNode = CreateNode(m_roomNode, panelModel, nullptr, "laputaPanel");
    m_panelNode->SetRenderMode(0, true);
    m_panelNode->SetOpaque(false, false);
}

// Finds the globe materials that need the light direction, takes a reference to each and remembers
// where its lightDir parameter is, so that SetLightDirection need not search by name.
void CGeoScene::CollectBumpMaterials()
{
    MaterialManager* materials = Materials();
    ProgramManager* programs = materials ? materials->GetProgramManager() : nullptr;
    if (!programs)
        return;
    const int bump = programs->GetEffectId("bump");
    const int bumpBottom = programs->GetEffectId("bump_bot");
    std::vector<SceneModelLeaf*> leaves;
    CollectLeaves(m_globeNode, leaves);
    std::vector<int> ids;
    for (SceneModelLeaf* leaf : leaves) {
        const MaterialEntry* entry = materials->FindEntry(leaf->GetMaterialId());
        // Materials with no effect or with several are passed over; the test on effects[0] below
        // speaks for the whole material only when there is exactly one.
        if (!entry || entry->effects.size() != 1)
            continue;
        const int effect = entry->effects[0].effectId;
        // The test for a negative id keeps a missing effect from matching: if "bump" is unknown
        // and its id is negative, a leaf with an unset effect would otherwise compare equal.
        if (effect >= 0 && (effect == bump || effect == bumpBottom))
            ids.push_back(leaf->GetMaterialId());
    }
    // Leaves may share a material. Ids 7, 3, 7 become 3, 7, so each material gets one entry and
    // one reference, matching the single release later.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int id : ids) {
        // Not tested for null: the entry was found in the loop above and nothing has been released
        // since.
        const MaterialEntry* entry = materials->FindEntry(id);
        m_bumpMaterials.push_back(id);
        // Stored even when the parameter is missing, to keep both lists the same length;
        // SetLightDirection skips negative indices.
        m_lightDirIndices.push_back(materials->FindEffectParameter(id, entry->effects[0].effectId, "lightDir"));
        materials->AddRef(id);
    }
}

// Switches the track lines to a material with the track effect where possible, finds the geoTime
// parameter that SetTrackTime writes, and adds the material to those that receive the light
// direction.
void CGeoScene::TakeTrackMaterial()
{
    MaterialManager* materials = Materials();
    ProgramManager* programs = materials ? materials->GetProgramManager() : nullptr;
    m_trackEffect = programs ? programs->GetEffectId("track") : -1;
    m_geoTimeIndex = -1;
    // Leaves the geoTime index at -1, so SetTrackTime has nothing to write when the tracks have no
    // known material.
    if (!materials || !materials->FindEntry(m_trackMaterial))
        return;
    // The shapes make plain textured materials: the track lines get the variant that draws them
    // with the track effect.
    if (m_trackEffect >= 0 && !materials->HasEffect(m_trackMaterial, m_trackEffect, false)) {
        Material material(materials->GetTextureManager());
        if (materials->GetMaterial(material, m_trackMaterial)) {
            material.AddEffect(m_trackEffect);
            const int variant = materials->CreateMaterial(material, false);
            // The id changes only when the variant exists and the node can take it. Otherwise the
            // lines and m_trackMaterial both stay with the plain material and do not drift apart.
            if (variant >= 0 && m_nodes[SLOT_TRACKS] && m_nodes[SLOT_TRACKS]->IsMeshNode()) {
                static_cast<SceneDummyModelLeaf*>(m_nodes[SLOT_TRACKS])->SetMaterial(variant);
                m_trackMaterial = variant;
            }
        }
    }
    m_geoTimeIndex = m_trackEffect >= 0 ? materials->FindEffectParameter(m_trackMaterial, m_trackEffect, "geoTime") : -1;
    // Looked up after the possible switch, because m_trackMaterial may now name the variant.
    const MaterialEntry* entry = materials->FindEntry(m_trackMaterial);
    // The index must belong to effects[0], since that is the effect SetLightDirection writes to;
    // it need not be the track effect.
    const int first = entry->effects.empty() ? -1 : entry->effects[0].effectId;
    // Sharing the list with the globe materials gives the tracks the same light and lets
    // ReleaseBumpMaterials return the reference taken below.
    m_bumpMaterials.push_back(m_trackMaterial);
    m_lightDirIndices.push_back(first >= 0 ? materials->FindEffectParameter(m_trackMaterial, first, "lightDir") : -1);
    materials->AddRef(m_trackMaterial);
}

// --- drawing state ------------------------------------------------------------------------------

void CGeoScene::SetGlobeMatrix(const Matrix4& m)
{
    // The areas, border and track lines, flying base and markers are children of this node and
    // move with it.
    if (m_globeNode)
        m_globeNode->SetLocalMatrix(&m);
}

void CGeoScene::SetGlowMatrix(const Matrix4& m)
{
    if (m_nodes[SLOT_GLOW])
        m_nodes[SLOT_GLOW]->SetLocalMatrix(&m);
}

void CGeoScene::SetLaputaMatrices(const Matrix4& m)
{
    if (m_rangeNode)
        m_rangeNode->SetLocalMatrix(&m);
    if (m_nodes[SLOT_VLIV])
        m_nodes[SLOT_VLIV]->SetLocalMatrix(&m);
}

// Moves the position mark alone; the range itself follows SetLaputaMatrices.
void CGeoScene::SetTargetMatrix(const Matrix4& m)
{
    if (m_nodes[SLOT_RANGE_POS])
        m_nodes[SLOT_RANGE_POS]->SetLocalMatrix(&m);
}

void CGeoScene::SetMarkerMatrix(SceneNode* node, float zoom, const Matrix4& m)
{
    if (!node)
        return;
    // Works on a copy, so the caller's matrix stays unscaled and repeated calls do not multiply
    // the scale up.
    Matrix4 scaled = m;
    // The factor is (1.75 - zoom) x 1.2, so markers shrink as zoom grows: 2.1 at zoom 0, 1.5 at
    // 0.5 and 0.9 at 1.
    scaled.Scale((1.0f - zoom + 0.75f) * 1.2f);
    node->SetLocalMatrix(&scaled);
}

void CGeoScene::SetLightDirection(float x, float y, float z, float w)
{
    MaterialManager* materials = Materials();
    if (!materials)
        return;
    const float direction[4] = {x, y, z, w};
    for (size_t i = 0; i < m_bumpMaterials.size(); ++i) {
        // Looked up again by id on every call; a material that is gone, has no effect or lacks the
        // parameter is skipped without disturbing the rest.
        const MaterialEntry* entry = materials->FindEntry(m_bumpMaterials[i]);
        if (!entry || entry->effects.empty() || m_lightDirIndices[i] < 0)
            continue;
        materials->SetEffectParameter(m_bumpMaterials[i], entry->effects[0].effectId, m_lightDirIndices[i], 1, 0,
                                      direction);
    }
}

void CGeoScene::SetTrackTime(unsigned t)
{
    MaterialManager* materials = Materials();
    if (!materials || m_geoTimeIndex < 0 || !materials->FindEntry(m_trackMaterial))
        return;
    const float value = float(t);
    materials->SetEffectParameter(m_trackMaterial, m_trackEffect, m_geoTimeIndex, 1, 0, &value);
}

// Places something on the globe's surface with its z axis pointing away from the centre. The order
// counts: turn by longitude, tilt by latitude, then move out by the radius along the turned axis.
// At latitude 90 the tilt is 0 and the place lies on the globe's z axis; at latitude 0 the tilt is
// 90 and it lies on the equator. Scaling comes last, so it does not change the distance from the
// centre.
void CGeoScene::PlacementMatrix(Matrix4& out, float scale, float longitude, float latitude) const
{
    out.SetIdentity();
    out.RotateDeg(longitude + 90.0f, Vector3(0, 0, 1));
    out.RotateDeg(90.0f - latitude, Vector3(1, 0, 0));
    out.Translate(0, 0, m_radius);
    out.Scale(scale);
}

const Matrix4* CGeoScene::GetGlobeMatrix() const
{
    return m_globeNode ? m_globeNode->GetLocalMatrix() : nullptr;
}

// The two directions differ: showing also unhides children that were hidden one by one, while
// hiding marks just the node itself.
void CGeoScene::ShowNode(SceneNode* node, bool show)
{
    if (!node)
        return;
    if (show)
        node->UnhideRecursive();
    else
        node->Hide();
}

void CGeoScene::HighlightArea(int area, bool selected, bool focused, bool emphasised, int mode, float r, float g,
                              float b, float a)
{
    // The area number is used directly as the child index in the areas model, so the model's order
    // of children must match the numbering of the areas.
    if (!m_areaNode || area < 0 || size_t(area) >= m_areaNode->GetChildren().size())
        return;
    SceneNode* leaf = m_areaNode->GetChildren()[size_t(area)];
    // Selected wins over focused. With a at 0.3 the result is 0.7 for a selected area, 0.5 for a
    // focused one and 0.3 otherwise.
    const float alpha = a + (selected ? 0.4f : focused ? 0.2f : 0.0f);
    auto colour = [&](float value) {
        if (leaf->IsModelLeaf())
            static_cast<SceneModelLeaf*>(leaf)->SetDefaultColor(r, g, b, value);
    };
    switch (mode) {
    case 0:
        leaf->Hide();
        break;
    case 1:
    case 2:
        colour(alpha);
        // In modes 1 and 2 an area shows up only while selected or focused.
        if (selected || focused)
            leaf->Unhide();
        else
            leaf->Hide();
        break;
    case 3:
        // Mode 3 shows the area whatever its selection, so it adds a base visibility: with a at 0,
        // a plain area gets 0.25 and a selected, emphasised one 0.4 + 0.6 = 1.0.
        colour(alpha + (emphasised ? 0.6f : 0.25f));
        // Init leaves the parent hidden, so unhiding the leaf alone would not be enough here.
        m_areaNode->Unhide();
        leaf->Unhide();
        break;
    default:
        break;
    }
}

// Takes over the builder's reference to the mesh, which may be a new mesh or the one the leaf
// already has.
void CGeoScene::ReplaceLineMesh(SceneNode* node, MeshBase* mesh)
{
    if (!node || !node->IsMeshNode())
        return;
    auto* leaf = static_cast<SceneDummyModelLeaf*>(node);
    MeshManager* meshes = m_models ? m_models->GetMeshManager() : nullptr;
    if (mesh && mesh == leaf->GetMesh()) {
        // The builder gave the leaf's own mesh back with one more reference.
        if (meshes)
            meshes->ReleaseMesh(mesh, true);
    } else {
        leaf->SetMesh(mesh, meshes);
    }
    // The geometry changed while the node's matrix did not, so the scene has to be told to judge
    // its visibility again.
    node->MarkRecull(0, true);
    node->ResetRecullMask(true);
}

void CGeoScene::RebuildTracks(GeoGameStructItems& store)
{
    SceneNode* node = m_nodes[SLOT_TRACKS];
    MeshManager* meshes = m_models ? m_models->GetMeshManager() : nullptr;
    if (!node || !node->IsMeshNode() || !meshes)
        return;
    // The present mesh goes to the builder, which may return that same mesh; ReplaceLineMesh
    // handles both cases. The material is not touched, so the track effect chosen in Init stays.
    MeshBase* current = static_cast<SceneDummyModelLeaf*>(node)->GetMesh();
    ReplaceLineMesh(node, BuildLineMesh(store.geoPointsList, store.geoTracksSegmentsList, *m_shapes, *meshes,
                                        m_radius, current, 0));
}

void CGeoScene::RebuildBorders(GeoGameStructItems& store)
{
    MeshManager* meshes = m_models ? m_models->GetMeshManager() : nullptr;
    if (!meshes)
        return;
    // The position in this array is also the segment group passed to the builder: 0 for borders
    // and 1 for terborders, as in Init.
    const int slots[2] = {SLOT_BORDERS, SLOT_TERBORDERS};
    for (int group = 0; group < 2; ++group) {
        SceneNode* node = m_nodes[slots[group]];
        // Goes on to the other group, so one unusable node does not stop both from being rebuilt.
        if (!node || !node->IsMeshNode())
            continue;
        MeshBase* current = static_cast<SceneDummyModelLeaf*>(node)->GetMesh();
        ReplaceLineMesh(node, BuildLineMesh(store.geoPointsList, store.geoAreaSegmentsList, *m_shapes, *meshes,
                                            m_radius, current, group));
    }
}

void CGeoScene::ApplyCameraTransform()
{
    if (m_scene)
        m_scene->ApplyCameraTransform();
}

void CGeoScene::GetFirstCameraMatrix(Matrix4& out) const
{
    SceneCamera* camera = m_scene ? m_scene->GetCamera(0) : nullptr;
    if (camera && camera->GetViewMatrix())
        out = *camera->GetViewMatrix();
    else
        out.SetIdentity();
}

// --- cameras ------------------------------------------------------------------------------------

int CGeoScene::AddCamera(const char* fileName)
{
    // -1 is also what Init's default camera test rejects, so a camera that could not be added is
    // not made active.
    if (!m_scene)
        return -1;
    auto* camera = new SceneCamera;
    camera->LoadFromFile(fileName ? fileName : "");
    return m_scene->AddCamera(camera, nullptr);
}

void CGeoScene::SelectCamera(int index, bool forward, bool animate)
{
    SceneCamera* camera = m_scene ? m_scene->GetCamera(index) : nullptr;
    if (!camera)
        return;
    m_scene->SetActiveCamera(index);
    // Without animation the camera just becomes active and its playing state is left alone.
    if (!animate)
        return;
    camera->SetViewMatrix(nullptr);
    camera->SetForward(forward);
    // Forward play begins at the start and backward play at the end. Playing is switched on
    // afterwards, because both of these calls stop the camera.
    if (forward)
        camera->StopAndRewind();
    else
        camera->StopAtEnd();
    camera->SetPlaying(true);
}

// Gives a helper's place and the direction of its x axis. On false both arrays are left unwritten,
// so the caller must check the result.
bool CGeoScene::GetWalkwayHelper(const char* name, float position[3], float direction[3]) const
{
    if (!m_scene || !IsModelNode(m_waysNode) || !name)
        return false;
    const Helper* helper = static_cast<SceneModelNode*>(m_waysNode)->FindHelper(name);
    if (!helper)
        return false;
    const Matrix4& matrix = helper->GetMatrix();
    // Elements 12 to 14 hold the matrix's translation.
    position[0] = matrix.m[12];
    position[1] = matrix.m[13];
    position[2] = matrix.m[14];
    // Rotating the unit x axis leaves the translation out, so the result is a pure direction.
    Vector3 axis(1, 0, 0);
    matrix.RotateVector(axis);
    direction[0] = axis.x;
    direction[1] = axis.y;
    direction[2] = axis.z;
    return true;
}

// --- markers ------------------------------------------------------------------------------------

SceneNode* CGeoScene::AddMarkerNode(SceneNode* parent, const char* modelFile, bool hidden, const Matrix4& matrix)
{
    if (!m_scene)
        return nullptr;
    // A null file name or a failed load gives a node without a model, which can still carry
    // children such as the mission start mark.
    BasicModelBase* model = m_models && modelFile ? m_models->Load(modelFile, false) : nullptr;
    SceneNode* node = m_scene->CreateModelNode(parent, model, &matrix, -1, false);
    if (hidden)
        node->Hide();
    node->SetRenderMode(0, true);
    // Must differ from "building", the name by which RefreshBaseMark deletes the building marks.
    node->SetName("test_base", true);
    node->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK, true, true);
    node->SetOpaque(true, true);
    // Copies of the same marker model would otherwise share materials, and a change to one marker
    // would show on the others.
    GiveUniqueMaterials(node);
    // The load's reference goes back once the node has been made from the model.
    if (model && m_models)
        m_models->ReleaseModel(model, false);
    return node;
}

// Types 22, 24, 25 and those outside 0 to 27 have no model. MissionMarker then still creates its
// node, with the start mark as its visible part.
const char* CGeoScene::MissionMarkerModel(int missionType)
{
    switch (missionType) {
    case 0: case 1: case 2: case 3: case 11: case 23: case 26: case 27:
        return "Strategic/Models/Geosphere/mission_help.TXT";
    case 4: case 5: case 6: case 7: case 8: case 9:
        return "Strategic/Models/Geosphere/mission_defencing.TXT";
    case 10: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
        return "Strategic/Models/Geosphere/mission_iniciated.TXT";
    case 21:
        return "Strategic/Models/Geosphere/scout_teritory.TXT";
    default:
        return nullptr;
    }
}

SceneNode* CGeoScene::MissionMarker(float longitude, float latitude, Matrix4& matrixOut, int missionType)
{
    PlacementMatrix(matrixOut, 1.0f, longitude, latitude);
    SceneNode* node = AddMarkerNode(m_nodes[SLOT_MARKS], MissionMarkerModel(missionType), false, matrixOut);
    // Identity places the start mark exactly on the marker; as a child it follows the marker's
    // later matrices.
    if (node)
        AddMarkerNode(node, MISSION_START, false, MATRIX4_IDENTITY);
    return node;
}

SceneNode* CGeoScene::ShowOrRemoveMissionMarker(SceneNode* node, float longitude, float latitude, Matrix4& matrixOut,
                                                int missionType, bool show)
{
    // An existing marker is returned as it is, and matrixOut is not written in that case. The
    // caller must keep the returned pointer, since after a removal the old one is dead.
    if (show)
        return node ? node : MissionMarker(longitude, latitude, matrixOut, missionType);
    DeleteNode(node);
    return nullptr;
}

// Starts hidden, unlike a mission marker, so the caller has to show it.
SceneNode* CGeoScene::GenericMarker(const char* modelFile, float longitude, float latitude, Matrix4& matrixOut)
{
    PlacementMatrix(matrixOut, 1.0f, longitude, latitude);
    return AddMarkerNode(m_nodes[SLOT_MARKS], modelFile, true, matrixOut);
}

const char* CGeoScene::BaseMarkModel(const CBase& base)
{
    // Counts the building slots, the port if the base has one, and one place for the terminal: 3
    // slots with a port make 3 + 1 + 1 = 5 and select the s5 model. Totals outside 4 to 6 have no
    // model.
    const int slots = base.GetSlotCount() + (base.port ? 1 : 0) + 1;
    switch (slots) {
    case 4: return "Strategic/Models/Geosphere/base-s4.TXT";
    case 5: return "Strategic/Models/Geosphere/base-s5.TXT";
    case 6: return "Strategic/Models/Geosphere/base-s6.TXT";
    default: return nullptr;
    }
}

SceneNode* CGeoScene::BaseMark(const GeoGameStructItems& store, const CBase& base, float longitude, float latitude,
                               Matrix4& matrixOut)
{
    PlacementMatrix(matrixOut, 1.0f, longitude, latitude);
    SceneNode* node = AddMarkerNode(m_nodes[SLOT_MARKS], BaseMarkModel(base), true, matrixOut);
    PlaceBuildingMarks(node, base, store);
    return node;
}

// Creates the mark on the first call and later renews just its building marks. For an existing
// node the coordinates are ignored and matrixOut is not written.
SceneNode* CGeoScene::RefreshBaseMark(SceneNode* node, const GeoGameStructItems& store, const CBase& base,
                                      float longitude, float latitude, Matrix4& matrixOut)
{
    if (!node)
        return BaseMark(store, base, longitude, latitude, matrixOut);
    // The old marks go first, otherwise new ones would be stacked on the same helpers.
    DeleteNodesByName(node, "building");
    PlaceBuildingMarks(node, base, store);
    return node;
}

void CGeoScene::PlaceBuildingMarks(SceneNode* node, const CBase& base, const GeoGameStructItems& store)
{
    if (!node)
        return;
    // A helper past the sixth has no place on the mark: that building goes unmarked.
    auto attach = [&](int helper, const char* model) {
        // A null model is dropped here as well, which covers a building whose type is not in the
        // catalogue.
        if (helper >= 0 && helper < SLOT_HELPER_COUNT && model)
            AttachBuildingMark(node, model, SLOT_HELPERS[helper]);
    };
    const int slots = base.GetSlotCount();
    for (int k = 0; k < slots; ++k) {
        const CBuilding* building = base.buildingSlots[size_t(k)].get();
        if (!building)
            continue;
        // Empty slots and buildings in other states get no mark.
        if (building->state == BUILDING_UNDER_CONSTRUCTION) {
            attach(k, IN_CONSTRUCTION);
        } else if (building->state == BUILDING_COMPLETE) {
            const CBuildingType* type = store.buildingDataList.GetAt(building->buildingDataId);
            attach(k, type ? type->geomodel.c_str() : nullptr);
        }
    }
    // The port takes the first helper after the building slots, even when some of those slots are
    // empty.
    if (base.portReady)
        attach(slots, base.IsPortUnderConstruction() ? IN_CONSTRUCTION : PORT_MARK);
    // The terminal follows the port, or takes its place while there is none. With 4 slots it moves
    // from index 4 to index 5 once the port is ready, which is why a refresh replaces the marks as
    // a whole.
    if (base.state == BASE_OPERATIONAL)
        attach(slots + (base.portReady ? 1 : 0), base.IsTerminalUnderConstruction() ? IN_CONSTRUCTION : TERMINAL_MARK);
}

void CGeoScene::AttachBuildingMark(SceneNode* node, const char* modelFile, const char* helperName)
{
    if (!m_scene || !node)
        return;
    BasicModelBase* model = m_models ? m_models->Load(modelFile, true) : nullptr;
    if (!model) {
        OLK_REPORT("Failed to load building model in CGeoScene::UpdateBaseBuildingMarks()\n");
        return;
    }
    // Helpers exist on model nodes; for another node, or when no mark comes back, the model's
    // reference is still returned below.
    SceneNode* mark = IsModelNode(node) ? m_scene->AddHelperNode(node, helperName, model, nullptr) : nullptr;
    if (mark) {
        mark->SetRenderMode(0, true);
        mark->SetName("building", true);
        mark->SetOpaque(true, true);
    }
    m_models->ReleaseModel(model, false);
}

// --- flying base and room -----------------------------------------------------------------------

void CGeoScene::ReloadWalkways()
{
    if (!m_scene)
        return;
    // The old node goes before the new one is made, so that two sets of walkways do not stand in
    // the scene at once.
    if (m_waysNode) {
        DeleteNode(m_waysNode);
        m_waysNode = nullptr;
    }
    Model* model = LoadReported(WAYS_MODEL, "Failed to load laputa ways model in CCGeoScene::Init()\n", 1126);
    m_waysNode = CreateNode(nullptr, model, nullptr, "laputa_ways");
    m_waysNode->Disable();
}

void CGeoScene::UpgradeLaputa()
{
    if (!m_scene)
        return;
    // Compares the text of the file names, so calling this again after the upgrade changes
    // nothing.
    if (m_rangeNode && std::string(m_rangeNode->GetFileName()) != RANGE_MODEL_14)
        ChangeNodeModel(m_rangeNode, nullptr, RANGE_MODEL_14, "", true);
    if (m_nodes[SLOT_VLIV] && std::string(m_nodes[SLOT_VLIV]->GetFileName()) != VLIV_MODEL_14)
        ChangeNodeModel(m_nodes[SLOT_VLIV], nullptr, VLIV_MODEL_14, "", true);
}

void CGeoScene::ShowVideo(const char* modelFile)
{
    if (!m_scene)
        return;
    // A running video is removed first; overwriting the pointers would leave its nodes in the
    // scene with nothing to delete them by.
    if (m_videoFrame || m_videoScreen)
        RemoveVideo();
    Model* frame = LoadReported(SCREEN_FRAME, "Failed to load video frame model in CCGeoScene::Init()\n", 1022);
    // Without a file name the frame appears with no screen in it.
    Model* video = modelFile ? LoadReported(modelFile, "Failed to load video screen model in CCGeoScene::Init()\n", 1026)
                             : nullptr;
    m_videoFrame = CreateNode(nullptr, frame, nullptr, "videoFrame");
    m_videoFrame->SetRenderMode(0, true);
    m_videoFrame->SetOpaque(false, true);
    SceneNode* screen = IsModelNode(m_videoFrame) ? m_scene->AddHelperNode(m_videoFrame, "ScreenHelper", video, nullptr)
                                                  : nullptr;
    // The screen is not made through CreateNode, so the load's reference has to be given back
    // here.
    if (video && m_models) {
        BasicModelBase* base = video;
        m_models->ReleaseModel(base, false);
    }
    // Playing texture animations needs a model node. A node of another kind is deleted, and
    // m_videoScreen stays null, so IsVideoPlaying reports false.
    if (IsModelNode(screen)) {
        m_videoScreen = screen;
        screen->SetName("videoScreen", true);
        screen->SetRenderMode(0, true);
        static_cast<SceneModelNode*>(screen)->PlayTextureAnimations();
    } else if (screen) {
        DeleteNode(screen);
    }
    if (m_emitter)
        if (NewSoundEngine* engine = SoundEngine()) {
            const float origin[3] = {0, 0, 0};
            // The emitter may have been placed elsewhere since its creation; the video's sound
            // comes from the origin.
            engine->SetEmitterPosition(m_emitter, origin);
            engine->ApplyEmitter(m_emitter);
        }
}

void CGeoScene::PlayVideo()
{
    if (IsModelNode(m_videoScreen))
        static_cast<SceneModelNode*>(m_videoScreen)->PlayTextureAnimations();
}

bool CGeoScene::IsVideoPlaying() const
{
    return IsModelNode(m_videoScreen) && static_cast<SceneModelNode*>(m_videoScreen)->IsTextureAnimationPlaying();
}

// The screen hangs under the frame, so it is stopped and deleted first; deleting the frame first
// would leave m_videoScreen pointing at a node already gone. The emitter is not stopped here.
void CGeoScene::RemoveVideo()
{
    if (IsModelNode(m_videoScreen))
        static_cast<SceneModelNode*>(m_videoScreen)->StopTextureAnimations();
    if (m_videoScreen)
        DeleteNode(m_videoScreen);
    if (m_videoFrame)
        DeleteNode(m_videoFrame);
    m_videoScreen = nullptr;
    m_videoFrame = nullptr;
}

bool CGeoScene::IsEmitterPlaying() const
{
    // Emitter 0 means the screen has none, so the engine is not asked about it.
    NewSoundEngine* engine = m_emitter ? SoundEngine() : nullptr;
    return engine && engine->IsValidEmitter(m_emitter) && engine->IsEmitterPlaying(m_emitter);
}

SceneNode* CGeoScene::GetNode(int slot) const
{
    // A slot outside the range gives null, as does a slot not filled yet or cleared by
    // DestroyScene.
    return slot >= 0 && slot < SLOT_COUNT ? m_nodes[slot] : nullptr;
}
