/*
 * Builds and drives a scene in which a room holds a turning body, with fibres, organ pairs and
 * mission marks below it. Init loads the shared models, creates the nodes from the room downwards,
 * then releases its own model references. From then on SetOrgan and ShowMark switch visibility on
 * the stored nodes, and SetBodyMatrix turns the body through one node. Picking projects stored
 * helper positions through the current camera and does not ask the mark nodes. DestroyScene drops
 * node pointers and camera indices, and Init calls it first when a scene exists.
 */
#include "game/globe/world/CMyrmecolScene.h"

#include "game/globe/geosphere/GeosphereController.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr const char* BODY_MODEL = "Strategic/Models/Myrmecol/str-myrmekol-body.TXT";
constexpr const char* BACK_FIBRES_MODEL = "Strategic/Models/Myrmecol/str-myrmekol-vlakna-back.TXT";
// Indexed by organ number minus one, in step with DEAD_MODELS and the message and name tables;
// organ 3 uses the files numbered 05.
constexpr const char* VITAL_MODELS[] = {"Strategic/Models/Myrmecol/vlakna-01.TXT",
                                        "Strategic/Models/Myrmecol/vlakna-02.TXT",
                                        "Strategic/Models/Myrmecol/vlakna-05.TXT"};
constexpr const char* DEAD_MODELS[] = {"Strategic/Models/Myrmecol/vlakna-dead-01.TXT",
                                       "Strategic/Models/Myrmecol/vlakna-dead-02.TXT",
                                       "Strategic/Models/Myrmecol/vlakna-dead-05.TXT"};
constexpr const char* ROOM_MODEL = "Strategic/Models/Myrmecol/Myrmecol_lmap.TXT";
constexpr const char* CAMERA_FILE = "Strategic/Configs/Cameras/Myrmecol/camera_myrmecol_strategic.TXT";
constexpr const char* DEFENCE_MARK = "Strategic/Models/Geosphere/mission_defencing.TXT";
constexpr const char* HELP_MARK = "Strategic/Models/Geosphere/mission_help.TXT";
constexpr const char* FATAL_MARK = "Strategic/Models/Myrmecol/fatal-mise.TXT";

constexpr const char* VITAL_MESSAGES[] = {
    "Failed to load myrmecol body (vital1) model in CMyrmecolScene::Init()\n",
    "Failed to load myrmecol body (vital2) model in CMyrmecolScene::Init()\n",
    "Failed to load myrmecol body (vital3) model in CMyrmecolScene::Init()\n"};
constexpr const char* DEAD_MESSAGES[] = {
    "Failed to load myrmecol body (dead1) model in CMyrmecolScene::Init()\n",
    "Failed to load myrmecol body (dead2) model in CMyrmecolScene::Init()\n",
    "Failed to load myrmecol body (dead3) model in CMyrmecolScene::Init()\n"};

constexpr const char* VITAL_NAMES[] = {"vital1", "vital2", "vital3"};
constexpr const char* DEAD_NAMES[] = {"dead1", "dead2", "dead3"};

// The missions whose marks are defence marks without a second mark, and those whose marks are help
// marks with the fatal mark as second mark (mission numbers, 1-based).
constexpr int DEFENCE_MISSIONS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 16};
// Together the two lists must name each mission from 1 to 17 once. A mission left out gets no
// mark, and one listed twice leaves its first node in the scene with no pointer to hide it.
constexpr int HELP_MISSIONS[] = {10, 11, 12, 14, 15, 17};

constexpr float RAD_TO_DEG = 57.295826f;
constexpr float MAIN_MARK_SCALE = 3.0f;
constexpr float SECOND_MARK_SCALE = 0.5f;

bool IsModelNode(const SceneNode* node)
{
    return node && (node->GetType() & SceneNode::TYPE_MODEL_NODE) == SceneNode::TYPE_MODEL_NODE;
}

void Show(SceneNode* node, bool show)
{
    if (!node)
        return;
    if (show)
        node->Unhide();
    else
        node->Hide();
}

}   // namespace

CMyrmecolScene::CMyrmecolScene() = default;

CMyrmecolScene::~CMyrmecolScene()
{
    m_cameras.clear();
    ForgetNodes();
}

