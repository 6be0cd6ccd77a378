// The tactical console's commands that change what is drawn, which diagnostics are shown and which
// rendering resources are loaded; none of them changes the course of the mission.

#include "game/tactgui/CTactCmdTerm.h"

#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/globe/geosphere/CGeosphereCmdTerm.h"
#include "game/map/paths/CPathMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/scene/CTactSceneInterfaceMng.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/combat/CAfterShotMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/BasicOglWnd.h"

#include <cmath>

namespace {

// Gives a command's text argument as a pointer that can be passed on without a check: a null
// string becomes "". Nothing is copied, so a non-null result is the argument's own string and must
// not be kept after the argument is gone.
const char* Text(const CmdTermBase::Arg& value)
{
    return value.GetString() ? value.GetString() : "";
}

// The texture scale's power: the argument's low five bits (the manager's own range checks the rest).
constexpr int TEXTURE_SCALE_BITS = 31;

}   // namespace

// ---- the scene facade's drawing --------------------------------------------------------------------

int CTactCmdTerm::Wireframe(int, Arg*)
{
    // With no scene the command does nothing yet still returns 0: a missing object is not an
    // error. The handlers here keep -1 for a number that is not finite.
    if (CTactScene* scene = Scene())
        scene->ToggleWireframe();
    return 0;
}

int CTactCmdTerm::Normals(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleNormals();
    return 0;
}

int CTactCmdTerm::Boundbox(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleMeshBoxes();
    return 0;
}

int CTactCmdTerm::NodeBoundbox(int, Arg*)
{
    // There is no setter for this switch. The flag is flipped in place in the scene's debug
    // switches, so the state belongs to the scene and not to the console.
    if (CTactScene* scene = Scene())
        scene->GetDebugSwitches().nodeBoxes = !scene->GetDebugSwitches().nodeBoxes;
    return 0;
}

// Sets a fixed state instead of flipping it, so typing the command twice leaves the main scene
// hidden until Unhide passes false to the same call.
int CTactCmdTerm::Hide(int, Arg*)
{
    if (m_game)
        m_game->HideMainScene(true);
    return 0;
}

int CTactCmdTerm::Unhide(int, Arg*)
{
    if (m_game)
        m_game->HideMainScene(false);
    return 0;
}

int CTactCmdTerm::Transparent(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleHalfTransparent();
    return 0;
}

int CTactCmdTerm::DebugInfo(int, Arg*)
{
    // The current state is read back from the scene and its opposite written, so the command stays
    // right even if something else changed the statistics display in between.
    if (CTactScene* scene = Scene())
        scene->SetShowStatistics(!scene->GetShowStatistics());
    return 0;
}

int CTactCmdTerm::DebugDraw(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleBSPDisplay();
    return 0;
}

int CTactCmdTerm::DebugDrawBbox(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleBSPSwitch1();
    return 0;
}

int CTactCmdTerm::ChangeView(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleLayerMode();
    return 0;
}

int CTactCmdTerm::DebugOnlyLevel(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleBSPSwitch2();
    return 0;
}

// Unlike the argument-less BSP commands around it, which flip a switch, this one sets a value: the
// typed number replaces the mode, and repeating the command changes nothing more.
int CTactCmdTerm::SetDraw(int, Arg* values)
{
    if (CTactScene* scene = Scene())
        scene->SetBSPDrawMode(values[0].intValue);
    return 0;
}

int CTactCmdTerm::DebugLevel(int, Arg* values)
{
    if (CTactScene* scene = Scene())
        scene->SetBSPDrawDepth(values[0].intValue);
    return 0;
}

int CTactCmdTerm::DebugShowTree(int, Arg* values)
{
    // A tree index no tree has draws none.
    if (CTactScene* scene = Scene())
        scene->SetBSPDisplayIndex(values[0].intValue);
    return 0;
}

// Works on the game, not on the scene facade, and pairs with UnhideLevel: this one hides from the
// given level on, the other shows up to a given level. The number is passed on as typed.
int CTactCmdTerm::HideLevel(int, Arg* values)
{
    if (m_game)
        m_game->HideLevelsFrom(values[0].intValue);
    return 0;
}

int CTactCmdTerm::UnhideLevel(int, Arg* values)
{
    if (m_game)
        m_game->ShowLevelsUpTo(values[0].intValue);
    return 0;
}

