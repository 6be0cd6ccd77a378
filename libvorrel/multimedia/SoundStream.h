#pragma once

#include "olk/CAString.h"

#include <memory>
#include <vector>

class MusicFile;
class NewSoundEngine;
class SoundWorker;
namespace olk { class CCriticalSection; }

// Long WAV and Ogg Vorbis files played without loading them: each stream decodes into a ring of ten
// OpenAL buffers of 131,072 bytes queued on the own source of an emitter, and the manager's refill
// thread tops the queues up every 100 ms. Stream ids are indices (0 = none; every operation on 0
// does nothing). The manager lock guards the table and every stream; lock order: the music lock,
// then this lock, then the engine lock. Failures are logged reports that return.
class SoundStream
{
public:
    static constexpr int RING_SIZE = 10;

    SoundStream(int id, const olk::CAString& fileName, int bufferSize, NewSoundEngine* engine, bool extension);
    ~SoundStream();

    bool Play(int emitter);   // false when already playing or the file cannot be decoded
    void Stop();
    void Refill();
    bool GenerateRing();      // false (reported) when OpenAL gives no buffers
    void DeleteRing();

    int id;
    olk::CAString fileName;
    int emitter = -1;
    int bufferSize;
    unsigned int ring[RING_SIZE] = {};
    bool ringMade = false;
    int nextBuffer = 0;
    bool playing = false;
    bool looping = false;
    NewSoundEngine* engine;
    std::unique_ptr<MusicFile> decoder;
    bool extension;

private:
    bool OpenDecoder();
    bool Fill(unsigned int buffer);
};

class SoundStreamManager
{
public:
    static constexpr int BUFFER_SIZE = 0x20000;
    static constexpr unsigned REFILL_PERIOD_MS = 100;

    SoundStreamManager();
    ~SoundStreamManager();   // Stop(true)
    SoundStreamManager(const SoundStreamManager&) = delete;
    SoundStreamManager& operator=(const SoundStreamManager&) = delete;

    void Start(NewSoundEngine* engine, bool extensionFlag);
    void Stop(bool forget);
    int OpenStream(const olk::CAString& fileName);   // id, 0 when the file does not exist
    void CloseStream(int id);
    void PlayStream(int id, int emitter);
    void StopStream(int id);
    bool IsStreamPlaying(int id);
    void SetStreamLooping(int id, bool looping);

    // With false, Start runs no refill thread and the owner calls RefillPass (tests). Before Start.
    void SetRefillThread(bool on) { m_refillThreadOn = on; }
    void RefillPass();
    const SoundStream* GetStream(int id) const;   // nullptr for 0 and invalid ids

private:
    SoundStream* Stream(int id);

    bool m_extension = false;
    NewSoundEngine* m_engine = nullptr;
    int m_bufferSize = BUFFER_SIZE;
    int m_nextId = 0;
    std::vector<std::unique_ptr<SoundStream>> m_streams;
    std::unique_ptr<olk::CCriticalSection> m_lock;
    std::unique_ptr<SoundWorker> m_refill;
    bool m_refillThreadOn = true;
};
