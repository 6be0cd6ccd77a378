// Notifications of the strategic game: the queue of scroll-dialog messages shown one per game
// minute, the player's settings that switch each kind off, the announcements that build them, and
// the log events some of them add.

#include "game/strat/core/CStratGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/core/ConfigFile.h"

#include <string>

namespace {

// Turns game happenings into scroll-dialog messages and log entries. The announcing methods escape
// names, format a translated body and append a message to the queue; ShowDialogMessage later takes
// one out, checks the player's setting for its kind and runs the dialog. The button pressed
// becomes a request for another part of the game, and the checkbox switches the setting off.
// Removal from the queue relies on messages being added only at its end. Log entries receive the
// plain names, without hypertext escapes.
constexpr const char* DIALOG_PACKAGE = "ScrollDialogWnd";
constexpr const char* OPTION_ROOT = "strategic/event";

std::u16string Widen(const char* text)
{
    std::u16string wide;
    // The cast keeps bytes above 127 from being sign-extended: 0xE9 becomes U+00E9 and not U+FFE9.
    // Each byte becomes one character, so multi-byte text is not decoded; null gives an empty
    // string.
    for (const char* c = text ? text : ""; *c; ++c)
        wide += char16_t(static_cast<unsigned char>(*c));
    return wide;
}

// The settings structure of a kind of message; null without one (or without a configuration).
ConfigFile* EventOptions(const char* messageName)
{
    ConfigFile* config = IStratServices::Get().GetConfig();
    if (!config || !messageName)
        return nullptr;
    // The message name picks the structure, for example "strategic/event/training_completed".
    const std::string path = std::string(OPTION_ROOT) + "/" + messageName;
    return config->GetStruct(path.c_str(), false);
}

// Whether the text has exactly the conversions of a format with one "%s" ("%%" is a plain '%').
bool HasOneStringConversion(const std::u16string& text)
{
    // "%s: 50%%" counts one string and passes; "%d", "100%" and "%s %s" are refused.
    // FormatNotificationBody relies on this when it replaces conversions without checking them
    // again.
    int strings = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != u'%')
            continue;
        if (k + 1 < text.size() && text[k + 1] == u'%') {
            ++k;
            continue;
        }
        if (k + 1 < text.size() && text[k + 1] == u's') {
            ++strings;
            ++k;
            continue;
        }
        return false;   // any other conversion, or a '%' at the end
    }
    return strings == 1;
}

}   // namespace

