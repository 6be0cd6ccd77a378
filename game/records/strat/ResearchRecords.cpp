// Records "Constructable", "Research", "SubResearch", "Technology", "Preq", "SubPreq", "TechDesc",
// "SubTechDesc" and both "SubTechnology" layouts: a technology as an element of
// "ListOfTechnology", and the research tree under the strategic game's key "research".

#include "game/records/strat/RecordKeys.h"
#include "game/strat/economy/CResearch.h"

using namespace reckey;

// The base part of a technology: CTechnology::LoadSave calls it for the nested record
// "constructable". Its progress and hold flags belong to a running game, so a configuration pass
// returns 0 here without a frame.
int CConstructable::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "Constructable", fieldName));
    RECORD_KEY(Int(flags, stream, "constructionSpeed", constructionSpeed));
    RECORD_KEY(Int(flags, stream, "totalCost", totalCost));
    RECORD_KEY(Int(flags, stream, "progress", progress));
    RECORD_KEY(Bool(flags, stream, "onHold", onHold));
    RECORD_KEY(Bool(flags, stream, "inConstruction", inConstruction));
    return Close(flags, stream, "Constructable");
}

// Shares the type name "SubTechnology" with CTechnology but has a different layout: two nested
// lists in place of single fields. The name is part of the saved format for both, so a change has
// to be made with the other layout in mind.
int CResearch::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "SubTechnology", fieldName));
    RECORD_KEY(researchTemplates.LoadSave(flags, stream, "researchTemplateList", mask));
    RECORD_KEY(technologies.LoadSave(flags, stream, "technologyList", mask));
    // Needs both lists, so it follows them. It runs before the closing key is read and receives
    // the mask the lists were loaded with.
    if (flags & lsLoad)
        RestoreAfterLoad(mask);
    return Close(flags, stream, "SubTechnology");
}

// The same key twice: the configuration builds the list, a save game updates it by position.
int CResearchList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "Research", fieldName));
    if (mask & lsmTemplate)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfResearch", *this, mask, true));
    // The false keeps the elements already in the list. In a state pass an element carries just
    // "isAvailable", so emptying the list would lose the id, name, type and other configured
    // fields. Matching by position means that the third saved element updates the third configured
    // one, so the configuration must be loaded first and in the same order as when the game was
    // saved.
    if (mask & lsmState)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfResearch", *this, mask, false));
    return Close(flags, stream, "Research");
}

// Framed under any mask, with the content split in two: the configuration gives the description, a
// save the availability. A mask with both bits handles both parts, description first.
int CResearchTemplate::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "SubResearch", fieldName));
    if (mask & lsmTemplate) {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Str(flags, stream, "name", name));
        RECORD_KEY(Str(flags, stream, "type", type));
        RECORD_KEY(Int(flags, stream, "start", start));
        RECORD_KEY(Int(flags, stream, "visible", visible));
        RECORD_KEY(Str(flags, stream, "remark", remark));
    }
    if (mask & lsmState)
        RECORD_KEY(Bool(flags, stream, "isAvailable", isAvailable));
    // Runs after either kind of load and is not told which, so a template built from the
    // configuration and then updated from a save goes through it twice.
    if (flags & lsLoad)
        AfterLoad();
    return Close(flags, stream, "SubResearch");
}

int CTechnologyList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "Technology", fieldName));
    if (mask & lsmTemplate)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfTechnology", *this, mask, true));
    // Follows the scheme of CResearchList: the list stays and is updated in place. The state part
    // of a technology has no id to match by, so its place in the list is the one link between the
    // saved progress and the technology.
    if (mask & lsmState)
        RECORD_KEY(
            LoadSaveRecordArrayField(flags, stream, "ListOfTechnology", *this, mask, false));
    return Close(flags, stream, "Technology");
}

int CTechnology::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "SubTechnology", fieldName));
    if (mask & lsmTemplate) {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Str(flags, stream, "purpose", purpose));
        RECORD_KEY(Int(flags, stream, "building", building));
        RECORD_KEY(Flt(flags, stream, "time", time));
        RECORD_KEY(Int(flags, stream, "voiceover", voiceover));
        RECORD_KEY(Str(flags, stream, "_building_name", buildingName));
        RECORD_KEY(Str(flags, stream, "_research_name", researchName));
    }
    if (mask & lsmState) {
        // The qualified name calls the base class's version. Without it the call would come back
        // to this method and recurse. The base writes its own frame, and its mask test passes
        // because this block already needs the state bit.
        RECORD_KEY(CConstructable::LoadSave(flags, stream, "constructable", mask));
        RECORD_KEY(Flt(flags, stream, "timeDivider", timeDivider));
        // Goes into the same member as "_research_name" of the configuration, so loading a save
        // replaces the configured name. When the mask has both bits this key is read last and its
        // value stays.
        RECORD_KEY(Str(flags, stream, "researchTemplateStringId", researchName));
    }
    // Despite its name it follows a load of saved state too; the mask it receives tells the two
    // cases apart.
    if (flags & lsLoad)
        AfterConfigLoad(mask);
    return Close(flags, stream, "SubTechnology");
}

// "Preq.txt" and "TechDesc.txt" come from the configuration only: a save holds neither.
int CPrerequisiteList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Preq", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfPreq", *this, mask, true));
    return Close(flags, stream, "Preq");
}

// Does not test the mask itself: CPrerequisiteList, which holds these elements, has already
// returned when the template bit is missing. A caller from elsewhere would get the full record
// under any mask.
int CPrerequisite::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "SubPreq", fieldName));
    RECORD_KEY(Int(flags, stream, "technology", technology));
    RECORD_KEY(Int(flags, stream, "prerequisite", prerequisite));
    RECORD_KEY(Str(flags, stream, "type", type));
    RECORD_KEY(Str(flags, stream, "_technology_name", _technology_name));
    RECORD_KEY(Str(flags, stream, "_prerequisite_name", _prerequisite_name));
    // The kind is worked out from the text of "type" and has no key of its own, so it has to be
    // set again after each load. It must come after "type" has been read.
    if (flags & lsLoad)
        kind = KindOf(type.c_str());
    (void)mask;
    return Close(flags, stream, "SubPreq");
}

// Emptied and rebuilt on a load, as the prerequisites are; nothing in it is updated by a save
// game.
int CTechDescList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "TechDesc", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfTechDesc", *this, mask, true));
    return Close(flags, stream, "TechDesc");
}

int CTechDescription::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "SubTechDesc", fieldName));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(Str(flags, stream, "_technology_name", _technology_name));
    RECORD_KEY(Str(flags, stream, "_cond_tech_name", _cond_tech_name));
    RECORD_KEY(Str(flags, stream, "_head_name", _head_name));
    // The condition name doubles as a marker: a name equal to UNRESEARCHABLE sets the flag, and
    // any other name clears it. The comparison takes the whole text, so a name that merely
    // contains the marker does not count. The flag is not stored, since the name already carries
    // it.
    if (flags & lsLoad)
        unresearchable = _cond_tech_name == UNRESEARCHABLE;
    (void)mask;
    return Close(flags, stream, "SubTechDesc");
}