int CTactCmdTerm::Particle(int, Arg* values)
{
    if (CTactScene* scene = Scene())
        scene->AddTestParticle(values[0].intValue);
    return 0;
}

// ---- shadows, lights and effects -----------------------------------------------------------------

int CTactCmdTerm::Shadows(int, Arg*)
{
    return 0;
}

int CTactCmdTerm::InitShadows(int, Arg*)
{
    // Two checks are needed because the facade can exist while the engine scene behind it is null.
    // The shadow resources belong to the engine scene, so nothing is created without it.
    if (CTactScene* scene = Scene(); scene && scene->GetScene())
        scene->GetScene()->CreateShadowResources();
    return 0;
}

int CTactCmdTerm::Shadtexswitch(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->GetDebugSwitches().shadowTextureMode = !scene->GetDebugSwitches().shadowTextureMode;
    return 0;
}

int CTactCmdTerm::Shadtexshow(int, Arg*)
{
    // The engine scene itself holds this state, so it is asked for the current value.
    // Shadtexswitch, by contrast, flips a flag in the facade's debug switches.
    if (CTactScene* scene = Scene(); scene && scene->GetScene())
        scene->GetScene()->SetShowShadowMap(!scene->GetScene()->IsShowShadowMap());
    return 0;
}

int CTactCmdTerm::DebugLight(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleDebugLight();
    return 0;
}

// The facade's flag is the master and the engine scene receives a copy of it.
int CTactCmdTerm::ShowLights(int, Arg*)
{
    CTactScene* scene = Scene();
    // Leaving before the flip matters: flipping the flag with no engine scene to tell would put
    // the two out of step.
    if (!scene || !scene->GetScene())
        return 0;
    // This must stay a reference. The flip below then lands in the debug switches themselves; a
    // plain bool would lose it, and each call would send the same value.
    bool& shown = scene->GetDebugSwitches().lightsShown;
    shown = !shown;
    scene->GetScene()->SetShowLights(shown);
    return 0;
}

// Flips the shader lighting in two places, the facade's flag and the engine scene, and then
// applies it from the scene root. Both are flipped, not copied, so they agree only while nothing
// flips one without the other.
int CTactCmdTerm::ToggleShaderLights(int, Arg*)
{
    CTactScene* scene = Scene();
    UScene* engine = scene ? scene->GetScene() : nullptr;
    if (!engine)
        return 0;
    scene->GetDebugSwitches().shaderLights = !scene->GetDebugSwitches().shaderLights;
    engine->ToggleLighting();
    // Comes after the toggle because it has to apply the new lighting state; called before it, the
    // nodes would get the old one.
    engine->ApplyLighting(engine->GetSceneRoot());
    return 0;
}

int CTactCmdTerm::OnlyLightmaps(int, Arg*)
{
    if (CTactScene* scene = Scene(); scene && scene->GetScene()) {
        // The order counts: everything is switched off first and the one wanted effect back on
        // afterwards. The other way round, the lightmap would go off with the rest.
        scene->GetScene()->SetAllEffectsEnabled(false);
        SetEffect("lightmap", true);
    }
    return 0;
}

// Despite the name one effect stays on: after the general switch-off "diffuseMap" is enabled
// again. AllEffectsOn turns that effect on with the others, so it needs no such second step.
int CTactCmdTerm::AllEffectsOff(int, Arg*)
{
    if (CTactScene* scene = Scene(); scene && scene->GetScene()) {
        scene->GetScene()->SetAllEffectsEnabled(false);
        SetEffect("diffuseMap", true);
    }
    return 0;
}

int CTactCmdTerm::AllEffectsOn(int, Arg*)
{
    if (CTactScene* scene = Scene(); scene && scene->GetScene())
        scene->GetScene()->SetAllEffectsEnabled(true);
    return 0;
}

int CTactCmdTerm::EffectOff(int, Arg* values)
{
    // Shares SetEffect with EffectOn and with the two commands that keep a single effect. A null
    // argument arrives there as an empty name.
    SetEffect(Text(values[0]), false);
    return 0;
}

int CTactCmdTerm::EffectOn(int, Arg* values)
{
    SetEffect(Text(values[0]), true);
    return 0;
}

int CTactCmdTerm::ShowMode(int, Arg* values)
{
    if (m_game)
        m_game->SetVisionMode(values[0].intValue);
    return 0;
}

