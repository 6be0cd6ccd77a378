/*
 * Gives the record tests a working item environment without the game's own services. Creating a
 * TestServices object registers it through SetItemServices, and its destructor clears the
 * registration, so it must outlive the code that looks items up. Lookups are answered from small
 * built-in tables or from containers the test fills, and some resource calls are noted down for
 * the test to inspect. The free functions read fixtures, write files and narrow text for
 * comparison.
 */
#pragma once

// What the record tests share: a table of item services in place of the configuration database,
// fixture files, and streams over memory.

#include "game/items/ItemServices.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"
#include "tests/support/MDSTextStreams.h"

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class Equipment;

namespace rectest {

// Translations "section/key" -> text; sound types and abilities by small tables; Equipment from a
// vector the test fills; resources counted.
class TestServices : public IItemServices
{
public:
    TestServices() { SetItemServices(this); }
    // Sets the registration to null without looking at who holds it, so just one object should
    // exist at a time.
    ~TestServices() override { SetItemServices(nullptr); }

    void Translate(olk::CLocString& text, const char* section) override
    {
        auto found = texts.find(std::string(section) + "/" + text.GetKey().c_str());
        if (found == texts.end()) {
            text.SetTextFromKey();
            return;
        }
        // Widens byte by byte, so texts should be plain ASCII; a multi-byte UTF-8 character would
        // become several characters.
        std::u16string wide(found->second.begin(), found->second.end());
        text.SetText(olk::CWString(wide.c_str()));
    }
    int FindSoundType(const char* name) override
    {
        static const char* const NAMES[] = {
            "Destroy_Big", "Destroy_Small", "Legs_Soft", "Legs_Metal", "Legs_Insect",
            "Wheeled", "Tracked", "Projectile", "Proj_Explosive", "Pellet", "Blade", "Drop",
            "Body_Soft", "Body_Metal", "None"};
        // The position in the table is the result, ignoring case: "blade" gives 10. An unknown
        // name gives 15, one past "None". The limit must match the table's length.
        for (int i = 0; i < 15; ++i) {
            std::string a = NAMES[i], b = name;
            if (a.size() != b.size())
                continue;
            bool same = true;
            for (size_t k = 0; k < a.size(); ++k)
                same = same && std::tolower((unsigned char)a[k]) == std::tolower((unsigned char)b[k]);
            if (same)
                return i;
        }
        return 15;
    }
    int FindAbilityIndex(const char* name) override
    {
        static const char* const NAMES[] = {"No training", "Sniper equipment", "Sniper bonus"};
        // Results count from 1: "Sniper bonus" gives 3. An unknown name gives 1, the same as "No
        // training".
        for (int i = 0; i < 3; ++i)
            if (std::string(NAMES[i]) == name)
                return i + 1;
        return 1;
    }
    Equipment* FindEquipment(const char* name) override;
    Equipment* EquipmentAt(int index) override;
    bool LoadAllResources() override { return false; }
    int CreateSound(const char* fileName) override
    {
        sounds.push_back(fileName);
        return int(sounds.size());
    }
    void ReleaseSound(int) override { ++releasedSounds; }
    BasicModelBase* LoadParticle(const char* fileName) override
    {
        particles.push_back(fileName);
        return nullptr;
    }
    void ReleaseParticle(BasicModelBase*) override {}
    BasicModelBase* LoadModel(const char*) override { return nullptr; }
    void ReleaseModel(BasicModelBase*) override {}

    std::map<std::string, std::string> texts;
    std::vector<Equipment>* equipment = nullptr;   // not owned
    std::vector<std::string> sounds;
    std::vector<std::string> particles;
    int releasedSounds = 0;
};

inline std::string Fixture(const char* name)
{
    // Binary mode keeps the carriage returns of the fixture. A file that cannot be opened yields
    // an empty string.
    std::ifstream in(std::string(RECORD_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const char* name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

using mdstest::Reading;
using mdstest::WriteText;

// The text of a UTF-16 string, cut to 8 bits, for comparisons.
inline std::string Narrow(const olk::CWString& text)
{
    // Keeps the low 8 bits: U+03A9 becomes 0xA9, so differing texts can compare equal.
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += char(text.GetBuffer()[i]);
    return out;
}

}   // namespace rectest