std::u16string CStratGame::EscapeHypertext(const std::u16string& text)
{
    // The hypertext reads "\x" as the character x: a name can neither open a tag nor end in an
    // escape.
    std::u16string out;
    // A name such as A\B becomes A\\B. Escape each name once and before any tags are added: a
    // finished table run through here would show its tags as text.
    for (char16_t c : text) {
        if (c == u'<' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

// The argument is inserted as hypertext, so callers escape names first, while tables go in with
// their tags. Without an argument the translation is used unchanged, and a "%%" in it stays
// doubled.
olk::CLocString CStratGame::FormatNotificationBody(const char* bodyKey, const std::u16string* argument)
{
    olk::CLocString body(bodyKey);
    olk::CWString translated;
    const bool found = IStratServices::Get().Translate(DIALOG_PACKAGE, bodyKey ? bodyKey : "", translated);
    std::u16string text = translated.c_str();
    if (argument) {
        if (found && HasOneStringConversion(text)) {
            std::u16string out;
            // Done in a single pass over the translation, so a percent sign inside the argument is
            // never read as a conversion. "Done: %s, 100%%" with the argument Laser gives "Done:
            // Laser, 100%".
            for (size_t k = 0; k < text.size(); ++k) {
                if (text[k] == u'%' && k + 1 < text.size()) {
                    out += text[k + 1] == u's' ? *argument : std::u16string(1, u'%');
                    ++k;
                } else {
                    out += text[k];
                }
            }
            text = out;
        } else {
            // A translation that is not a format with one "%s" is never used as one: the key and
            // the argument stand side by side.
            text = Widen(bodyKey) + u" " + *argument;
        }
    }
    body.SetText(olk::CWString(text.c_str()));
    return body;
}

// Cells are inserted as they are, so the caller must have escaped them; this also lets a cell hold
// line breaks of its own. A break is added to each row but the last, so two rows get one between
// them.
std::u16string CStratGame::BuildTextTable(const std::vector<std::pair<std::u16string, std::u16string>>& rows)
{
    std::u16string out = u"<TABLE>";
    for (size_t k = 0; k < rows.size(); ++k) {
        out += u"<TR><TD>" + rows[k].first + u"</TD><TD>" + rows[k].second;
        if (k + 1 < rows.size())
            out += u"<BR>";
        out += u"</TD></TR>";
    }
    return out + u"</TABLE>";
}

// Anything not configured counts as switched on, so a message without settings still pauses the
// game and is still logged.
bool CStratGame::GetEventOption(const char* messageName, const char* key)
{
    ConfigFile* options = EventOptions(messageName);
    if (!options || !key || !options->HasBool(key))
        return true;
    return options->GetBool(key);
}

void CStratGame::SetEventOption(const char* messageName, const char* key, bool value)
{
    ConfigFile* options = EventOptions(messageName);
    // Only a key that already exists is changed; no new setting is created for an unknown message
    // or flag.
    if (options && key && options->HasBool(key))
        options->UpdateBool(key, value);
}

// The flagName is the option that the dialog's checkbox turns off. For a new mission param holds
// the mission's id, which ShowDialogMessage and ShowMissionMessageNow use to find it again.
void CStratGame::QueueDialogMessage(int flags, const char* captionKey, const olk::CLocString& body, int geoPoint,
                                    const char* messageName, const char* flagName, int type, int param)
{
    StratGameDialogMessage message;
    message.bitvector = flags;
    message.caption = captionKey ? captionKey : "";
    message.body = body;
    message.geoPoint = geoPoint;
    message.messageName = messageName ? messageName : "";
    message.flagName = flagName ? flagName : "";
    message.type = type;
    message.param = param;
    dialogMessagesQueue.push_back(std::move(message));
}

// Returns true when the message has left the queue, shown or not, and false when the index is
// invalid or another dialog is open.
bool CStratGame::ShowDialogMessage(int index)
{
    if (index < 0 || size_t(index) >= dialogMessagesQueue.size())
        return false;
    // A copy: the dialog runs the message loop, and the queue may change meanwhile.
    const StratGameDialogMessage message = dialogMessagesQueue[size_t(index)];
    if (message.type == StratGameDialogMessage::TYPE_NEW_MISSION) {
        // Looked up by id because the mission may be gone by now. This comes before the option
        // test, so a mission whose dialog is switched off still gets its lifetime and its log
        // entry.
        if (CMission* mission = missionManager.FindMission(message.param)) {
            // Shown late, the mission gets its whole lifetime from now on.
            mission->SetMissionOrigin(mission->missionOrigin);
            LogEvent("NEW_MISSION", u"");
        }
    }
    // Messages are only ever appended meanwhile: the index still names this one.
    auto remove = [this, index]() {
        if (size_t(index) < dialogMessagesQueue.size())
            dialogMessagesQueue.erase(dialogMessagesQueue.begin() + index);
    };
    // With the option off, the message is dropped without pausing the game or opening a dialog.
    if (!GetEventOption(message.messageName.c_str(), "pause")) {
        remove();
        return true;
    }
    PauseGameStep();
    // The message stays in the queue for a later call, since a second dialog must not open over
    // the first.
    if (IsModalDialogOpen())
        return false;
    // With "pause" as the flag name, a ticked checkbox makes the test above drop later messages of
    // this kind.
    if (RunNotificationDialog(message.bitvector, message.caption.c_str(), message.body, message.geoPoint))
        SetEventOption(message.messageName.c_str(), message.flagName.c_str(), false);
    remove();
    return true;
}

void CStratGame::ShowMissionMessageNow(int missionId)
{
    for (size_t k = 0; k < dialogMessagesQueue.size(); ++k)
        if (dialogMessagesQueue[k].type == StratGameDialogMessage::TYPE_NEW_MISSION &&
            dialogMessagesQueue[k].param == missionId) {
            // The search stops here, because showing a message erases from the queue that the loop
            // is walking through.
            ShowDialogMessage(int(k));
            return;
        }
}

bool CStratGame::RunNotificationDialog(int flags, const char* captionKey, const olk::CLocString& body, int geoPoint)
{
    IStratServices& services = IStratServices::Get();
    olk::CWString caption;
    services.Translate(DIALOG_PACKAGE, captionKey ? captionKey : "", caption);
    const int result = services.ShowMessageDialog(flags, 3, caption.c_str(), body.GetText().c_str());
    using Message = StratGameDialogMessage;
    // The result is a set of bits, so a button and the checkbox can arrive together. The first
    // matching button wins, and only the confirm button resumes the game that ShowDialogMessage
    // paused.
    if (result & Message::BUTTON_CONFIRM)
        ResumeGame();
    else if (result & Message::BUTTON_CENTER_AND_PAUSE)
        centerPointRequest = geoPoint;
    else if (result & Message::BUTTON_EQUIPMENT)
        RequestScreen(7);
    else if (result & Message::BUTTON_MANUFACTURE)
        RequestScreen(3);
    else if (result & Message::BUTTON_RESEARCH)
        RequestScreen(4);
    else if (result & Message::BUTTON_GLOSSARY)
        glossaryRequest = true;
    else if (result & Message::BUTTON_BASE_MANAGEMENT)
        RequestScreen(2);
    return (result & Message::CHECKBOX_DO_NOT_SHOW_AGAIN) != 0;
}

void CStratGame::LogEvent(const char* typeName, const std::u16string& text)
{
    if (logger)
        logger->AddLogEvent(typeName, 0, {LogValue::Text(text.c_str())});
}

void CStratGame::LogEvent2(const char* typeName, const std::u16string& first, const std::u16string& second)
{
    if (logger)
        logger->AddLogEvent(typeName, 0, {LogValue::Text(first.c_str()), LogValue::Text(second.c_str())});
}

void CStratGame::LogDiplomacyChange(const std::u16string& text, int changeKind)
{
    static const char* const TYPES[] = {"DIPLOMACY_RELATION_LITTLE_PLUS", "DIPLOMACY_RELATION_LITTLE_MINUS",
                                        "DIPLOMACY_RELATION_MUCH_PLUS", "DIPLOMACY_RELATION_MUCH_MINUS"};
    // The range is tested first because changeKind indexes the table: 2 gives
    // DIPLOMACY_RELATION_MUCH_PLUS, and 4 logs nothing.
    if (changeKind < 0 || changeKind > 3 || !GetEventOption("diplomacy_changed", "log"))
        return;
    LogEvent(TYPES[changeKind], text);
}

void CStratGame::LogFactionRelationChange(int faction, int trend)
{
    if (trend < 0 || trend > 3 || !g_GameConfigDB)
        return;
    for (const CRaceRecord& row : g_GameConfigDB->raceTable.Records()) {
        // The faction is compared with the row's id, not its position. Without a translated name
        // the internal one is logged, and an unknown faction logs nothing.
        if (row.id != faction)
            continue;
        const olk::CWString& display = row.nameText.GetText();
        LogDiplomacyChange(display.IsEmpty() ? Widen(row.name.c_str()) : std::u16string(display.c_str()), trend);
        return;
    }
}

// ---- the announcements --------------------------------------------------------------------------

void CStratGame::AnnounceCompletedTrainings(const std::vector<std::pair<std::u16string, std::u16string>>& rows)
{
    if (rows.empty())
        return;
    std::vector<std::pair<std::u16string, std::u16string>> cells;
    // Each name is used twice: escaped for the dialog's table and plain for the log.
    for (const auto& [nick, training] : rows) {
        cells.emplace_back(EscapeHypertext(nick), EscapeHypertext(training));
        LogEvent2("TRAINING_COMPLETED", nick, training);
    }
    const std::u16string table = BuildTextTable(cells);
    QueueDialogMessage(0x81600, "ID_CAPTION_TEXT_TRAINING_COMPLETED",
                       FormatNotificationBody("ID_BODY_TEXT_TRAINING_COMPLETED", &table), -1, "training_completed",
                       "pause", StratGameDialogMessage::TYPE_PLAIN, -1);
}

void CStratGame::AnnounceHealingCompleted(const std::u16string& nick)
{
    // Tested here as well as in AnnounceHealing, so that a direct call stays silent during this
    // phase too.
    if (myrmecolPhase)
        return;
    const std::u16string name = EscapeHypertext(nick);
    QueueDialogMessage(0x81600, "ID_CAPTION_TEXT_HEALING_COMPLETED",
                       FormatNotificationBody("ID_BODY_TEXT_HEALING_COMPLETED", &name), -1, "healing_completed",
                       "pause", StratGameDialogMessage::TYPE_PLAIN, -1);
}

void CStratGame::AnnounceReadyTechnologies()
{
    if (!research)
        return;
    for (CTechnology& technology : research->technologies) {
        // The announced flag is set together with queueing, so repeated calls report a technology
        // once, when its requirements are first found met.
        if (technology.announced || !technology.RequiredMet())
            continue;
        technology.announced = true;
        const std::u16string name = EscapeHypertext(technology.GetNameText().GetText().c_str());
        QueueDialogMessage(0x84600, "ID_CAPTION_TEXT_TECHNOLOGY_READY",
                           FormatNotificationBody("ID_BODY_TEXT_TECHNOLOGY_READY", &name), -1,
                           "development_available", "pause", StratGameDialogMessage::TYPE_PLAIN, -1);
    }
}

void CStratGame::PostTechnologyReady(int technologyIndex)
{
    // This queues the "research completed" message and its log entry, not the "technology ready"
    // one. An invalid index is ignored.
    if (research && research->technologies.IsValidIndex(technologyIndex))
        AnnounceResearchCompleted(research->technologies.GetAt(technologyIndex).GetNameText().GetText().c_str());
}

void CStratGame::AnnounceResearchCompleted(const std::u16string& technologyName)
{
    const std::u16string name = EscapeHypertext(technologyName);
    // The flags add up to 0x84600, the same value AnnounceReadyTechnologies uses.
    QueueDialogMessage(0x4600 | 0x80000, "ID_CAPTION_TEXT_RESEARCH_COMPLETED",
                       FormatNotificationBody("ID_BODY_TEXT_RESEARCH_COMPLETED", &name), -1, "development_completed",
                       "pause", StratGameDialogMessage::TYPE_PLAIN, -1);
    LogEvent("RESEARCH_COMPLETED", technologyName);
}

void CStratGame::AnnounceManufactureCompleted(const std::u16string& itemName)
{
    const std::u16string name = EscapeHypertext(itemName);
    QueueDialogMessage(0x2600 | 0x80000, "ID_CAPTION_TEXT_MANUFACTURE_COMPLETED",
                       FormatNotificationBody("ID_BODY_TEXT_MANUFACTURE_COMPLETED", &name), -1,
                       "manufacture_completed", "pause", StratGameDialogMessage::TYPE_PLAIN, -1);
    LogEvent("MANUFACTURE_COMPLETED", itemName);
}

void CStratGame::AnnounceAreaLost(int baseGeoPoint, bool throughMission)
{
    if (baseGeoPoint < 0)
        return;   // no base, or a base without a globe point
    QueueDialogMessage(0x20E00, "ID_CAPTION_TEXT_AREA_LOST",
                       FormatNotificationBody(throughMission ? "ID_BODY_TEXT_AREA_LOST_MISSION" : "ID_BODY_TEXT_AREA_LOST",
                                              nullptr),
                       baseGeoPoint, "base_lost", "pause", StratGameDialogMessage::TYPE_PLAIN, -1);
}

void CStratGame::AnnounceNewMission(const CMission& mission)
{
    const char* body = mission.announceKind == 1   ? "ID_BODY_TEXT_NEW_HELP_MISSION"
                       : mission.announceKind == 2 ? "ID_BODY_TEXT_NEW_PLAYER_MISSION"
                       : mission.announceKind == 3 ? "ID_BODY_TEXT_NEW_UNDER_ATTACK_MISSION"
                                                   : "ID_BODY_TEXT_NEW_MISSION";
    // The queue keeps the mission's id and not a pointer, since the mission may end before its
    // message is shown.
    QueueDialogMessage(0x20E00, "ID_CAPTION_TEXT_NEW_MISSION", FormatNotificationBody(body, nullptr),
                       mission.geoPointId, "mission_available", "pause", StratGameDialogMessage::TYPE_NEW_MISSION,
                       mission.id);
    // Kind 2 does not wait for its turn: the message just queued is found by its id and shown at
    // once, ahead of older ones. It stays in the queue if another dialog is open.
    if (mission.announceKind == 2)
        ShowMissionMessageNow(mission.id);
}

void CStratGame::AnnounceBuildingsFinished(const std::vector<FinishedBuildings>& bases)
{
    if (bases.empty())
        return;
    std::vector<std::pair<std::u16string, std::u16string>> rows;
    for (const FinishedBuildings& base : bases) {
        std::u16string names;
        for (size_t k = 0; k < base.buildings.size(); ++k) {
            if (k > 0)
                names += u"<BR>";
            // Names are escaped one by one before they are joined, so that the breaks between them
            // remain tags. Two buildings in a base give one table row with a single break in its
            // second cell.
            names += EscapeHypertext(base.buildings[k].name);
            LogEvent2("BUILDING_FINISHED", base.buildings[k].name, base.baseName);
            // Faction 0 is left out of the diplomacy log, though its building still appears in the
            // dialog and the event log.
            if (base.buildings[k].faction != 0)
                diplomacy.LogBuildingCompleted(base.buildings[k].faction);
        }
        rows.emplace_back(EscapeHypertext(base.baseName), names);
    }
    const std::u16string table = BuildTextTable(rows);
    QueueDialogMessage(0x90600, "ID_CAPTION_TEXT_BUILDING_FINISHED",
                       FormatNotificationBody("ID_BODY_TEXT_BUILDING_FINISHED", &table), -1, "building_finished",
                       "pause", StratGameDialogMessage::TYPE_PLAIN, -1);
}

// Besides announcing, this moves the trainings forward by the given hours, so calling it twice for
// the same time would train units twice. Trainings that finish in one call share a single message.
void CStratGame::AnnounceTrainings(int hours)
{
    std::vector<std::pair<std::u16string, std::u16string>> rows;
    for (int id = 0; id < barracks.GetUnitCount(); ++id) {
        CStratUnit* unit = barracks.GetUnit(id);
        CCharacter* character = unit ? unit->GetCharacter() : nullptr;
        if (!character || !character->trainings.IsTraining())
            continue;
        CUnitTraining* training = character->trainings.GetCurrentTraining();
        if (training && training->Advance(hours))
            rows.emplace_back(unit->nick.GetText().c_str(), training->GetName().GetText().c_str());
    }
    AnnounceCompletedTrainings(rows);
}

void CStratGame::AnnounceHealing(int hours)
{
    // Leaving before HealAll means that units do not heal here during this phase, not merely that
    // nothing is announced.
    if (myrmecolPhase)
        return;
    std::vector<int> healed;
    barracks.HealAll(hours, healed);
    // Unlike trainings, each healed unit gets a message of its own; an id without a unit is passed
    // over.
    for (int id : healed)
        if (const CStratUnit* unit = barracks.GetUnit(id))
            AnnounceHealingCompleted(unit->nick.GetText().c_str());
}
