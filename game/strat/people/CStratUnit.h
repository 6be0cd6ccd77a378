#pragma once

// One soldier (or drone) of the player, the same object in the strategic and the tactical layer.
// It owns its character (CCharacter, created with it) and its inventory (none until equipped), and
// chooses its model parts, voice and names from the configuration database (g_GameConfigDB). Its
// 3D presence (CStratUnit_Model.cpp) is a set of model parts in whatever scene shows it: the unit
// node "Unit_<id>" with the body, head, backpack, shadow and the two marks, and the inventory's
// item models. A lookup that finds no fitting row leaves the part out (no head, no voice, no
// inventory); an item that cannot be placed goes back to the store (IItemServices::ReturnToStore)
// and is destroyed only when there is none. The barracks owns the units; the store is reached
// through the item services. Main thread.

#include "game/items/CItemModifier.h"
#include "game/items/CModelObject.h"
#include "game/strat/people/CMimicHead.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <memory>
#include <vector>

class BasicModelBase;
class CArmourSrRecord;
class CCharacter;
class CHeadRecord;
class CInventory;
class CItem;
class CMDSStream;
class CSubRaceRecord;
class Matrix4;
class Vector3;

// A second view of a soldier in a scene of its own (an equipment screen's portrait of him); the
// soldier keeps it attached and tells it which item to show. Not owned by the soldier.
class IUnitLinkedView
{
public:
    virtual ~IUnitLinkedView() = default;
    virtual void AttachToOwnScene() = 0;
    virtual void ShowItem(CItem* item) = 0;   // not owned; null shows none
    virtual void RefreshAnimTime(int time) = 0;
    // The soldier is being deleted: the view forgets him.
    virtual void ForgetUnit() {}
};

// The tactical unit playing a soldier in a mission; not owned by the soldier. A soldier deleted
// while his unit lives tells it, so that the unit touches nothing of him after.
class ISoldierPlayer
{
public:
    virtual ~ISoldierPlayer() = default;
    virtual void ForgetSoldier() = 0;
};

// The load penalty of a load ratio (carried weight / carrying capacity): 0 below 1.0, 1 below 1.25,
// 2 below 1.5, 3 below 2.0, else 5 (also for a ratio that is not a number).
int GetLoadPenalty(float ratio);

class CStratUnit : public CModelObject, public ILinkedItemView
{
public:
    CStratUnit();   // race 1, sub-race kind 1, side 0: the unit-list reader's soldier
    CStratUnit(int race, int subRace, int originSide);
    ~CStratUnit() override;

    // --- identity --------------------------------------------------------------------------------
    void SetId(int newId) { id = newId; }
    void SetTacticalUnit(ISoldierPlayer* unit) { tacticalUnit = unit; }   // not owned
    void SetParentAttachPoint(const char* name) { parentAttachPoint = name; }
    void SetCost(int kind, int value);   // 1 human, 2 cyborg, 3 psionic; other kinds ignored
    void GetCosts(int& human, int& cyborg, int& psionic) const;
    bool IsDrone() const;
    int GetBodyKind() const;
    void SetName(const olk::CLocString& text);   // the nick becomes the name too
    void SetNick(const olk::CLocString& text) { nick = text; }
    CCharacter* GetCharacter() const { return character.get(); }
    CInventory* GetInventory() const { return inventory.get(); }

    // --- model parts and voice -------------------------------------------------------------------
    void SetupAppearance();   // SetupModelParts, then ChooseVoice
    void SetupModelParts();
    void ChooseVoice();
    void ResolveModelParts();   // after a load: saved names that still exist are kept
    olk::CAString GetHeadModelFile() const;   // empty without a head
    olk::CAString GetMimicHeadFile() const;
    bool GetHeadSubjectFile(olk::CAString& out) const;
    // With an item: -1 unless it is an armour, else a variant of that armour for the sub-race.
    // Without: the actor's variant, else a variant of the sub-race's base armour.
    int GetArmourVariant(const CItem* item) const;
    int GetArmourModelIndex(const CItem* item) const;   // an Armour_sr row; -1 none
    olk::CAString GetTorsoName() const;
    bool GetSkeletonName(olk::CAString& out) const;

