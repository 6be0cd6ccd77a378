// The mission object's drawing with its debug overlays, the debug texts, switches and click modes,
// the debug operations on the chosen unit and the small queries the windows ask.

#include "game/tact/core/CTactGame.h"

#include "game/tact/scene/CCameraMng.h"
#include "game/tact/core/CTactDebugSeam.h"
#include "game/tact/core/CTactManagerSeam.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "olk/Random.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr float DEBUG_PATH_COLOUR[3] = {0.5f, 1.0f, 1.0f};
constexpr float DEBUG_PATH_LIFT = 20.0f;
constexpr float FIELD_BOX_EDGE = 25.0f;
constexpr int FIELD_BOX_SEGMENTS = 10;
constexpr float DEBUG_PUSH_FORCE = 1000.0f;
constexpr float DEBUG_EFFECT_RADIUS = 100.0f;
constexpr float DEBUG_EFFECT_STRENGTH = 1.0f;
constexpr int EFFECT_PARAMETER = 30;

// A wire box about centre with the half extents, each edge drawn in segments pieces.
void DrawWireBox(const Vector3& centre, const Vector3& half, int segments)
{
    const float xs[2] = {centre.x - half.x, centre.x + half.x};
    const float ys[2] = {centre.y - half.y, centre.y + half.y};
    const float zs[2] = {centre.z - half.z, centre.z + half.z};
    glBegin(GL_LINES);
    auto edge = [segments](const Vector3& a, const Vector3& b) {
        for (int k = 0; k < segments; ++k) {
            const float t0 = float(k) / float(segments);
            const float t1 = float(k + 1) / float(segments);
            glVertex3f(a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0, a.z + (b.z - a.z) * t0);
            glVertex3f(a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1, a.z + (b.z - a.z) * t1);
        }
    };
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            edge(Vector3(xs[0], ys[i], zs[j]), Vector3(xs[1], ys[i], zs[j]));
            edge(Vector3(xs[i], ys[0], zs[j]), Vector3(xs[i], ys[1], zs[j]));
            edge(Vector3(xs[i], ys[j], zs[0]), Vector3(xs[i], ys[j], zs[1]));
        }
    glEnd();
}

}   // namespace

// --- drawing ----------------------------------------------------------------------------------

CSceneObject* CTactGame::GetMainScene() const
{
    return m_mainSceneObject.get();
}

CSceneObject* CTactGame::GetSecondScene() const
{
    return m_minimapScene.get();
}