int CTactCmdTerm::ShowNormal(int, Arg* values)
{
    // Stores a mode number, not an on/off flag, so returning to an earlier display means typing
    // its number again.
    if (CTactScene* scene = Scene())
        scene->GetDebugSwitches().normalMapMode = values[0].intValue;
    return 0;
}

// ---- the mission's overlays and switches ---------------------------------------------------------

int CTactCmdTerm::Platforms(int, Arg*)
{
    // The overlay's state is kept by the game. The console stores none of it, so after Rebind the
    // same command acts on the new game's overlays and leaves the old game's as they were.
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_PLATFORM_STRUCTURE);
    return 0;
}

int CTactCmdTerm::Path(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_PLAN_PATH);
    return 0;
}

int CTactCmdTerm::Graph(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_NODE_INFO_TREE);
    return 0;
}

int CTactCmdTerm::Fields(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_PLATFORM_FIELDS);
    return 0;
}

int CTactCmdTerm::Fields2(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_PLATFORM_LEVEL);
    return 0;
}

int CTactCmdTerm::Ceiling(int, Arg*)
{
    // The command's word and the overlay's name differ here: "ceiling" stands for the platforms'
    // extra overlay 0. Fields2 likewise switches the platform level overlay.
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_PLATFORM_EXTRA_0);
    return 0;
}

int CTactCmdTerm::ShowAreas(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_AREAS);
    return 0;
}

int CTactCmdTerm::DebugDoorFields(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_DOORS);
    return 0;
}

int CTactCmdTerm::DebugShapes(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_UNIT_SHAPES);
    return 0;
}

int CTactCmdTerm::DebugTestPathing(int, Arg*)
{
    // A different overlay from the one Path switches: this is TDO_DEBUG_PATH, that one
    // TDO_PLAN_PATH.
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_DEBUG_PATH);
    return 0;
}

int CTactCmdTerm::DebugEntryMap(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_ENTRY_MARKER);
    return 0;
}

int CTactCmdTerm::DebugGround(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_GROUND);
    return 0;
}

int CTactCmdTerm::DebugGroundSmm(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugOverlay(TDO_GROUND_MATERIALS);
    return 0;
}

int CTactCmdTerm::Billiard(int, Arg*)
{
    // A click pushes the physical bodies it hits while this is on.
    if (m_game)
        m_game->TogglePushMode();
    return 0;
}

namespace {

// Flips one bool of the game's debug state, chosen by a pointer to member, so a command for a new
// flag needs one line naming it. Without a game it does nothing, which spares the callers their
// own check.
void Flip(CTactGame* game, bool STactDebugState::*flag)
{
    if (game)
        game->GetDebugState().*flag = !(game->GetDebugState().*flag);
}

}   // namespace

int CTactCmdTerm::Visibility(int, Arg*)
{
    Flip(m_game, &STactDebugState::visibility);
    return 0;
}

int CTactCmdTerm::NoVis(int, Arg*)
{
    // The flag flipped is seeEnemies, separate from the visibility flag of the Visibility command;
    // the two can be on or off independently.
    Flip(m_game, &STactDebugState::seeEnemies);
    return 0;
}

int CTactCmdTerm::Logic(int, Arg*)
{
    Flip(m_game, &STactDebugState::logic);
    return 0;
}

int CTactCmdTerm::Coords(int, Arg*)
{
    Flip(m_game, &STactDebugState::coords);
    return 0;
}

int CTactCmdTerm::DrawSeen(int, Arg*)
{
    Flip(m_game, &STactDebugState::seen);
    return 0;
}

int CTactCmdTerm::DrawSeeing(int, Arg*)
{
    Flip(m_game, &STactDebugState::seeing);
    return 0;
}

int CTactCmdTerm::DrawUnitPos(int, Arg*)
{
    // Has to come before the unit manager is told, since the manager is given the flag's new
    // value. The body below reads m_game without a check, so it relies on Units() giving null when
    // there is no game.
    Flip(m_game, &STactDebugState::unitPositions);
    // The unit manager draws the unit points while this is on.
    if (CUnitMng* units = Units())
        units->SetUnitPointsShown(m_game->GetDebugState().unitPositions);
    return 0;
}

int CTactCmdTerm::DebugFalls(int, Arg*)
{
    Flip(m_game, &STactDebugState::falls);
    return 0;
}

int CTactCmdTerm::NoPhys(int, Arg*)
{
    Flip(m_game, &STactDebugState::noPhysics);
    return 0;
}