    // --- actors, troop names, drones ------------------------------------------------------------
    void MakeFromActor(int actor);
    void SetTroopName(int troopNameIndex, bool keepNick);
    void EquipDroneBody(std::unique_ptr<CItem> body, bool replace);
    void SyncDroneBody();
    void NameDroneFromBody();
    int GetDroneType() const;    // 1 defender, 2 fighter, 3 scout, 0 other
    CItem* GetDroneBody() const; // null for a non-drone
    int GetDroneWeaponKind() const;

    // --- equipment -------------------------------------------------------------------------------
    // Lets go of the inventory and takes a new one of the sub-race's equipment kind (none when the
    // sub-race names no kind). The old one is deleted unless keepInventory: then the caller has
    // already handed it to another soldier (SetInventory) and that soldier owns it.
    void EquipDefault(bool keepInventory);
    void SetInventory(std::unique_ptr<CInventory> newInventory);
    std::unique_ptr<CInventory> ReleaseInventory();
    // Places the item in the slot kind. What does not fit, and what the placement pushes out, goes
    // back to the store. False when the item was not placed.
    bool PlaceItem(std::unique_ptr<CItem> item, int slot);
    CItem* GetLeftHandItem() const;
    CItem* GetRightHandItem() const;
    bool CanDualWield() const;
    // The character's bonus lists anew from the worn and held items (and what they hold): an item
    // whose current mode's effect is 12 raises one attribute or skill, by the kind of its mode, by
    // its improved strength. Then the skills are recomputed.
    void RecomputeEquipmentBonuses();
    float GetInventoryWeight() const;   // 0 without an inventory
    float GetCarryCapacity() const;
    static int GetLoadCategory(float weight, float capacity);   // 0..3, 5
    int GetLoadCategory(float weight) const { return GetLoadCategory(weight, GetCarryCapacity()); }
    bool IsFitForDuty() const;
    // Fit for duty: permanent damage below a fifth of the maximum hit points.
    bool IsHealthy() const { return IsFitForDuty(); }
    // The head camera of the equipment screens' faces: 0 man (also any race not listed), 1 woman,
    // 2 cyborg, 3 psionic, 4 drone.
    int GetHeadCameraKind() const { return GetBodyKind(); }
    int GetArmourSoundMaterial() const;   // 16 without an inventory; -1 for none
    int GetWeaponPose() const;
    int GetHandsPose(int mode) const;
    // The WEAPON_TYPE of an aim in the posture (2 prone): how the hands hold what they carry, as
    // GetHandsPose gives it for that mode.
    int GetAimHoldType(int posture) const { return GetHandsPose(posture); }

    // --- saving ----------------------------------------------------------------------------------
    // Record "StratUnit": saved-game content only. The load replaces the character and the
    // inventory first and rebuilds names and model parts after a successful read.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void PrepareSave();
    void PrepareLoad();
    void AfterLoad(int mask);
    // Writes the inventory as a whole "Inventory" record file; the record code (-1 when the file
    // cannot be written).
    static int SaveInventoryToFile(CInventory& inv, const char* fileName);

