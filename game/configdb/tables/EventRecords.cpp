/*
 * Reads and writes the rows of the event, event sound, event video, research event and phase
 * tables. Each LoadSave skips passes without content and runs one chain of keyword and member
 * pairs that serves both directions. Rows with derived data call OnLoaded after a successful load
 * and before the record is closed. Links to other rows are kept as names here; the index members
 * are neither read nor written.
 */
#include "game/configdb/tables/EventRecords.h"

#include "game/configdb/core/RecordForm.h"

#include <iterator>

int CEventRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Str("area", area)
        .Str("type", type)
        .Int("is_tutorial", isTutorial)
        .Int("is_research_item", isResearchItem)
        .Str("context", context)
        .Int("phase", phase);
    // Stops a failed record before OnLoaded, which would otherwise derive a kind from an
    // incomplete type text.
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CEventRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    static const char* const KINDS[] = {"FMV", "Tact_video", "Strat_video", "Mission", "Phase"};
    for (size_t k = 0; k < std::size(KINDS); ++k) {
        if (type == KINDS[k]) {
            // The table follows EventKind from EVENT_KIND_FMV on, so the two must change together:
            // "Mission" is at position 3 and gives 3 + 1 = 4, EVENT_KIND_MISSION.
            eventKind = int(k) + EVENT_KIND_FMV;
            return;
        }
    }
}

int CEventWavRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Str("_event_name", eventName)
        .Str("_speaker_name", speakerName)
        .Str("file", file);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CEventWavRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // The effect loads by its own fileName, so the text is copied over before Load. The record
    // itself saves file, not this copy.
    sound.fileName = file;
    sound.Load();
}

int CEventVideoRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Str("_event_name", eventName).Str("file", file);
    return form.Close();
}

int CResEventRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Str("_event_name", eventName).Str("_research_name", researchName);
    return form.Close();
}

int CPhaseRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Flt("expcoeff", expcoeff).Int("unitcostcoef", unitcostcoef);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CPhaseRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    static const char* const NAMES[] = {"intro",     "Laputa",    "Explore", "Cultist", "Wargot", "Spaceship",
                                        "Myrmecol",  "Starghost", "Reticulan", "Moon",  "Outro",  "Intermezzo"};
    // Reset before the search, so a row loaded again under an unknown name does not keep its
    // former code, whereas CEventRecord::OnLoaded keeps the old kind.
    phaseCode = PHASE_NONE;
    for (size_t k = 0; k < std::size(NAMES); ++k) {
        // The comparison is exact, so the lower case of "intro" matters: "Intro" would give
        // PHASE_NONE. "Moon" at position 9 gives 9 + 1 = 10, PHASE_MOON.
        if (name == NAMES[k]) {
            phaseCode = int(k) + PHASE_INTRO;
            return;
        }
    }
}