void CTactGame::Render()
{
    if (!m_sceneReady)
        return;
    if (m_minimapShown) {
        if (m_minimapScene)
            m_minimapScene->Render();
        return;
    }
    CTactScene* main = m_mainSceneObject.get();
    if (!main)
        return;
    // The scene draws its opaque and transparent passes in one render: there is no second pass to
    // run after it.
    main->Render();
    UScene* engine = main->GetScene();
    if (!engine || !plat::HasGLLibrary())
        return;
    const auto& on = m_debug.overlays;
    CTactDebugSeam* seam = m_debugSeam;
    if (on[TDO_PLATFORM_STRUCTURE] || on[TDO_PLAN_PATH]) {
        engine->ApplyCameraTransform();
        if (seam && on[TDO_PLATFORM_STRUCTURE])
            seam->DrawPlatformStructure(0x7fffffff);
        if (seam && on[TDO_PLAN_PATH])
            seam->DrawUnitPlanPath(m_debugUnitId);
    }
    if (seam) {
        seam->DrawProjectiles();
        seam->DrawUnits();
    }
    if (m_drawUnitFigures && m_units) {
        engine->ApplyCameraTransform();
        DrawUnitFigures();
    }
    bool any = false;
    for (int overlay = TDO_DEBUG_PATH; overlay < TDO_COUNT; ++overlay)
        any = any || on[size_t(overlay)];
    if (!any)
        return;
    // The overlays are drawn in world space over the scene just drawn.
    engine->ApplyCameraTransform();
    glDisable(GL_TEXTURE_2D);
    if (on[TDO_DEBUG_PATH] && m_seam) {
        glColor3f(DEBUG_PATH_COLOUR[0], DEBUG_PATH_COLOUR[1], DEBUG_PATH_COLOUR[2]);
        glBegin(GL_LINE_STRIP);
        for (const SFieldId& field : m_debug.path) {
            Vector3 point;
            if (m_seam->GetFieldPosition(field, point))
                glVertex3f(point.x, point.y, point.z + DEBUG_PATH_LIFT);
        }
        glEnd();
    }
    const int level = GetVisibleLevel();
    if (seam) {
        if (on[TDO_PLATFORM_FIELDS])
            seam->DrawPlatformFields(m_debug.fieldsFlagA, m_debug.fieldsFlagB, level);
        if (on[TDO_PLATFORM_LEVEL])
            seam->DrawPlatformStructureLevel(level);
        if (on[TDO_PLATFORM_EXTRA_0])
            seam->DrawPlatformExtra(0);
        if (on[TDO_PLATFORM_EXTRA_1])
            seam->DrawPlatformExtra(1);
        if (on[TDO_GROUND])
            seam->DrawGround();
    }
    // The game's own map, with or without the managers' seam.
    if (on[TDO_GROUND_MATERIALS])
        m_groundMaterialMap.DrawDebug();
    if (seam) {
        if (on[TDO_ENTRY_MARKER])
            seam->DrawEntryMarker();
        if (on[TDO_PLATFORM_EXTRA_2])
            seam->DrawPlatformExtra(2);
        if (on[TDO_PATH_MANAGER])
            seam->DrawPathDebugPath();
    }
    if (on[TDO_CAMERAS])
        if (CCameraMng* cameras = GetCameraMng())
            cameras->DrawTargetMarker();
    if (seam && on[TDO_AREAS])
        seam->DrawAreas();
    if (seam && on[TDO_DOORS])
        seam->DrawDoors();
    if (on[TDO_DEBUG_FIELD]) {
        glColor3f(1.0f, 0.0f, 1.0f);
        DrawFieldBox(m_debug.field, 0, Vector3(FIELD_BOX_EDGE, FIELD_BOX_EDGE, FIELD_BOX_EDGE));
    }
    if (on[TDO_UNIT_SHAPES])
        DrawUnitShapes();
    if (seam && on[TDO_NODE_INFO_TREE])
        seam->DrawNodeInfoTree();
    glEnable(GL_TEXTURE_2D);
}

void CTactGame::DrawUnitFigures() const
{
    // A placed unit without an animated body stands as a solid post of a man's height on its
    // field, green while selected, blue otherwise, with a dark outline.
    GLboolean texture = GL_FALSE;
    glGetBooleanv(GL_TEXTURE_2D, &texture);
    glDisable(GL_TEXTURE_2D);
    const auto* unitMng = dynamic_cast<const CUnitMng*>(m_managers[TMS_UNIT]);
    for (int index = 0; index < m_units->GetUnitCount(); ++index) {
        Vector3 at;
        if (!m_units->IsPlaced(index) || m_units->IsDead(index) || !m_units->GetUnitPosition(index, at))
            continue;
        // The post stands where the unit's steps have brought it (its model moves only with a body).
        if (const CTactUnit* unit = unitMng ? unitMng->GetUnit(index) : nullptr) {
            if (unit->HasBody())
                continue;   // its animated body stands there
            at = unit->GetWorldPosition();
        }
        const bool selected = m_units->IsSelected(index);
        const float half = UNIT_FIGURE_HALF_WIDTH;
        const float x0 = at.x - half, x1 = at.x + half, y0 = at.y - half, y1 = at.y + half;
        const float z0 = at.z, z1 = at.z + UNIT_FIGURE_HEIGHT;
        if (selected)
            glColor3f(0.2f, 0.95f, 0.3f);
        else
            glColor3f(0.25f, 0.45f, 0.95f);
        glBegin(GL_QUADS);
        const float faces[6][4][3] = {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
                                      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
                                      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
                                      {{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}},
                                      {{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}},
                                      {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}};
        for (const auto& face : faces)
            for (const auto& corner : face)
                glVertex3f(corner[0], corner[1], corner[2]);
        glEnd();
        glColor3f(0.05f, 0.05f, 0.05f);
        DrawWireBox(Vector3(at.x, at.y, at.z + 0.5f * UNIT_FIGURE_HEIGHT),
                    Vector3(half, half, 0.5f * UNIT_FIGURE_HEIGHT), 1);
    }
    if (texture)
        glEnable(GL_TEXTURE_2D);
}

