#pragma once

// The single values of a soldier's character: an attribute (a level the player raises by
// distributing points, plus a bonus) and a skill (a value weighted from the attributes, plus a
// bonus, shown as a level word), with the free functions that turn skill values into levels,
// factors and texts. Every number is capped at UNIT_VALUE_CAP. Texts come from the
// "TeamManagementWnd" strings of the localisation. Main thread.

#include "olk/CAString.h"
#include "olk/CLocString.h"

class CMDSStream;

constexpr int UNIT_VALUE_CAP = 19999;

// base^(value - 2) with base 1.125 for kind 0, 1.25 for kind 1, 1.5 for kind 2, 1 for any other.
float SkillFactor(float value, int kind);
// value + 0.5 truncated toward zero; a negative result (or not a number) gives 0, 20000 or more 7.
int SkillLevelFromValue(float value);
// The level word of index min(index, 7), followed by " + " and index - 7 above 7; an empty text for
// an index outside 0..UNIT_VALUE_CAP.
olk::CLocString FormatSkillLevelText(int index);
// The translation of the skill kind's key ("ID_LONGRANGE" ... "ID_MEDICAL"); "ID_NONE" for 14 and
// for any kind outside 0..13.
olk::CLocString GetSkillTypeText(int kind);

class CUnitAttribute
{
public:
    CUnitAttribute();

    int GetTotal(bool withBonus) const;   // distLevel (+ bonus), at most the cap
    int GetCommittedTotal() const;        // level + bonus, at most the cap
    int CommitLevel();                    // level := distLevel; returns it
    void AddToLevel(int count);           // level within 0..cap
    void SetDistLevel(int n);
    bool RaiseDistLevel();                // false at 7 and above
    bool LowerDistLevel();                // false when distLevel is not above level
    void ResetDistLevel();
    void SetBonus(int n);
    void AddBonus(int n);
    void RefreshText();

    int GetDistLevel() const { return distLevel; }
    int GetLevel() const { return level; }
    int GetBonus() const { return bonus; }
    const olk::CLocString& GetText() const { return levelText; }

    // Record "CUnitAttribute": saved-game content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    olk::CLocString levelText;
    int distLevel = 0;
    int bonus = 0;
    int level = 0;
    olk::CAString levelString;
};

class CUnitSkill
{
public:
    CUnitSkill();
    virtual ~CUnitSkill() = default;
    CUnitSkill(const CUnitSkill&) = default;
    CUnitSkill& operator=(const CUnitSkill&) = default;

    void SetValue(float v);
    void AddToValue(int n);
    void SetBonus(int n);
    void AddBonus(int n);
    void RefreshLevel();   // level and text from bonus + value

    float GetValue() const { return value; }
    int GetLevel() const { return level; }
    int GetBonus() const { return bonus; }
    const olk::CLocString& GetText() const { return levelText; }

    // Record "CUnitSkill": saved-game content only; the level and text follow the value after a
    // load.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    float value = 0.0f;
    int level = 0;
    olk::CLocString levelText;
    olk::CAString levelString;
    int bonus = 0;
};
