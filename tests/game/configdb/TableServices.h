#pragma once

// The item services as the configuration rows see them in tests: translations from a map
// ("section/key" -> text, else the key), models and particles counted, sounds from a real sound
// engine when one is given (else none). Installed while it lives.

#include "game/items/ItemServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"

#include <map>
#include <string>
#include <vector>

namespace configtest {

class TableServices : public IItemServices
{
public:
    TableServices() { SetItemServices(this); }
    ~TableServices() override { SetItemServices(nullptr); }

    void Translate(olk::CLocString& text, const char* section) override
    {
        lookups.push_back(std::string(section) + "/" + text.GetKey().c_str());
        auto found = texts.find(lookups.back());
        if (found == texts.end()) {
            text.SetTextFromKey();
            return;
        }
        std::u16string wide(found->second.begin(), found->second.end());
        text.SetText(olk::CWString(wide.c_str()));
    }
    int FindSoundType(const char*) override { return 15; }
    int FindAbilityIndex(const char*) override { return 1; }
    Equipment* FindEquipment(const char*) override { return nullptr; }
    Equipment* EquipmentAt(int) override { return nullptr; }
    bool LoadAllResources() override { return loadAll; }
    int CreateSound(const char* fileName) override
    {
        sounds.push_back(fileName);
        return engine ? engine->CreateSound(fileName, false) : 0;
    }
    void ReleaseSound(int sound) override
    {
        ++releasedSounds;
        if (engine)
            engine->ReleaseSound(sound);
    }
    BasicModelBase* LoadParticle(const char* fileName) override
    {
        particles.push_back(fileName);
        return fileName[0] ? Token() : nullptr;
    }
    void ReleaseParticle(BasicModelBase*) override { ++releasedParticles; }
    BasicModelBase* LoadModel(const char* fileName) override
    {
        models.push_back(fileName);
        return fileName[0] ? Token() : nullptr;
    }
    void ReleaseModel(BasicModelBase*) override { ++releasedModels; }

    std::map<std::string, std::string> texts;
    std::vector<std::string> lookups;
    bool loadAll = false;
    NewSoundEngine* engine = nullptr;   // not owned
    std::vector<std::string> sounds;
    std::vector<std::string> models;
    std::vector<std::string> particles;
    int releasedSounds = 0;
    int releasedModels = 0;
    int releasedParticles = 0;

private:
    // A handle that is only compared and handed back, never used.
    BasicModelBase* Token() { return reinterpret_cast<BasicModelBase*>(&m_token); }
    alignas(16) char m_token[16] = {};
};

// The text of a UTF-16 string cut to 8 bits.
inline std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += char(text.GetBuffer()[i]);
    return out;
}

}   // namespace configtest
