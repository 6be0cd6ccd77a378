/*
 * Plays long files by decoding them piece by piece into a ring of OpenAL buffers that the engine
 * queues on an emitter. PlayStream fills the ring and starts the emitter; RefillPass, run by the
 * worker thread, then takes back played buffers, refills them in ring order and stops a stream
 * whose emitter has ended. SoundStream locks nothing itself and relies on the manager holding
 * m_lock. Start has to come before OpenStream, because a stream copies the engine pointer when it
 * is made and PlayStream ignores one without an engine.
 */
#include "libvorrel/multimedia/SoundStream.h"

#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/multimedia/OGGFile.h"
#include "libvorrel/multimedia/SectionGuard.h"
#include "libvorrel/multimedia/SoundReport.h"
#include "libvorrel/multimedia/SoundWorker.h"
#include "libvorrel/multimedia/WAVFile.h"
#include "olk/CCriticalSection.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatThread.h"

#include <AL/al.h>

#include <cstring>
#include <strings.h>

namespace {

const char* NameOf(const olk::CAString& text)
{
    return text.GetBuffer() ? text.GetBuffer() : "";
}

} // namespace

// ---- one stream -----------------------------------------------------------------------------

SoundStream::SoundStream(int id_, const olk::CAString& fileName_, int bufferSize_, NewSoundEngine* engine_,
                         bool extension_)
    : id(id_), fileName(fileName_), bufferSize(bufferSize_), engine(engine_), extension(extension_)
{
}

// Defined here because unique_ptr needs the complete MusicFile type to delete the decoder.
SoundStream::~SoundStream() = default;

// Calling it again keeps the existing buffers. After a failure ringMade stays false, and
// PlayStream skips the stream.
bool SoundStream::GenerateRing()
{
    if (ringMade)
        return true;
    ringMade = AL_CHECKED(alGenBuffers(RING_SIZE, ring));
    return ringMade;
}

// OpenAL refuses to delete a buffer that is still attached to a source, so callers run Stop first.
void SoundStream::DeleteRing()
{
    if (!ringMade)
        return;
    AL_CHECKED(alDeleteBuffers(RING_SIZE, ring));
    std::memset(ring, 0, sizeof ring);
    ringMade = false;
}

bool SoundStream::OpenDecoder()
{
    // A decoder that is still open marks the stream as in use; Stop must drop it before Play can
    // succeed again.
    if (decoder)
        return false;
    const char* name = NameOf(fileName);
    const char* dot = std::strrchr(name, '.');
    std::unique_ptr<MusicFile> file;
    if (dot && strcasecmp(dot + 1, "wav") == 0)
        file = std::make_unique<WAVFile>(olk::g_vfs, name);
    else if (dot && strcasecmp(dot + 1, "ogg") == 0)
        file = std::make_unique<OGGFile>(olk::g_vfs, name);
    else
        return false;
    if (!file->Open(true)) {
        SOUND_REPORT("%s: can't open stream file for reading\n", name);
        return false;
    }
    // Stored only after a successful open, so a failed attempt leaves the stream free for another
    // Play.
    decoder = std::move(file);
    return true;
}

bool SoundStream::Fill(unsigned int buffer)
{
    if (!decoder)
        return false;
    // At 44,100 Hz in 16-bit stereo, 131,072 bytes last about 0.74 seconds, so a full ring holds
    // about 7.4 seconds.
    std::vector<uint8_t> work(size_t(bufferSize), 0);
    unsigned count = decoder->Read(work.data(), unsigned(bufferSize));
    // Zero bytes mean the end of the file. The second read is tried once only, so a looping file
    // without samples ends instead of spinning here.
    if (count == 0 && looping) {
        decoder->Rewind();
        count = decoder->Read(work.data(), unsigned(bufferSize));
    }
    if (count == 0 || decoder->GetFormat() == 0)
        return false;
    // alBufferData copies the samples, so work may be freed on return. Only count bytes are handed
    // over, which keeps the zero padding of a short read out of the sound.
    return AL_CHECKED(alBufferData(buffer, decoder->GetFormat(), work.data(), ALsizei(count),
                                   decoder->GetFrequency()));
}

bool SoundStream::Play(int emitterId)
{
    if (!OpenDecoder())
        return false;
    emitter = emitterId;
    // A short file uses only part of the ring: with full reads, 300,000 bytes fill three buffers,
    // the last with 37,856 bytes, and the other seven are not queued.
    for (unsigned int buffer : ring)
        if (Fill(buffer))
            engine->QueueEmitterBuffer(emitter, buffer);
    // A source plays its queue in order, so ring[0] is the first buffer to come back.
    nextBuffer = 0;
    playing = engine->PlayEmitter(emitter);
    return true;
}

void SoundStream::Refill()
{
    const int processed = engine->GetEmitterProcessedBuffers(emitter);
    if (processed <= 0)
        return;
    // Buffers must leave the queue before they are refilled, since OpenAL rejects new data for a
    // buffer that is still queued.
    for (int i = 0; i < processed; ++i)
        engine->UnqueueEmitterBuffer(emitter);
    for (int i = 0; i < processed; ++i) {
        // With nextBuffer at 8 and three processed buffers, this refills 8, 9 and 0 and leaves
        // nextBuffer at 1.
        const unsigned int buffer = ring[nextBuffer];
        // At the end of the file nothing more is queued; the buffers still in the queue play out.
        if (!Fill(buffer))
            break;
        engine->QueueEmitterBuffer(emitter, buffer);
        nextBuffer = (nextBuffer + 1) % RING_SIZE;
    }
}