void CTactGame::DrawFieldBox(const SFieldId& field, int kind, const Vector3& size) const
{
    if (!m_seam || !plat::HasGLLibrary())
        return;
    const Vector3 half(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
    Vector3 centre;
    if (m_seam->GetFieldPosition(field, centre))
        DrawWireBox(centre, half, FIELD_BOX_SEGMENTS);
    if (!m_debugSeam)
        return;
    for (const SFieldId& covered : m_debugSeam->GetFootprintFields(field, kind))
        if (m_seam->GetFieldPosition(covered, centre))
            DrawWireBox(centre, half, FIELD_BOX_SEGMENTS);
}

void CTactGame::DrawUnitShapes() const
{
    if (m_debugSeam)
        m_debugSeam->DrawUnitShapes();
}

// --- debug texts, switches and clicks ---------------------------------------------------------

void CTactGame::ResetDebugTexts()
{
    for (olk::CAString& text : m_debugTexts)
        text = "X";
    m_debugTextVisible.fill(false);
    m_debug = STactDebugState();
    m_debugUnitId = 0;
}

void CTactGame::UpdateDebugTexts()
{
    m_debugTexts[2] = "";
    if (m_debugTextVisible[4]) {
        const SFieldId& field = m_debug.field;
        olk::CAString clock;
        clock.Format("tick %d speed %d", m_gameTick, m_currentGameSpeed);
        olk::CAString place;
        place.Format("x:%d y:%d", field.x, field.y);
        m_debugTexts[4].Format("%s p:%d %s", place.c_str(), field.pId, clock.c_str());
    }
}

void CTactGame::ToggleDebugText(int line)
{
    if (line >= 0 && line <= 4)
        m_debugTextVisible[size_t(line)] = !m_debugTextVisible[size_t(line)];
}

void CTactGame::ToggleDebugOverlay(int overlay)
{
    if (overlay >= 0 && overlay < TDO_COUNT)
        m_debug.overlays[size_t(overlay)] = !m_debug.overlays[size_t(overlay)];
}

int CTactGame::CycleHoleMode()
{
    m_debug.holeMode = (m_debug.holeMode + 1) % 3;
    return m_debug.holeMode;
}

void CTactGame::ToggleSceneDebugBit(int bit)
{
    CTactScene* main = m_mainSceneObject.get();
    if (!main)
        return;
    switch (bit) {
    case 1: main->ToggleWireframe(); break;
    case 8: main->ToggleNormals(); break;
    case 256: main->ToggleMeshBoxes(); break;
    default: break;
    }
}

void CTactGame::HideMainScene(bool hide)
{
    if (CTactScene* main = m_mainSceneObject.get()) {
        if (hide)
            main->HideScene();
        else
            main->ShowScene();
    }
}

void CTactGame::HideLevelsFrom(int level)
{
    if (CTactScene* main = m_mainSceneObject.get(); main && main->GetScene())
        main->HideLevelsFrom(main->GetScene()->GetSceneRoot(), level);
}

void CTactGame::ShowLevelsUpTo(int level)
{
    if (CTactScene* main = m_mainSceneObject.get(); main && main->GetScene())
        main->ShowLevelsUpTo(main->GetScene()->GetSceneRoot(), level);
}

void CTactGame::SetVisionMode(int mode)
{
    if (CTactScene* main = m_mainSceneObject.get())
        main->SetVisionMode(mode);
}

bool CTactGame::DumpBSPTree() const
{
    const CTactScene* main = m_mainSceneObject.get();
    UScene* engine = main ? main->GetScene() : nullptr;
    if (!engine)
        return false;
    const BSPTree* tree = nullptr;
    for (SceneNode* node : engine->GetBSPNodes())
        if (node && (tree = node->FindBSPOwner()) != nullptr)
            break;
    if (!tree)
        return false;
    // Debug dumps go to the working directory, never into the archives.
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    workingDirectory.ForceDir(DUMP_FOLDER);
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&workingDirectory, BSP_DUMP_FILE, false, false));
    if (!out || !out->IsOpen())
        return false;
    out->WriteHeader("");
    return tree->Save(*out, 0) == 0;
}