int CTactCmdTerm::EnemyInfo(int, Arg*)
{
    Flip(m_game, &STactDebugState::enemyInfo);
    return 0;
}

int CTactCmdTerm::MakeHoles(int, Arg*)
{
    // Steps to the next hole mode instead of switching on and off, so a second call need not
    // restore the first state.
    if (m_game)
        m_game->CycleHoleMode();
    return 0;
}

int CTactCmdTerm::DebugDecal(int, Arg* values)
{
    if (m_game)
        m_game->GetDebugState().decalMaterial = values[0].intValue;
    return 0;
}

int CTactCmdTerm::LevelPlans(int, Arg*)
{
    if (m_game)
        m_game->MarkTick();
    return 0;
}

int CTactCmdTerm::UnitInfo(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugText(1);
    return 0;
}

int CTactCmdTerm::PathInfo(int, Arg*)
{
    if (m_game)
        m_game->ToggleDebugText(2);
    return 0;
}

// Switches the pages that UnitInfo (1) and PathInfo (2) leave alone: 0, 3, 4 and 5. No common
// on/off value is worked out; the toggle is called once per page, so pages that differed before
// are not brought into line here.
int CTactCmdTerm::GameInfo(int, Arg*)
{
    if (!m_game)
        return 0;
    for (const int page : {0, 3, 4})
        m_game->ToggleDebugText(page);
    // Page 5 goes through the setter with the opposite of its present visibility, not through the
    // toggle used for the other pages.
    m_game->SetDebugTextVisible(5, !m_game->IsDebugTextVisible(5));
    return 0;
}

int CTactCmdTerm::SetGroundSmmHeight(int, Arg* values)
{
    // Checked before the game is, so an infinite or NaN height is refused with -1 even when there
    // is no game, and such a value cannot reach the debug state.
    if (!std::isfinite(values[0].floatValue))
        return -1;
    if (m_game)
        m_game->GetDebugState().groundMapHeight = values[0].floatValue;
    return 0;
}

int CTactCmdTerm::UpdateGroundSmm(int, Arg*)
{
    if (m_game) {
        // The old contents are cleared before building; in the reverse order the map just built
        // would be emptied.
        m_game->GetGroundMaterialMap().Clear();
        m_game->GetGroundMaterialMap().Build();
    }
    return 0;
}

int CTactCmdTerm::UpdateEntryMap(int, Arg*)
{
    if (!m_game)
        return 0;
    // The marker is chosen first and then updated for the target unit. With no unit under the
    // cursor or selected, only the choice is made.
    m_game->ChooseEntryMarker();
    if (CTactUnit* unit = TargetUnit())
        m_game->UpdateEntryMarkerForUnit(unit);
    return 0;
}

// ---- physics and animation settings ----------------------------------------------------------------

int CTactCmdTerm::PhysEdges(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleEdgeTrees();
    return 0;
}

int CTactCmdTerm::PhysFaces(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->ToggleContactLines();
    return 0;
}

int CTactCmdTerm::PhysBsp(int, Arg*)
{
    if (CTactScene* scene = Scene())
        scene->TogglePhysicsLines();
    return 0;
}

int CTactCmdTerm::PhysHitBoneId(int, Arg* values)
{
    // A static setter: the number applies to the unit class as a whole, not to the target unit,
    // and it takes effect without a game.
    CTactUnit::SetDefaultHardpoint(values[0].intValue);
    return 0;
}

int CTactCmdTerm::PhysImpulse(int, Arg* values)
{
    // The force is shared by the whole unit class, so a NaN or infinity let in here would outlast
    // this command and reach later hits. It is refused with -1 and the old force stays.
    if (!std::isfinite(values[0].floatValue))
        return -1;
    CTactUnit::SetHitForce(values[0].floatValue);
    return 0;
}

int CTactCmdTerm::PhysNumBones(int, Arg* values)
{
    // The animation settings sit in one global object. Setting them needs neither game nor scene,
    // and rebinding the console to another game does not reset them.
    g_animDebug.influencedChildBones = values[0].intValue;
    return 0;
}

int CTactCmdTerm::PhysSimple(int, Arg* values)
{
    // Takes its value from the argument, so repeating the command is harmless. Footsteps and
    // Skeletons have no argument and flip their flags instead.
    g_animDebug.lowDetailBodies = values[0].boolValue;
    return 0;
}