void CMyrmecolScene::ForgetNodes()
{
    // Only pointers are cleared, since the nodes belong to the scene. The mark positions stay as
    // they were until PlaceMark resets them.
    m_rootNode = m_bodyNode = m_bodyModelNode = nullptr;
    std::fill(std::begin(m_vital), std::end(m_vital), nullptr);
    std::fill(std::begin(m_dead), std::end(m_dead), nullptr);
    std::fill(std::begin(m_marks), std::end(m_marks), nullptr);
    std::fill(std::begin(m_secondMarks), std::end(m_secondMarks), nullptr);
}

int CMyrmecolScene::DestroyScene()
{
    const int result = CGeosphereMeshGeom::DestroyScene();
    // The indices named the cameras of the scene that went.
    m_cameras.clear();
    ForgetNodes();
    return result;
}

Model* CMyrmecolScene::LoadReported(const char* fileName, const char* message)
{
    Model* model = m_models ? m_models->LoadModel(fileName, true) : nullptr;
    if (!model)
        OLK_REPORT("%s", message);
    return model;
}

SceneNode* CMyrmecolScene::CreateNode(SceneNode* parent, Model* model, const Matrix4* matrix, const char* name)
{
    // The node takes its own reference on the model.
    SceneNode* node = m_scene->CreateModelNode(parent, model, matrix, -1, false);
    if (node)
        node->SetName(name, true);
    return node;
}

// The order matters: the camera comes before the body matrix worked out from it, the body model
// before the marks that look up its helpers, and the marks before the final ShowMark calls.
void CMyrmecolScene::Init(const GeosphereController& controller)
{
    // A second Init starts over; without this, the old camera index would stay at the front of
    // m_cameras and be activated below.
    if (m_scene)
        DestroyScene();
    m_controller = &controller;

    // 1. The models, shared.
    Model* body = LoadReported(BODY_MODEL, "Failed to load myrmecol body (geosphere) model in CMyrmecolScene::Init()\n");
    Model* backFibres =
        LoadReported(BACK_FIBRES_MODEL, "Failed to load myrmecol body (vital) model in CMyrmecolScene::Init()\n");
    Model* vital[ORGAN_COUNT] = {};
    Model* dead[ORGAN_COUNT] = {};
    for (int i = 0; i < ORGAN_COUNT; ++i)
        vital[i] = LoadReported(VITAL_MODELS[i], VITAL_MESSAGES[i]);
    for (int i = 0; i < ORGAN_COUNT; ++i)
        dead[i] = LoadReported(DEAD_MODELS[i], DEAD_MESSAGES[i]);
    Model* room = LoadReported(ROOM_MODEL, "Failed to load myrmecol model in CMyrmecolScene::Init()\n");

    // 2. The scene and its camera.
    CreateScene();
    AddCamera(CAMERA_FILE);
    if (!m_cameras.empty() && m_cameras.front() >= 0)
        m_scene->SetActiveCamera(m_cameras.front());

    // 3. The room.
    m_rootNode = CreateNode(nullptr, room, nullptr, "myrmecol");
    m_rootNode->SetRenderMode(0, true);
    m_rootNode->SetOpaque(true, true);
    m_scene->SetLighting(&m_scene->GetLightSetup());

    // 4. The body, turned by the controller.
    Matrix4 cameraMatrix;
    GetFirstCameraMatrix(cameraMatrix);
    Matrix4 bodyMatrix;
    controller.GetGlobeMatrix(bodyMatrix, cameraMatrix);
    m_bodyNode = CreateNode(m_rootNode, nullptr, &bodyMatrix, "body");

    // 5. Fibres, organs and the body model under it.
    auto part = [&](Model* model, const char* name) {
        SceneNode* node = CreateNode(m_bodyNode, model, nullptr, name);
        node->SetRenderMode(0, true);
        node->SetOpaque(true, true);
        return node;
    };
    part(backFibres, "vital");
    for (int i = ORGAN_COUNT - 1; i >= 0; --i) {
        m_dead[i] = part(dead[i], DEAD_NAMES[i]);
        m_vital[i] = part(vital[i], VITAL_NAMES[i]);
    }
    // Kept apart from m_bodyNode because the marks hang under this node and their helpers are
    // looked up in its model.
    m_bodyModelNode = part(body, "bodymodel");
    m_bodyNode->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK, true, true);
    for (int organ = 1; organ <= ORGAN_COUNT; ++organ)
        SetOrgan(organ, true);

    // The nodes hold their own references now.
    Model* loaded[] = {body, backFibres, vital[0], vital[1], vital[2], dead[0], dead[1], dead[2], room};
    // Each successful load above is matched by one release here. It must follow node creation, or
    // the last reference could go before a node has taken its own.
    for (Model* model : loaded)
        if (model && m_models) {
            BasicModelBase* base = model;
            m_models->ReleaseModel(base, false);
        }

    // 6. The marks on the body model's helpers.
    Model* defence = m_models ? m_models->LoadModel(DEFENCE_MARK, true) : nullptr;
    Model* help = m_models ? m_models->LoadModel(HELP_MARK, true) : nullptr;
    Model* fatal = m_models ? m_models->LoadModel(FATAL_MARK, true) : nullptr;
    if (!defence || !help || !fatal)
        OLK_REPORT("Failed to load mark model in CMyrmecolScene::Init()\n");
    char helper[16];
    for (int mission : DEFENCE_MISSIONS) {
        // Mission 1 gives "mission01" and index 0, mission 17 gives "mission17" and index 16; nine
        // characters and the terminator fit the buffer.
        std::snprintf(helper, sizeof helper, "mission%02d", mission);
        PlaceMark(helper, mission - 1, defence, nullptr);
    }
    for (int mission : HELP_MISSIONS) {
        std::snprintf(helper, sizeof helper, "mission%02d", mission);
        PlaceMark(helper, mission - 1, help, fatal);
    }
    for (Model* model : {defence, help, fatal})
        if (model && m_models) {
            BasicModelBase* base = model;
            m_models->ReleaseModel(base, false);
        }

    // 7. Only the first mission's mark shows.
    for (int i = 0; i < MARK_COUNT; ++i)
        ShowMark(i, i == 0, false);
}

