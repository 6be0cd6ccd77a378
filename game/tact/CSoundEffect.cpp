/*
 * Turns the file name into a shared sound handle; loaded is set even when no sound results, so
 * only GetSound returning 0 tells that there is none.
 */
#include "game/tact/CSoundEffect.h"

#include "game/items/ItemServices.h"

#include <cctype>
#include <string>

bool CSoundEffect::IsEmptySoundName(const char* name)
{
    if (!name || !name[0])
        return true;
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("empty.") != std::string::npos;
}

void CSoundEffect::Load()
{
    m_sound.reset();
    if (!IsEmptySoundName(fileName.c_str())) {
        int sound = itemsvc::CreateSound(fileName.c_str());
        if (sound)
            m_sound = std::shared_ptr<const int>(new int(sound), [](const int* id) {
                // The id is released before the int holding it is freed.
                itemsvc::ReleaseSound(*id);
                delete id;
            });
    }
    loaded = true;
}
