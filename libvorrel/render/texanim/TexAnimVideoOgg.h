#pragma once

#include "libvorrel/render/texanim/TexAnimBasic.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class Loader;
class NewSoundEngine;
class SoundStreamManager;
namespace olk { class CCriticalSection; }
namespace plat { class Thread; }

// An Ogg Theora video played into a texture. A ".video" definition names the Ogg file, an optional
// audio file for the sound engine's stream manager and the texture's size and format. A decoder thread
// of the video's own decodes one frame ahead under the video's lock and then waits; on the main thread
// Advance converts the waiting frame from YUV to the texture's format and uploads it once the video's
// wall clock reaches the frame's time, which also starts the audio with the first frame.
//
// The decoder waits on a condition variable instead of suspending itself and is stopped by a flag
// and joined, never killed. An Ogg file that cannot be opened or whose headers cannot be read is
// reported inside an assertion-return scope and the video stays stopped.
class TexAnimVideoOgg : public TexAnimBasic
{
public:
    static constexpr int READ_BLOCK = 16384;
    static constexpr int IDLE_PASSES_TO_END = 10;

    explicit TexAnimVideoOgg(TexAnimManager* manager);
    ~TexAnimVideoOgg() override;

    bool Equals(const TextureDesc& desc) const override;
    int Init(const TextureDesc& desc) override;   // -1 when the definition cannot be read
    int Save(bool binary) override;               // 0, nothing written
    void Play() override;
    void Start() override;
    void Stop() override;
    bool IsPlaying() const override;
    void Unload() override;
    void Resume() override;
    float GetLength() const override;
    float GetTime() const override;   // milliseconds of the application's frame time since the start
    void SetLength(float length) override;
    void SetLoop(bool loop) override;
    void Pause() override;
    void SetTime(float time) override;
    void Advance(float step) override;   // the step is not used: the video follows the wall clock
    void ReportMemory(MemoryUsageReport& report) const override;

    int LoadDefinition(const char* fileName);   // 0 or -1
    int ReadDefinition(Loader* loader);         // 0 or -1

    // One pass of the decoder (what its thread runs between waits). True when the decoder has nothing
    // to do until it is woken: a frame waits for upload, the video is not running or it has ended.
    bool DecodePass();

    // With false, videos made afterwards start no decoder thread and whoever drives them calls
    // DecodePass (tests stepping time by hand). Main thread.
    static void SetDecoderThreads(bool on);
    // The wall clock in milliseconds that the video clock reads; null restores the system clock.
    static void SetWallClock(uint64_t (*now)());

    // Read-only views for the owner and tests.
    int GetTextureWidth() const { return m_width; }
    int GetTextureHeight() const { return m_height; }
    int GetInternalFormat() const { return m_internalFormat; }
    int GetBytesPerPixel() const { return m_bytesPerPixel; }
    bool GetLoop() const { return m_loop; }
    bool IsFileOpen() const { return m_file >= 0; }
    bool IsFrameReady() const { return m_frameReady; }
    bool HasEnded() const { return m_ended; }
    bool IsAudioOn() const { return m_audioOn; }
    bool IsAudioStarted() const { return m_audioStarted; }
    int GetShutdownCallbackIndex() const { return m_shutdownCallback; }
    int GetStreamId() const { return m_streamId; }
    int64_t GetFrameGranule() const { return m_granule; }
    double GetFrameTime() const { return m_frameTime; }
    int GetUploadedFrames() const { return m_uploadedFrames; }
    double GetUploadedFrameTime() const { return m_uploadedTime; }   // of the last frame uploaded
    bool HasDecoderThread() const;
    const std::string& GetOggFileName() const { return m_oggFileName; }
    const std::string& GetAudioFileName() const { return m_audioFileName; }

private:
    struct Decoding;

    bool OpenStream();
    void CloseStream();
    bool ReadBlock();                 // false at the end of the file or on a read error
    double Clock();
    void UploadFrame();
    void StartAudio();
    static void StopAudio(void* video);
    void StopAudio();
    void ResumeDecoder();
    void EndDecoderThread();
    void DecoderLoop();

    int m_file = -1;
    bool m_headersDone = false;
    std::atomic<bool> m_running = false;
    float m_length = 40.0f;
    float m_time = 0.0f;
    std::string m_oggFileName;
    std::string m_audioFileName;
    bool m_loop = false;
    std::atomic<bool> m_frameReady = false;
    int64_t m_granule = -1;
    double m_frameTime = 0.0;
    int64_t m_clockStart = -1;
    std::unique_ptr<plat::Thread> m_thread;
    std::unique_ptr<olk::CCriticalSection> m_lock;
    std::unique_ptr<SoundStreamManager> m_streams;
    NewSoundEngine* m_soundEngine = nullptr;   // the engine the audio was started on
    int m_streamId = 0;
    int m_emitterId = 0;
    int m_shutdownCallback = -1;
    bool m_theoraFound = false;
    bool m_audioOn = false;
    bool m_audioStarted = false;
    std::atomic<bool> m_ended = false;   // set by the decoder thread
    bool m_fileAtEnd = false;
    int m_idlePasses = 0;
    int m_uploadedFrames = 0;
    double m_uploadedTime = 0.0;
    std::unique_ptr<Decoding> m_decoding;
    uint32_t m_startTime = 0;
    int m_width = 16;
    int m_height = 16;
    int m_internalFormat;
    int m_bytesPerPixel = 3;
    std::string m_sharedName;   // empty: an anonymous texture
    bool m_threaded;

    // The decoder's wait: woken by an upload, by Play and by the stop request.
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
    bool m_wakeUp = false;
    bool m_endThread = false;
};
