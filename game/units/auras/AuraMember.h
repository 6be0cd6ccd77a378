#pragma once

// What every status effect of a unit shares: the link back to the unit's status-effect container
// (through which it reaches the unit and the status icons) and the tooltip text its icon shows.
// Members show their status type when an effect is added, mark the icons changed when an entry
// goes and others remain, and hide their type when the last entry goes. Main thread.

#include "olk/CLocString.h"

#include <string>

class CAuraManager;
class CCharacter;
class CMDSStream;
class CTactUnit;
class CUnitMng;

class CAuraMember
{
public:
    CAuraMember() = default;
    virtual ~CAuraMember() = default;
    CAuraMember(const CAuraMember&) = delete;
    CAuraMember& operator=(const CAuraMember&) = delete;

    void Link(CAuraManager* owner) { m_owner = owner; }
    CAuraManager* GetOwner() const { return m_owner; }
    const olk::CLocString& GetTooltip() const { return tooltip; }

    olk::CLocString tooltip;

protected:
    CTactUnit* Unit() const;
    CUnitMng* Units() const;
    CCharacter* Character() const;
    void ShowType(int type) const;
    void HideType(int type) const;
    void MarkChanged() const;
    // The tooltip becomes the key translated in the tactical window's section, with no values.
    void TranslateTooltip(const char* key);
    // The translated key as a format of one double (fallback "%.1f" style text of the caller).
    void FormatTooltipDouble(const char* key, const char16_t* fallback, double value);
    // Interrupts the unit's current plan (the unit manager's stop).
    void InterruptUnit(bool force) const;

    CAuraManager* m_owner = nullptr;
};

// A number written with one decimal ("6.7").
std::u16string OneDecimal(double value);

// The single-state members answer whether they are active through their own flag.
class CAuraFlag : public CAuraMember
{
public:
    bool IsActive() const { return m_flag; }

protected:
    explicit CAuraFlag(bool& flag) : m_flag(flag) {}

private:
    bool& m_flag;
};