bool CTactGame::DumpScene() const
{
    const CTactScene* main = m_mainSceneObject.get();
    UScene* engine = main ? main->GetScene() : nullptr;
    if (!engine)
        return false;
    olk::CVirtualFileSystem workingDirectory;
    workingDirectory.ForceDir(DUMP_FOLDER);
    // Saving names the scene after the file it writes; the scene keeps the name of the file it was
    // built from, which the mission still reads.
    const std::string name = engine->GetName();
    const bool written = engine->Save(SCENE_DUMP_FILE, false, engine->GetSceneRoot()) == 0;
    engine->SetName(name.c_str());
    return written;
}

void CTactGame::DebugCameraMode(int a)
{
    CCameraMng* cameras = GetCameraMng();
    if (m_minimapShown || !cameras)
        return;
    // The sum in 64 bits: a camera number the manager does not have selects its camera 0.
    const int64_t mode = cameras->GetMode() < 5 || a != 0 ? int64_t(a) + 5 : int64_t(a);
    cameras->SetMode(mode >= INT32_MIN && mode <= INT32_MAX ? int(mode) : 0);
}

bool CTactGame::HandleDebugClick(float u, float v)
{
    CTactScene* main = m_mainSceneObject.get();
    if (m_debug.holeMode != 0) {
        Vector3 start;
        Vector3 end;
        Vector3 hit;
        int index = -1;
        if (!main || !main->GetPickSegment(u, v, start, end))
            return true;
        if (SceneNode* node = main->IntersectSegment(start, end, &hit, &index)) {
            int faces = 0;
            CutHole(m_debug.holeMode - 1, node, hit, faces);
        }
        return true;
    }
    if (m_debug.pushMode) {
        Vector3 start;
        Vector3 end;
        Vector3 hit;
        int index = -1;
        if (main && m_debugSeam && main->GetPickSegment(u, v, start, end) &&
            main->IntersectSegment(start, end, &hit, &index)) {
            const Vector3 d(end.x - start.x, end.y - start.y, end.z - start.z);
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length > 0.0f && std::isfinite(length)) {
                const float scale = DEBUG_PUSH_FORCE / length;
                m_debugSeam->PushPhysicsBody(start, end, Vector3(d.x * scale, d.y * scale, d.z * scale),
                                             Vector3(hit.x * 0.01f, hit.y * 0.01f, hit.z * 0.01f));
            }
        }
        return true;
    }
    if (m_debug.effectId < 0) {
        // The path manager draws a debug path to the clicked field only while its flag is set.
        SFieldId field;
        return m_debugSeam && PickField(u, v, field) && m_debugSeam->ComputeDebugPath(field);
    }
    Vector3 start;
    Vector3 end;
    Vector3 hit;
    int index = -1;
    if (main && m_debugSeam && main->GetPickSegment(u, v, start, end) && main->IntersectSegment(start, end, &hit, &index))
        m_debugSeam->PlaceEffect(m_debug.effectId, hit, DEBUG_EFFECT_RADIUS, DEBUG_EFFECT_STRENGTH);
    return true;
}

// --- debug unit operations --------------------------------------------------------------------

int CTactGame::GetDebugUnit() const
{
    return m_units ? m_units->FindUnitById(m_debugUnitId) : -1;
}

void CTactGame::DebugKillUnit()
{
    const int unit = GetDebugUnit();
    if (unit >= 0 && m_debugSeam && m_units->GetHealthState(unit) != 3)
        m_debugSeam->KillUnit(m_debugUnitId);
}