int CTactCmdTerm::MoveType(int, Arg* values)
{
    g_animDebug.moveType = values[0].intValue;
    return 0;
}

int CTactCmdTerm::AnimSmoothing(int, Arg* values)
{
    g_animDebug.smoothing = values[0].boolValue;
    return 0;
}

int CTactCmdTerm::AnimLifting(int, Arg* values)
{
    g_animDebug.lifting = values[0].boolValue;
    return 0;
}

int CTactCmdTerm::Footsteps(int, Arg*)
{
    g_animDebug.footsteps = !g_animDebug.footsteps;
    return 0;
}

int CTactCmdTerm::Skeletons(int, Arg*)
{
    g_animDebug.skeletons = !g_animDebug.skeletons;
    return 0;
}

// ---- cameras and dumps ---------------------------------------------------------------------------

int CTactCmdTerm::GameCamera(int, Arg*)
{
    // The same call as SwitchToCamera with 0, which makes this the short way back from another
    // camera mode.
    if (m_game)
        m_game->DebugCameraMode(0);
    return 0;
}

int CTactCmdTerm::SwitchToCamera(int, Arg* values)
{
    if (m_game)
        m_game->DebugCameraMode(values[0].intValue);
    return 0;
}

int CTactCmdTerm::SaveBSPtree(int, Arg*)
{
    // The message appears only when there is a game and its dump reports failure. Success is
    // silent, a missing game too, and the answer is 0 in each case because the line itself was
    // understood.
    if (m_game && !m_game->DumpBSPTree())
        Printf("No BSP tree written");
    return 0;
}

int CTactCmdTerm::SaveScene(int, Arg*)
{
    if (m_game && !m_game->DumpScene())
        Printf("No scene written");
    return 0;
}

// ---- the path manager ----------------------------------------------------------------------------

namespace {

// Gives the game's path manager, or null when there is no game, no manager in that slot, or one of
// another type. The cast of a null pointer yields null, so the one check in each caller covers
// these cases.
CPathMng* PathsOf(CTactGame* game)
{
    return game ? dynamic_cast<CPathMng*>(game->GetManager(TMS_PATH)) : nullptr;
}

}   // namespace

int CTactCmdTerm::Dp(int, Arg* values)
{
    if (CPathMng* paths = PathsOf(m_game))
        paths->SetDrawMode(values[0].intValue);
    return 0;
}

int CTactCmdTerm::Dpl(int, Arg* values)
{
    if (CPathMng* paths = PathsOf(m_game))
        paths->SetDrawLevel(values[0].intValue);
    return 0;
}

int CTactCmdTerm::Pt(int, Arg* values)
{
    if (CPathMng* paths = PathsOf(m_game))
        paths->SetAlgorithm(values[0].intValue);
    return 0;
}

int CTactCmdTerm::PlatformFind(int, Arg*)
{
    // Switches the marking itself; whether the marks are shown is the separate setting that
    // PlatformMarking flips.
    if (CPathMng* paths = PathsOf(m_game))
        paths->ToggleMarking();
    return 0;
}

int CTactCmdTerm::PlatformMarking(int, Arg*)
{
    if (CPathMng* paths = PathsOf(m_game))
        paths->SetShowMarks(!paths->GetShowMarks());
    return 0;
}

// ---- the interface, decals and views --------------------------------------------------------------

int CTactCmdTerm::Interface(int, Arg*)
{
    // Only the window is required, as it holds the hidden state. The game is optional and is
    // checked again before the cursor is touched.
    if (!m_ownerWindow)
        return 0;
    m_ownerWindow->ToggleInterface();
    // Read after the toggle so that markers and cursor follow the window's new state. From a
    // visible interface the toggle hides it, shown becomes false, the unit markers are refreshed
    // with false and the cursor is hidden.
    const bool shown = !m_ownerWindow->IsInterfaceHidden();
    for (CTactUnit* unit : UnitsInPlay())
        unit->RefreshMarkersShown(shown);
    if (CTactSceneInterfaceMng* cursor = m_game ? m_game->GetSceneInterfaceMng() : nullptr) {
        // The frame's cursor update leaves a cursor hidden while its visibility is cleared.
        cursor->cursorVisible = shown;
        if (shown)
            cursor->ShowCursor();
        else
            cursor->HideCursor();
    }
    return 0;
}

