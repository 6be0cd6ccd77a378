#pragma once

// The status icons of one unit: the ordered list of status types its portrait shows, oldest first,
// with the flag that tells the screens to lay the icons out again. The unit's status effects add
// their type when they start and remove it when they end; the screens only read, and clear the
// flag once they have laid the icons out. Record "AuraManagerGUI" with its "Slot" records. Main
// thread.

#include <cstdint>
#include <vector>

class CAuraManager;
class CMDSStream;
class CTactUnit;
namespace olk { class CWString; }

class CAuraManagerGUI
{
public:
    // The status-effect member a type stands for ("burning" for 2); null for a type without one.
    static const char* MemberName(int type);
    // The tutorial hint the first status of a player's unit gives, and the story origin that
    // never gives it.
    static constexpr int STATUS_HINT = 17;
    static constexpr int HINTLESS_STORY_ORIGIN = 22;

    struct Slot
    {
        int32_t state = 0;      // the status type
        bool changed = false;   // kept with the slot in a save; nothing else reads it
        int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    };

    CAuraManagerGUI() = default;
    void SetOwner(CAuraManager* owner) { m_owner = owner; }
    CAuraManager* GetOwner() const { return m_owner; }

    bool IsChanged() const { return slotChanged; }
    void ClearChanged() { slotChanged = false; }
    void MarkChanged() { slotChanged = true; }

    int GetSlotCount() const { return int(slots.size()); }
    // The slot's status type; 0 for an index outside the list.
    int GetSlotType(int index) const;
    // The tooltip text of the member that shows the slot's type; empty for a type no member shows,
    // an index outside the list or a list without an owner.
    const olk::CWString& GetSlotText(int index) const;

    // The type goes to the end of the list (from wherever it stood); the first status of a player's
    // unit gives its tutorial hint once, except in the missions of that story origin.
    void AddSlot(int type);
    // The first slot of the type goes; the list counts as changed also when there was none.
    void RemoveSlot(int type);

    // "slotChanged", then "slots"; a load sets the changed flag whatever the record held.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<Slot> slots;
    bool slotChanged = true;

private:
    void GiveStatusHint() const;
    CAuraManager* m_owner = nullptr;
};
