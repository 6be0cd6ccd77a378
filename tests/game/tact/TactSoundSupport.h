#pragma once

// The item services a sound test gives the game: the sound engine, the effects volume and the shared
// random generator, installed while the object lives.

#include "game/items/ItemServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <vector>

namespace tacttest {

// The engine, the effects volume and the shared random generator as the game gives them.
class SoundServices : public IItemServices
{
public:
    explicit SoundServices(NewSoundEngine* engine) : m_engine(engine) { SetItemServices(this); }
    ~SoundServices() override { SetItemServices(nullptr); }

    void Translate(olk::CLocString&, const char*) override {}
    int FindSoundType(const char*) override { return 15; }
    int FindAbilityIndex(const char*) override { return 1; }
    Equipment* FindEquipment(const char*) override { return nullptr; }
    Equipment* EquipmentAt(int) override { return nullptr; }
    bool LoadAllResources() override { return false; }
    int CreateSound(const char* fileName) override
    {
        ++createCalls;
        return m_engine->CreateSound(olk::CAString(fileName), false);
    }
    void ReleaseSound(int sound) override { m_engine->ReleaseSound(sound); }
    BasicModelBase* LoadParticle(const char*) override { return nullptr; }
    void ReleaseParticle(BasicModelBase*) override {}
    BasicModelBase* LoadModel(const char*) override { return nullptr; }
    void ReleaseModel(BasicModelBase*) override {}
    NewSoundEngine* GetSoundEngine() override { return m_engine; }
    float GetFxVolume() override { return fxVolume; }
    int RandomInt(int range) override
    {
        ranges.push_back(range);
        return range > 0 ? (nextRandom < range ? nextRandom : range - 1) : 0;
    }

    float fxVolume = 0.75f;
    int nextRandom = 0;
    int createCalls = 0;
    std::vector<int> ranges;

private:
    NewSoundEngine* m_engine;
};

}   // namespace tacttest
