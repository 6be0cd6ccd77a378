#pragma once

// The running table of key bindings that the game windows ask on every key or mouse event. Each of
// the 143 positions binds one command to a primary and a secondary key or mouse button, held both as
// key text ("Ctrl+L", "Shift+Left Mouse Button") and parsed into a virtual-key code and modifier bits
// (Alt 1, Ctrl 2, Shift 4, Windows 8). Windows name commands by position, so the order is fixed; the
// key maps of the player's profile are copied in by command name. Main thread only.

#include "olk/CAString.h"

#include <cstddef>
#include <vector>

struct SKeyBinding
{
    int primaryCode = -1;        // virtual-key code (mouse buttons 1 left, 2 right, 4 middle); -1 unbound
    int primaryModifiers = 0;
    int secondaryCode = -1;
    int secondaryModifiers = 0;
    olk::CAString name;          // the command, such as "ID_SYSTEM_QUICK_LOAD"
    olk::CAString primaryText;   // empty: not bound
    olk::CAString secondaryText;
};

class CKeyBindings
{
public:
    static constexpr int BINDING_COUNT = 143;

    CKeyBindings();   // the built-in defaults
    virtual ~CKeyBindings();

    // Whether the primary or the secondary key of the position is that code with exactly those
    // modifiers. Positions are not range-checked: callers pass positions of the table.
    bool MatchKey(int position, int code, int modifiers) const;
    // Whether the primary or the secondary code of the position is that code, modifiers aside.
    bool MatchKeyCode(int position, int code) const;
    // Binds the first position of that command name (byte compare) to the two key texts (null: not
    // bound). False, and nothing changes, when no position has the name. A text with an unknown name
    // keeps code -1 and matches no key.
    bool SetBinding(const char* name, const char* primary, const char* secondary);

    int GetCount() const { return int(m_bindings.size()); }
    const SKeyBinding& GetBinding(int position) const { return m_bindings[std::size_t(position)]; }

private:
    std::vector<SKeyBinding> m_bindings;
};
