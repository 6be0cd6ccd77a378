/*
 * Reads and writes rows of the experience, skill and training tables, and on a load derives what
 * the record does not hold: kinds, texts and a particle group. Each LoadSave binds keywords to
 * members through a RecordForm, and the flags give the direction, so one chain serves both ways.
 * Rows with derived members call OnLoaded once the fields are in and before the record is closed.
 * The two gates differ: LoadSave needs the CONFIG_CONTENT bit, OnLoaded a mask with nothing else
 * in it.
 */
#include "game/configdb/tables/ExperienceRecords.h"

#include "game/configdb/tables/NameTables.h"
#include "game/configdb/core/RecordForm.h"
#include "game/items/ItemServices.h"
#include "olk/CAString.h"

int CExpLevelRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    // A pass without the content bit reports success before a form is made, so neither the stream
    // nor the row is touched.
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("level", level).Int("experience", experience);
    return form.Close();
}

int CExperienceRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Int("experience", experience);
    return form.Close();
}

int CSkillRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("skill", skill)
        .Flt("strength", strength)
        .Flt("agility", agility)
        .Flt("dexterity", dexterity)
        .Flt("willpower", willpower)
        .Flt("intelligence", intelligence)
        .Flt("perception", perception);
    // A field error ends the row here, so that no category is derived from a half-read record.
    if (form.Failed())
        return form.Result();
    // Only a load derives; a save writes the keywords above and leaves the derived member as it
    // is.
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CSkillRecord::OnLoaded(int passMask)
{
    // The mask is compared as a whole: with another bit set beside CONFIG_CONTENT the fields are
    // read, yet the category stays as it was.
    if (passMask != CONFIG_CONTENT)
        return;
    ParseSkillCategory(skill, skillCategory);
}

int CUnitStateRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Int("effect", effect).Str("iconname", iconname).Str("aura", aura);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CUnitStateRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    unitStateKind = GetUnitStateKind(name);
    // Dropped before the test below, so that a row loaded again with an aura that needs no
    // particle does not keep the group of its earlier aura.
    auraParticle.reset();
    if (!IsParticleInUse(aura) || aura.StringEqualsNoCase(olk::CAString("tactical/particles/aura/na-shield.pgrp")))
        return;
    auraParticle = LoadSharedParticle(aura.c_str());
}

int CAbilityRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Str("radialm_name", radialmName);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CAbilityRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // The kind follows the name, the texts follow the id: id 7 looks up number 7 under NAME,
    // TOOLTIP and DESCRIPTION. Renaming a row can change its kind, renumbering it changes its
    // texts.
    abilityKind = GetAbilityKind(name);
    itemsvc::TranslateNumbered(nameText, id, "NAME", "Ability");
    itemsvc::TranslateNumbered(tooltipText, id, "TOOLTIP", "Ability");
    itemsvc::TranslateNumbered(descriptionText, id, "DESCRIPTION", "Ability");
}

int CTrainAbilRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Str("_train_name", trainName).Int("level", level).Str("_abil_name", abilName);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CTrainAbilRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // The two names are resolved independently, and the level stays as read.
    trainingKind = GetTrainingKind(trainName);
    abilityKind = GetAbilityKind(abilName);
}

int CTrainingRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CTrainingRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    trainingKind = GetTrainingKind(name);
    itemsvc::TranslateNumbered(nameText, id, "NAME", "Training");
}

int CTrainLevelRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // The six attributes are integers here but floats in a skill row, so each call has to fit its
    // member's type.
    form.Str("_train_name", trainName)
        .Int("level", level)
        .Flt("time", time)
        .Int("strength", strength)
        .Int("agility", agility)
        .Int("dexterity", dexterity)
        .Int("willpower", willpower)
        .Int("intelligence", intelligence)
        .Int("perception", perception)
        .Str("icon", icon)
        .Str("smallicon", smallicon);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CTrainLevelRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    trainingKind = GetTrainingKind(trainName);
}