void CMyrmecolScene::PlaceMark(const char* helperName, int index, Model* mainModel, Model* secondModel)
{
    // Cleared first so that the early return for a missing helper leaves an empty slot and not
    // values from an earlier build.
    m_marks[index] = nullptr;
    m_secondMarks[index] = nullptr;
    std::fill(std::begin(m_markPositions[index]), std::end(m_markPositions[index]), 0.0f);
    const Helper* helper =
        IsModelNode(m_bodyModelNode) ? static_cast<SceneModelNode*>(m_bodyModelNode)->FindHelper(helperName) : nullptr;
    // A body without the helper has no place for the mark: that mission goes unmarked.
    if (!helper)
        return;
    const Matrix4& h = helper->GetMatrix();
    const float px = h.m[12], py = h.m[13], pz = h.m[14];
    m_markPositions[index][0] = px;
    m_markPositions[index][1] = py;
    m_markPositions[index][2] = pz;

    // Turned about z to face the mark's direction around the body, then tilted about x.
    const int a = int(std::atan2(px, py) * -RAD_TO_DEG);
    // Both angles are cut to whole degrees, a being the turn about z and b the tilt about x. A
    // helper at (0, 50, 100) gives a = 0 and b = 90 - 45 = 45; one at (100, 0, 0) gives a = -90
    // and b = 90.
    const int b = 90 - int(std::atan2(pz, 2.0f * py) * RAD_TO_DEG);
    Matrix4 mainMatrix = h;
    mainMatrix.Scale(MAIN_MARK_SCALE);
    // The turn about z has to come before the tilt about x, as rotations in the other order give a
    // different facing.
    mainMatrix.RotateDeg(float(a), Vector3(0, 0, 1));
    mainMatrix.RotateDeg(float(b), Vector3(1, 0, 0));
    SceneNode* mark = CreateNode(m_bodyModelNode, mainModel, &mainMatrix, "mark");
    mark->SetRenderMode(0, true);
    mark->SetOpaque(true, true);
    m_marks[index] = mark;

    // The defence marks pass null here. The help marks do too if the fatal model failed to load,
    // and then they have a main mark alone.
    if (!secondModel)
        return;
    // Starts again from the helper's matrix, so the second mark is halved in size but gets neither
    // the turn nor the tilt.
    Matrix4 secondMatrix = h;
    secondMatrix.Scale(SECOND_MARK_SCALE);
    SceneNode* second = CreateNode(m_bodyModelNode, secondModel, &secondMatrix, "mark");
    second->SetRenderMode(0, true);
    second->SetOpaque(true, true);
    m_secondMarks[index] = second;
}

int CMyrmecolScene::AddCamera(const char* fileName)
{
    if (!m_scene)
        return -1;
    auto* camera = new SceneCamera;
    camera->LoadFromFile(fileName ? fileName : "");
    const int index = m_scene->AddCamera(camera, nullptr);
    // The index is stored whatever its value, which is why Init tests for a negative one before
    // activating the camera.
    m_cameras.push_back(index);
    return index;
}