int CTactCmdTerm::Decals(int, Arg*)
{
    auto* decals = m_game ? dynamic_cast<CAfterShotMng*>(m_game->GetManager(TMS_AFTER_SHOT_EFFECT)) : nullptr;
    if (!decals)
        return 0;
    // Switching the decals off also removes the existing ones, so they vanish at once. Switching
    // them on again brings none of those back. The state is read anew after the change to tell the
    // two cases apart.
    decals->SetEnabled(!decals->IsEnabled());
    if (!decals->IsEnabled())
        decals->RemoveAll();
    return 0;
}

int CTactCmdTerm::ViewsDebugMode(int, Arg*)
{
    if (m_game) {
        m_game->GetViewManager().ToggleDebugMode();
        // Follows the toggle so that the views are refreshed under the new mode and not the old
        // one.
        m_game->GetViewManager().Refresh();
    }
    return 0;
}

// ---- rendering resources -------------------------------------------------------------------------

int CTactCmdTerm::SetTexsScale(int, Arg* values)
{
    // Only the low five bits count; the power is capped as in the strategic console, so 31 gives
    // 256 rather than an overflowing shift.
    CGeosphereCmdTerm::SetTextureScalePower(Desktop(), values[0].intValue & TEXTURE_SCALE_BITS);
    return 0;
}

int CTactCmdTerm::ReloadAllTexs(int, Arg*)
{
    // Uses the strategic console's own routine on this console's desktop, so a change to that
    // routine affects both consoles.
    CGeosphereCmdTerm::ReloadTextures(Desktop());
    return 0;
}

int CTactCmdTerm::ReloadAllPrograms(int, Arg*)
{
    CGeosphereCmdTerm::ReloadPrograms(Desktop());
    return 0;
}

int CTactCmdTerm::ShadersQuality(int, Arg* values)
{
    // The quality loaded already, or one whose configuration does not open, changes nothing.
    if (MaterialManager* materials = Desktop() ? Desktop()->GetMaterialManager() : nullptr)
        materials->ChangeQuality(Text(values[0]));
    return 0;
}

int CTactCmdTerm::MatManHashStats(int, Arg*)
{
    return 0;
}

int CTactCmdTerm::BgColor(int, Arg* values)
{
    // The three colour parts are typed as 0 to 255 and divided into 0 to 1: 51 gives 0.2, 255
    // gives 1.0. The division is in float, since integer division would turn 51 into 0. A desktop
    // that is null or not an OpenGL window leaves the colour unchanged.
    if (auto* window = dynamic_cast<BasicOglWnd*>(Desktop()))
        window->SetClearColor(float(values[0].intValue) / 255.0f, float(values[1].intValue) / 255.0f,
                              float(values[2].intValue) / 255.0f);
    return 0;
}

int CTactCmdTerm::EnableDraw(int, Arg*)
{
    // The vertex array manager is reached only through the OpenGL window type, so the desktop is
    // cast first. A null result from either step ends the command without effect.
    auto* window = dynamic_cast<BasicOglWnd*>(Desktop());
    if (VertexArrayManager* arrays = window ? window->GetVertexArrayManager() : nullptr)
        arrays->SetDrawEnabled(true);
    return 0;
}

int CTactCmdTerm::DisableDraw(int, Arg*)
{
    auto* window = dynamic_cast<BasicOglWnd*>(Desktop());
    // Sets the switch to off instead of flipping it; it stays off until EnableDraw sets it again.
    if (VertexArrayManager* arrays = window ? window->GetVertexArrayManager() : nullptr)
        arrays->SetDrawEnabled(false);
    return 0;
}

int CTactCmdTerm::Meminfo(int, Arg*)
{
    MemoryUsageReport report;
    if (BasicApp* app = GetApp())
        app->ReportMemory(report);
    // The sums are kept in 64 bits, wider than the int used in the entry lines, because many
    // entries add up here.
    uint64_t blocks = 0;
    uint64_t bytes = 0;
    for (const MemoryUsageReport::Entry& entry : report.GetEntries()) {
        Printf("%s: blocks: %i, bytes: %i", entry.name.c_str(), int(entry.count), int(entry.bytes));
        blocks += entry.count;
        bytes += entry.bytes;
    }
    // The casts match the arguments to %llu: uint64_t may be another type, such as unsigned long,
    // on some platforms, and a variadic call does not convert it.
    Printf("Total: %llu blocks, %llu bytes", static_cast<unsigned long long>(blocks),
           static_cast<unsigned long long>(bytes));
    return 0;
}