void SoundStream::Stop()
{
    if (!playing)
        return;
    playing = false;
    if (emitter != -1) {
        // Stopping detaches every queued buffer, processed or not.
        engine->StopEmitter(emitter);
    }
    // Without a decoder the next Play opens the file afresh instead of continuing where this one
    // stopped.
    if (decoder) {
        decoder->Close();
        decoder.reset();
    }
}

// ---- the manager ----------------------------------------------------------------------------

SoundStreamManager::SoundStreamManager()
    : m_lock(std::make_unique<olk::CCriticalSection>()), m_refill(std::make_unique<SoundWorker>())
{
    m_lock->Init();
}

SoundStreamManager::~SoundStreamManager()
{
    // The refill thread must be gone before the lock is deleted, because RefillPass enters it.
    Stop(true);
    m_refill.reset();
    m_lock->Delete();
}

// The caller holds m_lock. Closed streams leave a null slot, so their ids give nullptr too.
SoundStream* SoundStreamManager::Stream(int id)
{
    if (id <= 0 || id >= int(m_streams.size()))
        return nullptr;
    return m_streams[size_t(id)].get();
}

const SoundStream* SoundStreamManager::GetStream(int id) const
{
    if (id <= 0 || id >= int(m_streams.size()))
        return nullptr;
    return m_streams[size_t(id)].get();
}

void SoundStreamManager::Start(NewSoundEngine* engine, bool extensionFlag)
{
    olk::CAssertReturnScope scope;
    {
        SectionGuard guard(*m_lock);
        // An engine already held is kept; only Stop(true) clears it.
        if (!m_engine) {
            m_engine = engine;
            m_nextId = 0;
        }
        m_extension = extensionFlag;
        if (m_streams.empty()) {
            m_streams.push_back(nullptr);   // slot 0: stream id 0 means none
            ++m_nextId;
        } else {
            // Streams kept by Stop(false) lost their buffers there and get new ones here.
            for (auto& stream : m_streams)
                if (stream)
                    stream->GenerateRing();
        }
    }
    if (m_refillThreadOn && !m_refill->IsRunning())
        m_refill->Start([this] { RefillPass(); }, REFILL_PERIOD_MS, plat::THREAD_PRIORITY_ABOVE_NORMAL);
}

void SoundStreamManager::Stop(bool forget)
{
    olk::CAssertReturnScope scope;
    // The thread is joined before m_lock is taken: joining while holding it would deadlock with a
    // pass waiting for the lock.
    if (m_refill->IsRunning() && !m_refill->Stop())
        SOUND_REPORT("can't kill sound engine watcher\n");
    SectionGuard guard(*m_lock);
    for (auto& stream : m_streams) {
        if (!stream)
            continue;
        stream->Stop();
        stream->emitter = -1;
        stream->DeleteRing();
    }
    // Without forget the streams keep their ids, and a later Start can use them again.
    if (forget) {
        m_streams.clear();
        m_engine = nullptr;
    }
}

int SoundStreamManager::OpenStream(const olk::CAString& fileName)
{
    const char* name = NameOf(fileName);
    if (!olk::g_vfs || olk::g_vfs->FileExists(name) != 1) {
        SOUND_REPORT("%s: stream file doesn't exist\n", name);
        return 0;
    }
    SectionGuard guard(*m_lock);
    if (m_streams.empty()) {
        m_streams.push_back(nullptr);
        m_nextId = 1;
    }
    auto stream = std::make_unique<SoundStream>(m_nextId++, fileName, m_bufferSize, m_engine, m_extension);
    stream->GenerateRing();
    const int id = stream->id;
    // The id is also the index: in a table holding only slot 0, id 1 grows it to two entries.
    if (int(m_streams.size()) <= id)
        m_streams.resize(size_t(id) + 1);
    m_streams[size_t(id)] = std::move(stream);
    return id;
}

void SoundStreamManager::CloseStream(int id)
{
    SectionGuard guard(*m_lock);
    SoundStream* stream = Stream(id);
    if (!stream)
        return;
    stream->Stop();
    stream->DeleteRing();
    // The slot stays in place but empty, so the other ids keep their indices.
    m_streams[size_t(id)].reset();
}

void SoundStreamManager::PlayStream(int id, int emitter)
{
    SectionGuard guard(*m_lock);
    SoundStream* stream = Stream(id);
    if (stream && stream->engine && stream->ringMade)
        stream->Play(emitter);
}

void SoundStreamManager::StopStream(int id)
{
    SectionGuard guard(*m_lock);
    if (SoundStream* stream = Stream(id))
        stream->Stop();
}

bool SoundStreamManager::IsStreamPlaying(int id)
{
    SectionGuard guard(*m_lock);
    SoundStream* stream = Stream(id);
    return stream && stream->playing && stream->emitter != -1;
}

void SoundStreamManager::SetStreamLooping(int id, bool looping)
{
    SectionGuard guard(*m_lock);
    if (SoundStream* stream = Stream(id))
        stream->looping = looping;
}

void SoundStreamManager::RefillPass()
{
    // Held for the whole pass, decoding included, so no stream can be closed while it is being
    // refilled.
    SectionGuard guard(*m_lock);
    for (auto& stream : m_streams) {
        if (!stream || !stream->playing || stream->emitter == -1)
            continue;
        stream->Refill();
        // Checked after Refill, so the buffers queued last are heard before the decoder is closed.
        if (!stream->engine->IsEmitterPlaying(stream->emitter))
            stream->Stop();
    }
}