void CMyrmecolScene::SetBodyMatrix(const Matrix4& m)
{
    // Organs, fibres and marks all hang below this node and turn with it, while the room above
    // stays put.
    if (m_bodyNode)
        m_bodyNode->SetLocalMatrix(&m);
}

void CMyrmecolScene::SetOrgan(int organ, bool alive)
{
    if (organ < 1 || organ > ORGAN_COUNT)
        return;
    SceneNode* vital = m_vital[organ - 1];
    SceneNode* dead = m_dead[organ - 1];
    if (!vital || !dead)
        return;
    Show(vital, alive);
    Show(dead, !alive);
}

void CMyrmecolScene::ShowMark(int index, bool main, bool second)
{
    if (index < 0 || index >= MARK_COUNT)
        return;
    Show(m_marks[index], main);
    // The main mark wins: (true, true) shows it alone, (false, true) shows the second alone and
    // (false, false) shows neither. For mission 1, which has no second node, (false, true) shows
    // nothing.
    Show(m_secondMarks[index], !main && second);
}

float CMyrmecolScene::MarkScreenDistance(int index, const Matrix4& m, float x, float y) const
{
    // The largest float lies beyond the 900 pick limit in CMyrmecolMarks, so a mark that can't be
    // measured is never within reach.
    constexpr float NONE = std::numeric_limits<float>::max();
    if (index < 0 || index >= MARK_COUNT || !m_scene || !m_scene->GetCurrentCamera())
        return NONE;
    Vector3 point(m_markPositions[index][0], m_markPositions[index][1], m_markPositions[index][2]);
    m.RotateVector(point);
    // Preset so that outputs left untouched by ProjectPoint can be told from real coordinates.
    float sx = NONE, sy = NONE, depth = 0;
    m_scene->ProjectPoint(point, &sx, &sy, &depth);
    // A point in the eye plane has no place on the screen.
    if (sx == NONE || sy == NONE)
        return NONE;
    // Left squared to match the squared pick limit: offsets of 10 and 20 pixels give 500, inside
    // 900, while 30 and 10 give 1000, outside.
    return (y - sy) * (y - sy) + (x - sx) * (x - sx);
}

float CMyrmecolScene::MarkScreenDistanceSq(int index, float x, float y)
{
    Matrix4 camera;
    camera.SetIdentity();
    // Takes the current camera, unlike Init, which uses the first one; the point is later
    // projected through the current camera, so the two must agree.
    SceneCamera* current = m_scene ? m_scene->GetCurrentCamera() : nullptr;
    if (current && current->GetViewMatrix())
        camera = *current->GetViewMatrix();
    Matrix4 body;
    // The matrix is worked out afresh from the controller, as the body node may still carry one
    // set for an earlier camera position.
    if (m_controller)
        m_controller->GetGlobeMatrix(body, camera);
    else if (const Matrix4* local = m_bodyNode ? m_bodyNode->GetLocalMatrix() : nullptr)
        body = *local;
    else
        body.SetIdentity();
    return MarkScreenDistance(index, body, x, y);
}

void CMyrmecolScene::ApplyCameraTransform()
{
    if (m_scene)
        m_scene->ApplyCameraTransform();
}

void CMyrmecolScene::GetFirstCameraMatrix(Matrix4& out) const
{
    SceneCamera* camera = m_scene ? m_scene->GetCamera(0) : nullptr;
    if (camera && camera->GetViewMatrix())
        out = *camera->GetViewMatrix();
    else
        out.SetIdentity();
}

SceneNode* CMyrmecolScene::GetVitalNode(int organ) const
{
    return organ >= 1 && organ <= ORGAN_COUNT ? m_vital[organ - 1] : nullptr;
}

SceneNode* CMyrmecolScene::GetDeadNode(int organ) const
{
    return organ >= 1 && organ <= ORGAN_COUNT ? m_dead[organ - 1] : nullptr;
}

SceneNode* CMyrmecolScene::GetMarkNode(int index) const
{
    return index >= 0 && index < MARK_COUNT ? m_marks[index] : nullptr;
}

SceneNode* CMyrmecolScene::GetSecondMarkNode(int index) const
{
    return index >= 0 && index < MARK_COUNT ? m_secondMarks[index] : nullptr;
}

const float* CMyrmecolScene::GetMarkPosition(int index) const
{
    // Points into the scene's own array, so a later Init changes the values behind it.
    return index >= 0 && index < MARK_COUNT ? m_markPositions[index] : nullptr;
}