void CTactGame::DebugHurtUnit(int layer, int b, int c)
{
    const int unit = GetDebugUnit();
    if (unit >= 0 && m_debugSeam && m_units->GetHealthState(unit) != 3)
        m_debugSeam->HurtUnit(m_debugUnitId, layer, b, c);
}

void CTactGame::DebugAddItem(const char* name)
{
    if (GetDebugUnit() >= 0 && m_debugSeam && name)
        m_debugSeam->GiveItem(m_debugUnitId, name, false);
}

void CTactGame::DebugEquipItem(const char* name, int unitId)
{
    const int id = unitId >= 0 ? unitId : m_debugUnitId;
    if (m_units && m_units->FindUnitById(id) >= 0 && m_debugSeam && name)
        m_debugSeam->GiveItem(id, name, true);
}

void CTactGame::DebugPushUnit(const Vector3& point, float strength)
{
    const int unit = GetDebugUnit();
    Vector3 position;
    if (unit < 0 || !m_debugSeam || !m_units->GetUnitPosition(unit, position))
        return;
    m_debugSeam->PushUnit(m_debugUnitId, Vector3(position.x - point.x, position.y - point.y, position.z - point.z),
                          strength);
}

void CTactGame::DebugRandomPush()
{
    // The components are drawn z, y, x, then the strength.
    Vector3 point;
    point.z = float(olk::Rand() % 200 - 100);
    point.y = float(olk::Rand() % 200 - 100);
    point.x = float(olk::Rand() % 200 - 100);
    const float strength = float(olk::Rand() % 100) * 0.01f;
    DebugPushUnit(point, strength);
}

void CTactGame::DebugPushAll(const Vector3& point, float strength)
{
    if (!m_units || !m_debugSeam)
        return;
    for (int unit = 0; unit < m_units->GetUnitCount(); ++unit) {
        Vector3 position;
        if (!m_units->IsPlaced(unit) || m_units->IsDead(unit) || !m_units->GetUnitPosition(unit, position))
            continue;
        m_debugSeam->PushUnit(m_units->GetUnitId(unit),
                              Vector3(position.x - point.x, position.y - point.y, position.z - point.z), strength);
    }
}

bool CTactGame::DebugReloadAnimations(const char* file)
{
    if (GetDebugUnit() < 0 || !m_debugSeam || !file)
        return false;
    // The file comes from the tester's disk: a bad one is reported and the subject stays.
    olk::CAssertReturnScope returning;
    return m_debugSeam->ReloadAnimations(m_debugUnitId, file);
}

void CTactGame::DebugKillSide(bool player)
{
    if (!m_units || !m_debugSeam)
        return;
    for (int unit = 0; unit < m_units->GetUnitCount(); ++unit)
        if (m_units->IsPlaced(unit) && !m_units->IsDead(unit) && m_units->IsPlayerControlled(unit) == player &&
            m_units->GetHealthState(unit) != 3)
            m_debugSeam->KillUnit(m_units->GetUnitId(unit));
}

void CTactGame::DebugSetAllHealth(bool full)
{
    if (!m_units || !m_debugSeam)
        return;
    for (int unit = 0; unit < m_units->GetUnitCount(); ++unit)
        if (m_units->IsPlaced(unit) && m_units->IsPlayerControlled(unit))
            m_debugSeam->SetHealthFull(m_units->GetUnitId(unit), full);
}

void CTactGame::DebugToggleUnitFlag()
{
    if (!m_units || !m_debugSeam)
        return;
    for (int unit = 0; unit < m_units->GetUnitCount(); ++unit)
        if (m_units->IsPlaced(unit) && m_units->IsPlayerControlled(unit))
            m_debugSeam->ToggleDisplayFlag(m_units->GetUnitId(unit));
}

void CTactGame::DebugSetModelMode(int mode)
{
    if (!m_units || !m_debugSeam || (mode != 0 && mode != 1))
        return;
    for (int unit = 0; unit < m_units->GetUnitCount(); ++unit)
        if (m_units->IsPlaced(unit))
            m_debugSeam->SetModelMode(m_units->GetUnitId(unit), mode);
}

