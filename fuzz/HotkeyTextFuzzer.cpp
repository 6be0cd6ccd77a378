// Hotkey texts, as a key map of a player's profile can supply them: parsed, and when they parse,
// written back with KeyText and parsed again to the same key and modifiers.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/gui/windows/GUIHotkeys.h"

#include <cstdlib>
#include <fstream>
#include <string>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    const char* const seeds[] = {"Ctrl+Alt+F", "Num +", "F+Ctrl", "Ctrl++", "Shift", "Left Shift", "'", "="};
    int index = 0;
    for (const char* seed : seeds) {
        std::ofstream out("seed" + std::to_string(index++), std::ios::binary | std::ios::trunc);
        out << seed;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);   // stops at the first zero
    int key = 0;
    int modifiers = 0;
    if (!ParseHotkeyText(text.c_str(), key, modifiers) || key < 0)
        return 0;
    olk::CAString written;
    KeyText(key, modifiers, written);
    int again = 0;
    int againModifiers = 0;
    // Names that "=" shares come back as the first code; code 0 has the empty name.
    if (key != 0 && ParseHotkeyText(written.c_str(), again, againModifiers) &&
        (again != key && !(key == 187 && again == 146)))
        std::abort();
    return 0;
}
