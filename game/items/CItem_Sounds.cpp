// The sounds items make: a mode's use sound on the item's own emitter, the reload sound on the
// loaded item's emitter and the explosion sounds of ammunition and self-charging ammunition.

#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"

void CItemAmmoState::PlayExplosionSound(const float* position)
{
    if (m_owner && m_record && m_record->ammo)
        m_record->ammo->explosionSound.PlayAt(position);
}

void CItemSelfammo::PlayExplosionSound(const float* position)
{
    if (m_owner && m_record && m_record->selfammo)
        m_record->selfammo->explosionSound.PlayAt(position);
}

void CItemFirearm::PlayReloadSound(const float* position)
{
    if (!loadedAmmo || !m_record || !m_record->firearm)
        return;
    if (!loadedAmmo->emitter)
        loadedAmmo->CreateEmitter();
    m_record->firearm->reloadSound.PlayOnAt(loadedAmmo->emitter, position);
}

void CItemWeapon::PlayUseSound(const float* position)
{
    if (!m_record || !m_record->mode || !m_owner)
        return;
    const Influencer* influencer = GetInfluencer();
    if (!influencer || !influencer->useSound || !*influencer->useSound)
        return;
    const int sound = *influencer->useSound;
    if (useSounds.handle != sound) {
        // The record owns the sound; the set makes and releases only its copies.
        useSounds.Clear();
        useSounds.maxDuplicates = 5;
        useSounds.Attach(sound, false);
    }
    const int freeSound = useSounds.GetFreeSound();
    if (!freeSound)
        return;
    if (!m_owner->emitter)
        m_owner->CreateEmitter();
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine || !m_owner->emitter)
        return;
    int volume = influencer->soundVolume;
    if (influencer->volumeDeviation > 0)
        volume = volume + influencer->volumeDeviation - itemsvc::RandomInt(2 * influencer->volumeDeviation);
    const float gain = float(volume) * 0.01f;
    if (!(gain > 0.0001f))
        return;
    engine->SetEmitterFadeGain(m_owner->emitter, gain);
    if (position)
        engine->SetEmitterPosition(m_owner->emitter, position);
    engine->ApplyEmitter(m_owner->emitter);
    engine->PlaySound(m_owner->emitter, freeSound);
}