    // --- scene presence (CStratUnit_Model.cpp) ---------------------------------------------------
    // Builds the unit node and its parts; nothing without a scene or an inventory.
    void AttachToScene(SceneNode* parent, CSceneObject* newScene, int extra) override;
    // The parts sit below the unit node: when it goes, they forget theirs too.
    void ForgetNode() override;
    virtual void DetachFromScene();
    void BuildBody(CSceneObject* inScene);
    void BuildHead(CSceneObject* inScene);
    void DetachParts();
    void Show();
    void HideNodes();
    // The markers that stand in for the model of an enemy the player does not see plainly: the
    // sensed marker (type 0, the question mark) for one only heard or otherwise sensed, the seen
    // marker (type 1, the warning mark) for one seen in another view. Showing one hides the model,
    // shows the unit node and that marker, and hides the other marker.
    void ShowSensedMarker();
    void ShowSeenMarker();
    void SetSensedMarkerMatrix(const Matrix4& matrix) { questionMark.SetMatrix(matrix); }
    void SetSeenMarkerMatrix(const Matrix4& matrix) { warningMark.SetMatrix(matrix); }
    // The model is hidden (a marker, or nothing, stands in its place).
    bool IsModelHidden() const { return IsBodyHidden(); }
    // The same under the marks' own names.
    void ShowQuestionMark() { ShowSensedMarker(); }
    void ShowWarningMark() { ShowSeenMarker(); }
    void SetQuestionMarkMatrix(const Matrix4& matrix) { SetSensedMarkerMatrix(matrix); }
    void SetWarningMarkMatrix(const Matrix4& matrix) { SetSeenMarkerMatrix(matrix); }
    void SetShadowEnabled(bool on);
    bool IsBodyHidden() const;
    bool AreBodyAndMarksHidden() const;
    bool IsInView() const;   // the unit node is in the view of the scene's camera
    // Shows the drone's gun, its sensor and up to three armour attachments of the body under the
    // parent (the body node); nothing for other units or a body without a gun.
    void BuildDroneParts(SceneNode* parent, CSceneObject* inScene, BasicSkeleton* animatedModel);
    // The world position of the right palm: the body's "parent_palm_right" helper, else the
    // subject's position. False (out unchanged) without a scene or either of them.
    bool GetRightPalmPosition(Vector3& out) const;
    // Shows a particle system (a definition, not owned) on the body; null removes it. A dead
    // unit's particle stops emitting and is let go: it fades out in the scene.
    void ShowParticle(CSceneObject* inScene, BasicModelBase* particleSystem);
    void CounterRotateParticle();   // Cloud units: the particle keeps the world orientation
    void SetLinkedView(IUnitLinkedView* view);   // not owned; null: none
    // The linked view shows the item (a drone's: the item, else its body).
    void ShowLinkedItem(CItem* item) override;

    // --- animation (CStratUnit_Anim.cpp) ---------------------------------------------------------
    // Nothing happens without the animation layer (GetUnitAnimation) or a skeleton of the sub-race.
    void CreateAnimSubject();   // with CreatePlanners
    void CreatePlanners();
    void CreateHeadSubject();
    void ApplyPrimaryPlanner();
    void ApplyDisplayPlanner();
    void ApplyAnimPlanner(bool silent);   // the extra planner
    IAnimPlanner* GetAnimPlanner() const { return displayPlanner.get(); }
    void SetPlannerTarget(float x, float y, float z);
    void SetAnimSubject(std::unique_ptr<IAnimSubject> subject);
    void SetExtraPlanner(std::unique_ptr<IAnimPlanner> planner) { extraPlanner = std::move(planner); }
    void FindPoseBones();
    void SetModelMode(int mode);   // 0 the plain head, 1 the animated face
    // Advances the subject to the time (ms) and poses the nodes when the pose changed and the unit
    // can be seen (or ignoreView); animating tells that the pose changes anyway.
    virtual void Update(int time, bool force, bool animating, bool ignoreView);
    void ResetAnimation() override;
    void ReleaseAnimation() override;   // the subject and the primary and display planners
    // The unit node takes the subject's root matrix; withAnimTime re-poses the models too.
    void UpdateNodeFromSubject(bool withAnimTime);
    void UpdateHandModels();
    void UpdateHeadAnimation(int time, bool force);

    // --- sound (CStratUnit_Sound.cpp) -------------------------------------------------------------
    // Speaks a sample of a situation (a Situation row) in the unit's voice, listener-relative; -1
    // draws a random sample. The sound's length in ms; 0 when nothing plays (no voice, no such
    // sample, no sound engine).
    int PlaySituation(int situation, int sample);
    // The same for an enemy situation (an EnemySituation row) in the sub-race's voice, at the unit.
    int PlayEnemySituation(int situation, int sample);
    // A line of an event script (a sound of the EventWav table) spoken on the unit's own speech
    // emitter, listener-relative like the situation speech, so that the speech volume governs it
    // and a line is heard wherever the camera stands. The sound itself plays, never a duplicate:
    // the script asks after it and stops it by its handle. False when nothing plays (no sound, no
    // sound engine, no emitter).
    bool PlayVoiceLine(int sound);
    int GetSituationSampleCount(int situation) const;        // 0 without a voice or a row
    int GetEnemySituationSampleCount(int situation) const;   // 0 without a sub-race or a row
    bool IsSoundPlaying() const;   // the speech emitter plays
    // Moves the speech to where the unit speaks, while it plays; the frame update calls it.
    void UpdateSpeechPosition();
    // The sound of a sound-material row for the sub-race's step (body) sound type, on the effects
    // emitter at the unit. A sample inside the type's variant list picks that variant, any other
    // lets the material choose. Nothing without a sub-race or for a material outside the table.
    // The step plays at the volume (0..1) on top of the effects emitter's own.
    void PlayStepSound(int material, int sample, float volume = 1.0f);
    void PlayBodySound(int material, int sample);
    // Releases both emitters and the duplicated speech sounds.
    void ReleaseEmitters();
    void ReleaseSoundCaches();