void CTactGame::RemoveSlotUnitFromSquad(int slot)
{
    if (m_debugSeam)
        m_debugSeam->RemoveSlotUnit(slot);
}

// --- queries used by windows ------------------------------------------------------------------

int CTactGame::GetVisibleLevel() const
{
    return m_units ? m_units->GetLevel() : 0;
}

int CTactGame::GetTargetUnit() const
{
    if (!m_units)
        return -1;
    if (m_bodyPartTarget >= 0 && m_units->FindUnitById(m_bodyPartTarget) >= 0)
        return m_bodyPartTarget;
    if (m_hoverShown && m_hoveredUnit >= 0)
        return m_hoveredUnit;
    const int first = m_units->GetFirstSelected();
    return first >= 0 ? m_units->GetUnitId(first) : -1;
}

int CTactGame::GetBodyPartChance(int group) const
{
    const int target = GetTargetUnit();
    return m_units && target >= 0 ? m_units->GetBodyPartChance(target, group) : 0;
}

void CTactGame::OrderAttackAtBodyPart(int group)
{
    const int target = GetTargetUnit();
    if (m_units && target >= 0)
        m_units->AttackAtBodyPart(target, group);
}

int CTactGame::GetLevelCount() const
{
    return m_units ? m_units->GetLevelCount() : 0;
}

int CTactGame::SideOfName(const char* name)
{
    if (!name)
        return 2;
    static constexpr const char* SIDES[] = {"laputa", "friend", "foe1", "foe2"};
    for (int side = 0; side < 4; ++side)
        if (std::strcmp(name, SIDES[side]) == 0)
            return side;
    return 2;
}

void CTactGame::SetEffectParameter(float value)
{
    if (CTactScene* scene = m_minimapShown ? m_minimapScene.get() : m_mainSceneObject.get())
        scene->SetEffectSetting(EFFECT_PARAMETER, value);
}

IUnitVisibility* CTactGame::GetUnitVisibilityPart() const
{
    const auto* units = dynamic_cast<const CUnitMng*>(m_managers[TMS_UNIT]);
    return units ? units->GetVisibility() : nullptr;
}

void CTactGame::RenderMinimapForDeployment()
{
    if (m_minimapScene && m_mission && m_mission->HasDeployment())
        m_minimapScene->Render();
}

void CTactGame::ApplyUnitReport(int a)
{
    if (m_debugSeam)
        m_debugSeam->ApplySelectionReport(m_debug.report.pointer, m_debug.report.value, a);
}

void CTactGame::SetUnitReport(void* pointer, int value, float a, float b, float c, float d)
{
    m_debug.report.pointer = pointer;
    m_debug.report.value = value;
    m_debug.report.floats = {a, b, c, d};
    m_debug.report.fresh = true;
}

float CTactGame::GetUnitReportValue(int kind) const
{
    static constexpr int ORDER[4] = {0, 3, 2, 1};
    return kind >= 0 && kind < 4 ? m_debug.report.floats[size_t(ORDER[kind])] : 0.0f;
}

void CTactGame::EnterEquipment()
{
    if (CCameraMng* cameras = GetCameraMng()) {
        cameras->SetMode(CCameraMng::PREVIEW);
        cameras->ShowPreviewPoint();
    }
    HideMainScene(true);
    if (m_debugSeam)
        m_debugSeam->PauseUnitsForEquipment(true);
}

void CTactGame::LeaveEquipment()
{
    if (CCameraMng* cameras = GetCameraMng())
        cameras->SetMode(m_minimapShown ? CCameraMng::MINIMAP_ORBIT : CCameraMng::PREVIOUS);
    HideMainScene(false);
    if (m_debugSeam)
        m_debugSeam->PauseUnitsForEquipment(false);
}

const char16_t* CTactGame::GetShownTitle() const
{
    return m_showTitles ? m_eventTitles.c_str() : nullptr;
}

void CTactGame::SetTitle(const std::u16string& text)
{
    m_eventTitles = text;
    m_showTitles = true;
}
