/*
 * Loads the configuration tables, fingerprints their files, joins their rows and prepares the
 * exclamation sounds. LoadAll reads the tables one after another, digests the same files through
 * FingerprintFiles and then calls RunLinkSteps. The link steps turn names in one table into row
 * indexes or codes of another, so the tables they search must be loaded first. The two build steps
 * come last: they use those indexes to lay out sound handles in flat arrays, which the two getters
 * read with the same position formula. Create and Destroy own the global instance.
 */
#include "game/configdb/core/GameConfigDB.h"

#include "game/configdb/items/GameItemServices.h"
#include "game/configdb/tables/NameTables.h"
#include "game/configdb/core/RecordForm.h"
#include "game/items/ItemServices.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/Cmd5sum.h"
#include "olk/LogFacility.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

// Set by Create once the constructor has returned, and null again after Destroy.
CGameConfigDB* g_GameConfigDB = nullptr;

namespace {

std::string FormatPath(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first vsnprintf writes nothing and gives the length, the second fills
// a string of that size. A formatting error (negative length) gives an empty string.
std::string FormatPath(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring call uses up the list it is given, so it gets a copy and args stays fresh for
    // the second pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    // The size passed includes the terminator, which lands on the string's own closing zero: a
    // path of 20 characters is written with the size 21.
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// A variant count the exclamation tables can hold; a record with another one is logged and left
// out. The tables come from the archives, which a patch can replace.
bool IsUsableVariantCount(int count, const char* table, int row)
{
    if (count >= 0 && count <= CGameConfigDB::MAX_EXCLAMATION_VARIANTS)
        return true;
    // The scope lets the report return instead of ending the program, so the remaining rows are
    // still handled.
    olk::CAssertReturnScope returning;
    OLK_REPORT("%s: row %d has the variant count %d, left out\n", table, row, count);
    return false;
}

// The largest usable variant count of the records (0 for none); unusable ones are logged.
template <class Record>
int LargestVariantCount(const std::vector<Record>& records, const char* table)
{
    // The result becomes the number of slots for each pair in a sound table, so a bad row must not
    // affect it: the counts 2, -1 and 3 give 3, if the limit allows 3.
    int variants = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        if (IsUsableVariantCount(records[k].count, table, int(k)) && records[k].count > variants)
            variants = records[k].count;
    }
    return variants;
}

// The number of handles an exclamation table needs, or -1 (logged) when it is beyond reason.
int64_t ExclamationTableSize(int64_t owners, int64_t kinds, int64_t variants, const char* table)
{
    constexpr int64_t MAX_SOUNDS = int64_t(1) << 22;
    // The factors are 64 bits wide, so the product does not wrap at 32 bits. The limit is 4194304
    // handles: 100 owners, 50 kinds and 10 variants need 50000 and pass.
    const int64_t count = owners * kinds * variants;
    if (count <= MAX_SOUNDS)
        return count;
    olk::CAssertReturnScope returning;
    OLK_REPORT("%s: %lld exclamation sounds are too many, none is made\n", table, static_cast<long long>(count));
    return -1;
}

void ReleaseHandles(std::vector<int32_t>& sounds)
{
    // Slots that got no sound hold 0 and are passed on too. Clearing the vector afterwards makes a
    // second call release nothing.
    for (int32_t sound : sounds)
        itemsvc::ReleaseSound(sound);
    sounds.clear();
}

}   // namespace

namespace {
// The game's item services, installed by Create while no others are and removed by Destroy after
// the tables have given back their resources through them.
CGameItemServices s_gameServices;
}

void CGameConfigDB::Create()
{
    // An existing database is torn down first, which also takes out s_gameServices if it was
    // installed; the test below then finds none and installs it again. Services set by other code
    // stay in place.
    Destroy();
    if (!GetItemServices())
        SetItemServices(&s_gameServices);
    g_GameConfigDB = new CGameConfigDB;
}

void CGameConfigDB::Destroy()
{
    // The pointer is cleared after the delete, so it is still set while the destructor runs.
    // Deleting null does nothing, so Create can call this when there is no database yet.
    delete g_GameConfigDB;
    g_GameConfigDB = nullptr;
    if (GetItemServices() == &s_gameServices)
        SetItemServices(nullptr);
}

CGameConfigDB::~CGameConfigDB()
{
    // The arrays hold plain handle numbers that free nothing by themselves, so the sounds must be
    // given back here. When Destroy runs this, the game's item services are still installed.
    ReleaseExclamationSounds();
    ReleaseEnemyExclamationSounds();
}

void CGameConfigDB::CreateRandomState()
{
    // Seeded from the window manager's replayable generator, so that replayed input repeats the
    // tables' random choices.
    ISoundHost* host = GetSoundHost();
    // An earlier state is replaced, so the sequence starts over. Without a sound host the seed is
    // the fixed value 0.
    delete g_ConfigRandomState;
    g_ConfigRandomState = new CRandomGenerator(host ? int32_t(host->NewRandomSeed()) : 0);
}

void CGameConfigDB::DestroyRandomState()
{
    // With the pointer cleared, ConfigRandom answers 0 from here on, and a second call deletes
    // nothing.
    delete g_ConfigRandomState;
    g_ConfigRandomState = nullptr;
}

void CGameConfigDB::LoadAll()
{
    olk::CVirtualFileSystem* fs = olk::g_vfs;
    const int pass = CONFIG_CONTENT;
    // Starts the list afresh, so that a second load does not put each path into the fingerprint
    // twice.
    m_tableFiles.clear();
    // Every table file is read from its path, which is then listed in the order of reading.
    auto load = [&](auto& table, const char* path) {
        // The result is not looked at: after a failed table the next ones still load. The path is
        // listed either way, so the fingerprint also covers a file that was missing or malformed.
        table.LoadFile(fs, path, pass);
        m_tableFiles.emplace_back(path);
    };
    load(raceTable, "Share/Configs/Units/Race.txt");
    load(subRaceTable, "Share/Configs/Units/SubRace.txt");
    load(headTable, "Share/Configs/Units/Head.txt");
    load(armTable, "Share/Configs/Units/Arm.txt");
    load(legTable, "Share/Configs/Units/Leg.txt");
    load(actorTable, "Share/Configs/Units/Actor.txt");
    load(resourceTable, "Strategic/Configs/StratGame/Resource.txt");
    load(skillTable, "Strategic/Configs/StratGame/Skill.txt");
    load(inventoryTable, "Strategic/Configs/StratGame/Equipment/Inventory.txt");
    load(missionEnvirTable, "Strategic/Configs/StratGame/MissionEnvir.txt");
    load(missionTemplateTable, "Strategic/Configs/StratGame/MissionTemplate.txt");
    load(shapeTable, "Strategic/Configs/StratGame/Equipment/Shape.txt");
    load(hardPointTable, "Strategic/Configs/StratGame/Equipment/HardPoint.txt");
    load(modeTable, "Strategic/Configs/StratGame/Equipment/Mode.txt");
    modeTable.BuildFireModeKeys();
    load(armourSrTable, "Share/Configs/Units/Armour_sr.txt");
    load(eventTable, "Strategic/Configs/StratGame/Event/Event.txt");
    load(eventWavTable, "Strategic/Configs/StratGame/Event/EventWav.txt");
    load(eventVideoTable, "Strategic/Configs/StratGame/Event/EventVideo.txt");
    load(phaseTable, "Strategic/Configs/StratGame/Phase.txt");
    load(dmgTypeTable, "Strategic/Configs/StratGame/Equipment/DmgType.txt");
    load(caliberTable, "Strategic/Configs/StratGame/Equipment/Caliber.txt");
    load(equipmentTable, "Strategic/Configs/StratGame/Equipment/Equipment.txt");
    load(resEventTable, "Strategic/Configs/StratGame/Event/Res_Event.txt");
    load(expLevelTable, "Strategic/Configs/StratGame/Character/ExpLevel.txt");
    load(experienceTable, "Strategic/Configs/StratGame/Character/Experience.txt");
    load(unitStateTable, "Share/Configs/Units/UnitState.txt");
    load(abilityTable, "Share/Configs/Units/Trainings/Ability.txt");
    load(trainAbilTable, "Share/Configs/Units/Trainings/Train_Abil.txt");
    load(trainingTable, "Share/Configs/Units/Trainings/Training.txt");
    load(trainLevelTable, "Share/Configs/Units/Trainings/Train_Level.txt");
    load(unitTable, "Share/Configs/Units/Unit.txt");
    load(squadTable, "Share/Configs/Units/Squad.txt");
    load(squadUnitTable, "Share/Configs/Units/Squad_Unit.txt");
    load(unitPhaseTable, "Share/Configs/Units/Unit_Phase.txt");
    load(missionOriginTable, "Share/Configs/Missions/MissionOrigin.txt");
    load(objectiveTable, "Share/Configs/Missions/Objective.txt");
    load(origObjectTable, "Share/Configs/Missions/Orig_Object.txt");
    load(otrsTable, "Share/Configs/Units/Otrs.txt");
    load(situationTable, "Tactical/Configs/Exclamations/Situation.txt");
    load(voiceTypeTable, "Tactical/Configs/Exclamations/VoiceType.txt");
    load(soldierVoiceTable, "Tactical/Configs/Exclamations/SoldierVoice.txt");
    load(situationVoiceTable, "Tactical/Configs/Exclamations/Situation_Voice.txt");
    load(enemySituationTable, "Tactical/Configs/Exclamations/EnemySituation.txt");
    load(enSitSRaceTable, "Tactical/Configs/Exclamations/EnSit_SRace.txt");
    load(researchItemTable, "Strategic/Configs/StratGame/Research/Research_Item.txt");
    load(tutorialList, "Share/Configs/Tutorial/Tutorial.txt");
    load(soundMaterialTable, "Tactical/Configs/Sound/soundmaterial.txt");
    load(troopNameTable, "Share/Configs/Units/TroopName.txt");
    load(diplomacyTable, "Strategic/Configs/StratGame/Diplomacy.txt");
    load(constantTable, "Share/Configs/Constant.txt");
    load(detTypeTable, "Share/Configs/Units/DetType.txt");
    load(detConstTable, "Share/Configs/Units/Det_Const.txt");
    // The digest depends on the order of the list, so moving, adding or removing a load call above
    // changes it even for the same data. It is taken from the files' bytes, not from the rows in
    // memory.
    m_tablesFingerprint = FingerprintFiles(fs, m_tableFiles);
    RunLinkSteps();
}

olk::CAString CGameConfigDB::FingerprintFiles(olk::CVirtualFileSystem* fs, const std::vector<std::string>& files)
{
    // Each file adds its path with its terminating zero, its length as 8 bytes little-endian (all
    // ones for a file that does not open) and its bytes: bytes moved from one file to the next, or
    // files read in another order, give another digest.
    olk::Cmd5sum md5;
    md5.Init();
    std::vector<unsigned char> buffer(65536);
    for (const std::string& path : files) {
        md5.Update(path.c_str(), path.size() + 1);
        // The bytes are gathered first because the length enters the digest ahead of them and is
        // known only when the file has been read to its end.
        std::vector<unsigned char> bytes;
        // Without a file system each file counts as one that does not open; its path still enters
        // the digest.
        const int handle = fs ? fs->Open(path.c_str(), olk::VFS_READ) : -1;
        bool opened = handle >= 0;
        if (opened) {
            for (int count; (count = fs->Read(handle, buffer.data(), int(buffer.size()))) != 0;) {
                if (count < 0) {
                    // A read error discards the part already read: the file is then hashed like
                    // one that did not open.
                    opened = false;
                    break;
                }
                bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
            }
            fs->Close(handle);
        }
        // An empty file has the length 0 and an unreadable one all ones, so the two are told
        // apart.
        const uint64_t length = opened ? uint64_t(bytes.size()) : ~uint64_t(0);
        unsigned char lengthBytes[8];
        // Lowest byte first, whatever the byte order of the machine: the length 300 gives 44, 1
        // and then six zeros.
        for (int i = 0; i < 8; ++i)
            lengthBytes[i] = static_cast<unsigned char>(length >> (8 * i));
        md5.Update(lengthBytes, sizeof lengthBytes);
        if (opened)
            md5.Update(bytes.data(), bytes.size());
    }
    unsigned char digest[16];
    md5.Final(digest);
    olk::CAString text;
    static const char HEX[] = "0123456789abcdef";
    char hex[33];
    for (int i = 0; i < 16; ++i) {
        // The high half comes first: the byte 58, hexadecimal 3a, becomes the characters 3 and a.
        // The 16 bytes fill 32 places and the 33rd takes the terminator.
        hex[2 * i] = HEX[digest[i] >> 4];
        hex[2 * i + 1] = HEX[digest[i] & 15];
    }
    hex[32] = 0;
    text = hex;
    return text;
}

// The order matters in places. LinkSubRaces must precede LinkUnits, which copies the race code it
// sets. LinkSoldierVoices and LinkSituationVoices must precede BuildExclamationSounds, and
// LinkEnSitSRaces must precede BuildEnemyExclamationSounds, because the builders go by the indexes
// these links store.
void CGameConfigDB::RunLinkSteps()
{
    LinkArms();
    LinkLegs();
    LinkSubRaces();
    LinkHeads();
    LinkActors();
    LinkMissionEnvirs();
    LinkEventWavs();
    LinkEventVideos();
    LinkSubRaceArmours();
    LinkUnits();
    LinkUnitPhasePhases();
    LinkUnitPhaseUnits();
    LinkSquadUnits();
    LinkArmourSrs();
    LinkOrigObjects();
    LinkOtrs();
    LinkSoldierVoices();
    LinkSituationVoices();
    LinkEnSitSRaces();
    LinkEquipmentSoundMaterials();
    LinkTroopNames();
    NumberEquipment();
    BuildExclamationSounds();
    BuildEnemyExclamationSounds();
}

void CGameConfigDB::LinkArms()
{
    // The sub-race lookup yields a record, not a pointer, so there is no null case to test, unlike
    // the race lookup in LinkSubRaces. No link step sets the sub-race's own subraceClass, so this
    // can run before LinkSubRaces.
    for (CArmRecord& arm : armTable.Records())
        arm.subraceClass = subRaceTable.GetAt(subRaceTable.FindByName(arm.subraceName.c_str())).subraceClass;
}

void CGameConfigDB::LinkLegs()
{
    for (CLegRecord& leg : legTable.Records())
        leg.subraceClass = subRaceTable.GetAt(subRaceTable.FindByName(leg.subraceName.c_str())).subraceClass;
}

void CGameConfigDB::LinkSubRaces()
{
    for (CSubRaceRecord& subrace : subRaceTable.Records()) {
        // A race name without a match leads to a null row, and the code becomes 0. LinkUnits later
        // copies the code stored here.
        const CRaceRecord* race = raceTable.GetAt(raceTable.FindByName(subrace.raceName.c_str()));
        subrace.raceCode = race ? race->raceCode : 0;
    }
}

void CGameConfigDB::LinkHeads()
{
    for (CHeadRecord& head : headTable.Records())
        head.subraceClass = subRaceTable.GetAt(subRaceTable.FindByName(head.subraceName.c_str())).subraceClass;
}

void CGameConfigDB::LinkActors()
{
    for (CActorRecord& actor : actorTable.Records()) {
        // Links are stored as row positions, so they hold only while the rows of the target table
        // stay in place. A name that is not found leaves -1, which must be tested before indexing.
        // Body and right hand both refer to the equipment table.
        actor.headIndex = headTable.FindByName(actor.headName.c_str());
        actor.bodyIndex = equipmentTable.FindByName(actor.bodyName.c_str());
        actor.subraceIndex = subRaceTable.FindByName(actor.subraceName.c_str());
        actor.armIndex = armTable.FindByName(actor.arms.c_str());
        actor.legIndex = legTable.FindByName(actor.legs.c_str());
        actor.rightHandIndex = equipmentTable.FindByName(actor.rightHandName.c_str());
    }
}

void CGameConfigDB::LinkMissionEnvirs()
{
    for (CMissionEnvirRecord& envir : missionEnvirTable.Records()) {
        // Kind and race code are copied as values, with 0 for an unmatched name. The two lookups
        // are independent: one can fail while the other succeeds.
        const CResourceRecord* resource =
            resourceTable.GetAt(resourceTable.FindByName(envir.resourceName.c_str()));
        envir.resourceKind = resource ? resource->resourceKind : 0;
        const CRaceRecord* race = raceTable.GetAt(raceTable.FindByName(envir.raceName.c_str()));
        envir.raceCode = race ? race->raceCode : 0;
    }
}

void CGameConfigDB::LinkEventWavs()
{
    for (CEventWavRecord& wav : eventWavTable.Records()) {
        wav.eventIndex = eventTable.FindByName(wav.eventName.c_str());
        // Speakers are looked up among the actors, so this index belongs to actorTable while
        // eventIndex belongs to eventTable.
        wav.speakerIndex = actorTable.FindByName(wav.speakerName.c_str());
    }
}

void CGameConfigDB::LinkEventVideos()
{
    for (CEventVideoRecord& video : eventVideoTable.Records())
        video.eventIndex = eventTable.FindByName(video.eventName.c_str());
}

void CGameConfigDB::LinkSubRaceArmours()
{
    // FindByName answers the row's position, not its stored tableIndex, so this step does not wait
    // for NumberEquipment.
    for (CSubRaceRecord& subrace : subRaceTable.Records())
        subrace.baseArmourIndex = equipmentTable.FindByName(subrace.baseArmourName.c_str());
}

void CGameConfigDB::LinkUnits()
{
    for (CUnitRecord& unit : unitTable.Records()) {
        const CSubRaceRecord& subrace =
            subRaceTable.GetAt(subRaceTable.FindByName(unit.subraceName.c_str()));
        // The race comes through the sub-race, not from a name in the unit row. Before
        // LinkSubRaces has run, the unit would copy a code that is not linked yet.
        unit.subraceClass = subrace.subraceClass;
        unit.raceCode = subrace.raceCode;
    }
}

void CGameConfigDB::LinkUnitPhasePhases()
{
    for (CUnitPhaseRecord& unitPhase : unitPhaseTable.Records()) {
        const CPhaseRecord* phase = phaseTable.GetAt(phaseTable.FindByName(unitPhase.phaseName.c_str()));
        // An unknown phase gives the code 0, whereas an unknown unit gives the index -1, since 0
        // is a valid row position.
        unitPhase.phaseCode = phase ? phase->phaseCode : 0;
    }
}

void CGameConfigDB::LinkUnitPhaseUnits()
{
    for (CUnitPhaseRecord& unitPhase : unitPhaseTable.Records())
        unitPhase.unitIndex = unitTable.FindByName(unitPhase.unitName.c_str());
}

void CGameConfigDB::LinkSquadUnits()
{
    for (CSquadUnitRecord& member : squadUnitTable.Records()) {
        // The two names are resolved separately, so a row can hold one valid index and one -1.
        member.squadIndex = squadTable.FindByName(member.squadName.c_str());
        member.unitIndex = unitTable.FindByName(member.unitName.c_str());
    }
}

void CGameConfigDB::LinkArmourSrs()
{
    for (CArmourSrRecord& look : armourSrTable.Records()) {
        look.armourIndex = equipmentTable.FindByName(look.armourName.c_str());
        look.subraceIndex = subRaceTable.FindByName(look.subraceName.c_str());
    }
}

void CGameConfigDB::LinkOrigObjects()
{
    for (COrigObjectRecord& link : origObjectTable.Records()) {
        const CObjectiveRecord* objective =
            objectiveTable.GetAt(objectiveTable.FindByName(link.objectiveName.c_str()));
        link.objectiveCode = objective ? objective->objectiveCode : 0;
        const CMissionOriginRecord* origin =
            missionOriginTable.GetAt(missionOriginTable.FindByName(link.originName.c_str()));
        link.originCode = origin ? origin->originCode : 0;
    }
}

void CGameConfigDB::LinkOtrs()
{
    auto linkSquad = [this](const olk::CAString& name, int& index, bool& hasSquad) {
        // The row marked as no squad keeps its index but clears the flag: if it is row 0, the
        // result is index 0 and false. An unknown name gives -1 and also false, so the flag, not
        // the index, tells whether there is a real squad. The mark is set by
        // CSquadRecord::OnLoaded.
        index = squadTable.FindByName(name.c_str());
        const CSquadRecord* squad = squadTable.GetAt(index);
        hasSquad = squad && !squad->isNoSquad;
    };
    for (COtrsRecord& otrs : otrsTable.Records()) {
        const CMissionOriginRecord* origin =
            missionOriginTable.GetAt(missionOriginTable.FindByName(otrs.originName.c_str()));
        otrs.originCode = origin ? origin->originCode : 0;
        otrs.envirType = GetEnvirType(otrs.envirTypeName);
        const CRaceRecord* race = raceTable.GetAt(raceTable.FindByName(otrs.raceName.c_str()));
        otrs.raceCode = race ? race->raceCode : 0;
        linkSquad(otrs.friendSquadName, otrs.friendSquadIndex, otrs.hasFriendSquad);
        linkSquad(otrs.foe1SquadName, otrs.foe1SquadIndex, otrs.hasFoe1Squad);
        linkSquad(otrs.foe2SquadName, otrs.foe2SquadIndex, otrs.hasFoe2Squad);
    }
}

void CGameConfigDB::LinkSoldierVoices()
{
    for (CSoldierVoiceRecord& voice : soldierVoiceTable.Records()) {
        voice.subraceIndex = subRaceTable.FindByName(voice.subraceName.c_str());
        // BuildExclamationSounds matches voices to situation rows by comparing this index with
        // theirs, so both must be positions in the same voice type table.
        voice.voiceTypeIndex = voiceTypeTable.FindByName(voice.voicetypeName.c_str());
    }
}

void CGameConfigDB::LinkSituationVoices()
{
    for (CSituationVoiceRecord& record : situationVoiceTable.Records()) {
        record.situationIndex = situationTable.FindByName(record.situationName.c_str());
        // The test keeps -1 from being used as a vector position. For an unmatched name
        // situationCode keeps the value it had; it is not reset to 0.
        if (situationTable.IsValidIndex(record.situationIndex))
            record.situationCode = situationTable.Records()[size_t(record.situationIndex)].situationCode;
        record.voiceTypeIndex = voiceTypeTable.FindByName(record.voicetypeName.c_str());
    }
}

void CGameConfigDB::LinkEnSitSRaces()
{
    for (CEnSitSRaceRecord& record : enSitSRaceTable.Records()) {
        record.enemySituationIndex = enemySituationTable.FindByName(record.ensitName.c_str());
        // A failed lookup leaves the code as it was, but the stored index becomes -1 and
        // BuildEnemyExclamationSounds then skips the row.
        if (const CEnemySituationRecord* situation = enemySituationTable.GetAt(record.enemySituationIndex))
            record.enemySituationCode = situation->enemySituationCode;
        record.subraceIndex = subRaceTable.FindByName(record.subraceName.c_str());
    }
}

void CGameConfigDB::LinkEquipmentSoundMaterials()
{
    // The Equipment table's completion also numbers the rows, which NumberEquipment repeats.
    CompleteEquipmentTable(equipmentTable.Records(), soundMaterialTable.Records());
}

void CGameConfigDB::LinkTroopNames()
{
    for (CTroopNameRecord& troopName : troopNameTable.Records())
        troopName.subraceClass =
            subRaceTable.GetAt(subRaceTable.FindByName(troopName.subraceName.c_str())).subraceClass;
}

void CGameConfigDB::NumberEquipment()
{
    std::vector<Equipment>& equipment = equipmentTable.Records();
    // The number is the row's position, so it must be set again after rows are added, removed or
    // moved.
    for (size_t k = 0; k < equipment.size(); ++k)
        equipment[k].tableIndex = int(k);
}

void CGameConfigDB::BuildExclamationSounds()
{
    const std::vector<CSituationVoiceRecord>& records = situationVoiceTable.Records();
    const std::vector<CSituationRecord>& situations = situationTable.Records();
    const std::vector<CSoldierVoiceRecord>& voices = soldierVoiceTable.Records();
    // The old handles go first, before assign would overwrite them. If the new size is refused
    // below, the counts stay 0 and GetExclamationSound answers 0 for each request.
    ReleaseExclamationSounds();
    // The largest count fixes the slots for each pair of voice and situation. If it is 5, a row
    // with 3 variants fills three slots and leaves the other two at 0.
    const int variants = LargestVariantCount(records, "Situation_Voice");
    const int64_t count = ExclamationTableSize(int64_t(voices.size()), int64_t(situations.size()), variants, "Situation_Voice");
    if (count < 0)
        return;
    exclamationVariants = variants;
    exclamationCount = count;
    exclamationSounds.assign(size_t(count), 0);
    const int64_t situationCount = int64_t(situations.size());
    for (const CSituationVoiceRecord& record : records) {
        const int s = record.situationIndex;
        // Skips rows whose situation was not found and rows whose count LargestVariantCount
        // ignored. Such a count may exceed the slots of its pair and would run on into the next
        // situation.
        if (s < 0 || s >= situationCount || record.count < 0 || record.count > MAX_EXCLAMATION_VARIANTS)
            continue;
        const char* situationSign = situations[size_t(s)].sign.c_str();
        for (size_t v = 0; v < voices.size(); ++v) {
            // One row serves each voice of its type: 3 variants and 2 such voices make 6 sounds.
            if (voices[v].voiceTypeIndex != record.voiceTypeIndex)
                continue;
            for (int j = 0; j < record.count; ++j) {
                // Voice is the outermost dimension, then situation, then variant. With 10
                // situations and 4 variants, voice 2, situation 3 and variant 1 land at (10 * 2 +
                // 3) * 4 + 1 = 93.
                const int64_t position = (situationCount * int64_t(v) + s) * variants + j;
                if (position >= count)
                    continue;
                // For example, the voice sign A, the situation sign hit and variant 0 give
                // Share/Sound/Wavs/Exclamation/A_hit_0.wav.
                const std::string path = FormatPath("%s/%s_%s_%d.wav", "Share/Sound/Wavs/Exclamation",
                                                    voices[v].sign.c_str(), situationSign, j);
                exclamationSounds[size_t(position)] = itemsvc::CreateSound(path.c_str());
            }
        }
    }
}

void CGameConfigDB::BuildEnemyExclamationSounds()
{
    // Works like BuildExclamationSounds, except that a row names its sub-race directly. No search
    // over the owners is needed, and one row fills the slots of a single pair.
    const std::vector<CEnSitSRaceRecord>& records = enSitSRaceTable.Records();
    const std::vector<CEnemySituationRecord>& situations = enemySituationTable.Records();
    const std::vector<CSubRaceRecord>& subraces = subRaceTable.Records();
    ReleaseEnemyExclamationSounds();
    const int variants = LargestVariantCount(records, "EnSit_SRace");
    const int64_t count = ExclamationTableSize(int64_t(subraces.size()), int64_t(situations.size()), variants, "EnSit_SRace");
    if (count < 0)
        return;
    enemyExclamationVariants = variants;
    enemyExclamationCount = count;
    enemyExclamationSounds.assign(size_t(count), 0);
    const int64_t situationCount = int64_t(situations.size());
    for (const CEnSitSRaceRecord& record : records) {
        const int e = record.enemySituationIndex;
        const int r = record.subraceIndex;
        // A failed link leaves -1 in either index, so both are checked before they select rows
        // below.
        if (e < 0 || e >= situationCount || r < 0 || size_t(r) >= subraces.size() || record.count < 0 ||
            record.count > MAX_EXCLAMATION_VARIANTS)
            continue;
        const CSubRaceRecord& subrace = subraces[size_t(r)];
        const CEnemySituationRecord& situation = situations[size_t(e)];
        // The sub-race's flag picks which of the situation's two signs goes into the file name.
        const char* sign = subrace.signmutant != 0 ? situation.signmutant.c_str() : situation.sign.c_str();
        for (int j = 0; j < record.count; ++j) {
            // With 6 situations and 3 variants, sub-race 2, situation 4 and variant 1 land at (6 *
            // 2 + 4) * 3 + 1 = 49.
            const int64_t position = (situationCount * r + e) * variants + j;
            if (position >= count)
                continue;
            // The id is padded to two digits: id 7, sign hit and variant 0 give a name ending in
            // E07_hit_0.wav.
            const std::string path =
                FormatPath("%s/E%02d_%s_%d.wav", "Share/Sound/Wavs/ExclamEnemy", subrace.exclamId, sign, j);
            enemyExclamationSounds[size_t(position)] = itemsvc::CreateSound(path.c_str());
        }
    }
}

void CGameConfigDB::ReleaseExclamationSounds()
{
    // The counts drop to 0 together with the handles, so the getter turns each request away until
    // the next build.
    ReleaseHandles(exclamationSounds);
    exclamationCount = 0;
    exclamationVariants = 0;
}

void CGameConfigDB::ReleaseEnemyExclamationSounds()
{
    ReleaseHandles(enemyExclamationSounds);
    enemyExclamationCount = 0;
    enemyExclamationVariants = 0;
}

// Answers 0 both for a coordinate out of range and for a slot without a sound. With 4 variants,
// variant 4 of situation 0 would, unchecked, be read as variant 0 of situation 1.
int CGameConfigDB::GetExclamationSound(int voice, int situation, int variant) const
{
    // Each coordinate is checked on its own: a variant or situation out of its range would
    // otherwise name another voice's sound.
    if (voice < 0 || voice >= soldierVoiceTable.Count() || situation < 0 || situation >= situationTable.Count() ||
        variant < 0 || variant >= exclamationVariants)
        return 0;
    // Must stay the same formula as in BuildExclamationSounds. It uses the present number of
    // situations, so a change in the rows after the build calls for a new build.
    const int64_t position =
        (int64_t(situationTable.Count()) * voice + situation) * exclamationVariants + variant;
    // Catches a position past the built array, as when the tables have grown since the build.
    if (position < 0 || position >= exclamationCount || size_t(position) >= exclamationSounds.size())
        return 0;
    return exclamationSounds[size_t(position)];
}

// Follows GetExclamationSound, with the sub-race's row position in place of the voice; 0 again
// means no sound.
int CGameConfigDB::GetEnemyExclamationSound(int subrace, int enemySituation, int variant) const
{
    if (subrace < 0 || subrace >= subRaceTable.Count() || enemySituation < 0 ||
        enemySituation >= enemySituationTable.Count() || variant < 0 || variant >= enemyExclamationVariants)
        return 0;
    // Has to match the layout that BuildEnemyExclamationSounds wrote: sub-race, then situation,
    // then variant.
    const int64_t position =
        (int64_t(enemySituationTable.Count()) * subrace + enemySituation) * enemyExclamationVariants + variant;
    if (position < 0 || position >= enemyExclamationCount || size_t(position) >= enemyExclamationSounds.size())
        return 0;
    return enemyExclamationSounds[size_t(position)];
}