    // --- members ---------------------------------------------------------------------------------
    CMDSStream* recordStream = nullptr;
    std::unique_ptr<CInventory> inventory;
    std::unique_ptr<CCharacter> character;
    olk::CAString parentAttachPoint;
    int modelMode = 0;
    int shownModelMode = 0;
    int headBone = -1;
    int spineBone = -1;
    bool humanoid = false;
    bool separateHead = false;
    olk::CLocString name;
    olk::CLocString nick;
    olk::CAString armsName;
    olk::CAString legsName;
    olk::CAString headName;
    int armIndex = -1;
    int legIndex = -1;
    int headIndex = -1;
    bool useWornArmour = true;
    CModelObject body;
    CModelObject head;
    CMimicHead mimicHead{this};
    CModelObject backpack;
    CModelObject particle;
    CModelObject shadow;
    CModelObject questionMark{1};
    CModelObject warningMark{1};
    CModelObject droneGun;
    CModelObject droneSensors[3];
    CModelObject droneAttachments[3];
    olk::CAString nameText;
    olk::CAString nickText;
    bool isInActiveSquad = false;
    bool isShipped = false;
    bool isDrifted = false;
    int id = 0;
    ISoldierPlayer* tacticalUnit = nullptr;   // the tactical unit playing this soldier; not owned
    bool poseCurrent = false;
    int actorIndex = -1;
    int armourModelIndex = -1;
    int baseArmourSubraceVariant = -1;
    bool bodyFromItem = false;
    int costs[3] = {0, 0, 0};
    olk::CAString soldierVoiceName;
    int voiceIndex = -1;
    int speechEmitter = 0;   // sound-engine emitter handles; 0 none
    int fxEmitter = 0;
    // Duplicates of speech sounds made while the original still plays, one slot per situation
    // and sample (0: none yet); empty until first needed.
    std::vector<int> speechSounds;
    std::vector<int> enemySounds;
    int speechPositionMode = 1;   // 1 speech sounds at the unit, 2 relative to the listener
    std::unique_ptr<IAnimPlanner> primaryPlanner;
    std::unique_ptr<IAnimPlanner> displayPlanner;
    std::unique_ptr<IAnimPlanner> extraPlanner;
    std::unique_ptr<IAnimSubject> headSubject;
    std::unique_ptr<IAnimPlanner> headPlanner;
    IUnitLinkedView* linkedView = nullptr;   // not owned

private:
    const CSubRaceRecord* SubRace() const;
    int SubRaceKind() const;
    int SubRaceIndex() const;
    const CHeadRecord* HeadRecord() const;
    const CArmourSrRecord* ArmourModelRecord(int index) const;
    int ArmourOfUnit() const;   // the Equipment index of the actor's or the sub-race's base armour
    int ChooseHead() const;     // with the substitute kinds
    void ChooseArmsAndLegs(bool keepArms, bool keepLegs);
    CItem* SlotItem(int slot) const;
    int MakeSpeechEmitter();
    int MakeFxEmitter();
    void PositionSpeech();
    // Plays sound on the speech emitter, or its duplicate from cache (slot) while it plays.
    int Speak(int sound, std::vector<int>& cache, int slots, int slot, int positionMode);
    void PlayMaterialSound(int material, int sample, int soundType, float volume = 1.0f);
    void UpdateNodeFromSubjectAt(bool withAnimTime, int time);
    BasicSkeleton* AnimatedModel() const;
    void ReleaseHeadSubject();
};
