/*
 * Plays the Theora video of an Ogg file into a texture, with an optional sound stream beside it.
 * ReadDefinition creates the texture and starts playback; OpenStream reads the headers and starts
 * the decoder thread, which decodes one frame ahead in DecodePass and then sleeps. Advance shows
 * that frame once Clock() reaches its time and wakes the thread for the next. m_lock guards the
 * decoding state both threads use, m_waitMutex the flags for sleeping and waking. The thread only
 * flags the end of the stream; Advance then calls Stop, which joins it.
 */
#include "libvorrel/render/texanim/TexAnimVideoOgg.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "libvorrel/multimedia/SoundStream.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/images/TextureSampler.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "olk/CCriticalSection.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "platform/PlatThread.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <ogg/ogg.h>
#include <theora/theora.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// These values tie the cases of ReadDefinition to the words in VideoKeywords, so a new keyword
// needs an entry in both.
enum VideoKeyword
{
    VK_VIDEO_ANIMATION = 1, VK_OGG_FILE, VK_AUDIO_FILE, VK_LOOP, VK_PRELOAD, VK_TEXTURE_OPTIONS, VK_WIDTH, VK_HEIGHT,
    VK_FORMAT, VK_RGBA8, VK_RGB5_A1, VK_RGB8, VK_SHARED_TEXTURE, VK_END_OF_TEXTURE_OPTIONS, VK_END_OF_VIDEO_ANIMATION,
};

KeywordTable& VideoKeywords()
{
    static KeywordTable table{
        {VK_VIDEO_ANIMATION, "VIDEO_ANIMATION"}, {VK_OGG_FILE, "OGG_FILE"}, {VK_AUDIO_FILE, "AUDIO_FILE"},
        {VK_LOOP, "LOOP"}, {VK_PRELOAD, "PRELOAD"}, {VK_TEXTURE_OPTIONS, "TEXTURE_OPTIONS"}, {VK_WIDTH, "WIDTH"},
        {VK_HEIGHT, "HEIGHT"}, {VK_FORMAT, "FORMAT"}, {VK_RGBA8, "RGBA8"}, {VK_RGB5_A1, "RGB5_A1"}, {VK_RGB8, "RGB8"},
        {VK_SHARED_TEXTURE, "SHARED_TEXTURE"}, {VK_END_OF_TEXTURE_OPTIONS, "END_OF_TEXTURE_OPTIONS"},
        {VK_END_OF_VIDEO_ANIMATION, "END_OF_VIDEO_ANIMATION"},
    };
    return table;
}

// YUV to RGB lookup tables, each value truncated towards zero.
struct ConversionTables
{
    int32_t luma[256], blueU[256], greenU[256], greenV[256], redV[256];

    ConversionTables()
    {
        // Luma 16 is black and chroma 128 is neutral, so both give 0. Luma 235 gives 1.164 * 219 =
        // 254.9, stored as 254. Sums can leave the byte range, as luma 255 alone gives 278, which
        // is why UploadFrame clamps them.
        for (int i = 0; i < 256; ++i) {
            luma[i] = int32_t(1.164 * (i - 16));
            blueU[i] = int32_t(2.018 * (i - 128));
            greenU[i] = int32_t(-0.391 * (i - 128));
            greenV[i] = int32_t(-0.813 * (i - 128));
            redV[i] = int32_t(1.596 * (i - 128));
        }
    }
};

const ConversionTables& Tables()
{
    static const ConversionTables tables;
    return tables;
}

uint8_t Clamp255(int32_t value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

uint64_t SystemMilliseconds()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

bool s_decoderThreads = true;
// Gives milliseconds; null means the system clock.
uint64_t (*s_wallClock)() = nullptr;
// The previous reading of the video clock, one for all videos.
int64_t s_lastReading = 0;

// Application time, or 0 without an application. It serves m_startTime and GetTime, while frames
// are timed by Clock().
uint32_t FrameTime()
{
    return AppServices::Get() ? AppServices::Get()->GetAppTime() : 0;
}

// A lock held for one scope.
class Section
{
public:
    explicit Section(olk::CCriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
    ~Section() { m_lock.Leave(); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

private:
    olk::CCriticalSection& m_lock;
};

} // namespace

// The libogg and libtheora state of one open stream.
struct TexAnimVideoOgg::Decoding
{
    ogg_sync_state sync{};
    ogg_page page{};
    ogg_stream_state theoraStream{};
    theora_state decoder{};
    ogg_packet packet{};
    theora_info info{};
    theora_comment comment{};
    // These two record which library states exist, so that the destructor clears only those.
    bool streamMade = false;
    bool decoderMade = false;

    Decoding()
    {
        ogg_sync_init(&sync);
        theora_info_init(&info);
        theora_comment_init(&comment);
    }
    ~Decoding()
    {
        // The decoder goes before the info it was initialised with.
        if (decoderMade)
            theora_clear(&decoder);
        if (streamMade)
            ogg_stream_clear(&theoraStream);
        theora_comment_clear(&comment);
        theora_info_clear(&info);
        ogg_sync_clear(&sync);
    }
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
};

void TexAnimVideoOgg::SetDecoderThreads(bool on)
{
    // Each video copies the setting when it is constructed, so a change reaches only videos made
    // later.
    s_decoderThreads = on;
}

void TexAnimVideoOgg::SetWallClock(uint64_t (*now)())
{
    s_wallClock = now;
    // Readings of two different clocks must not be compared. A video that has already taken its
    // m_clockStart keeps it, so the clock is to be changed before any video plays.
    s_lastReading = 0;
}

TexAnimVideoOgg::TexAnimVideoOgg(TexAnimManager* manager)
    : TexAnimBasic(manager, KIND_VIDEO), m_lock(std::make_unique<olk::CCriticalSection>()),
      m_internalFormat(GL_RGB8), m_threaded(s_decoderThreads)
{
    m_lock->Init();
}

TexAnimVideoOgg::~TexAnimVideoOgg()
{
    // The thread uses the decoding state, the file and m_lock, so it is joined before any of them
    // goes; the lock itself is deleted last. StopAudio also removes the engine's callback, which
    // holds a plain pointer to this video.
    EndDecoderThread();
    StopAudio();
    if (m_textureIndex >= 0 && m_manager && m_manager->GetTextureManager())
        m_manager->GetTextureManager()->ReleaseTexture(m_textureIndex, false);
    m_textureIndex = -1;
    CloseStream();
    m_lock->Delete();
}

bool TexAnimVideoOgg::HasDecoderThread() const
{
    return m_thread != nullptr;
}

bool TexAnimVideoOgg::Equals(const TextureDesc& desc) const
{
    return m_desc.Equals(desc);
}

int TexAnimVideoOgg::Init(const TextureDesc& desc)
{
    m_desc.Assign(desc);
    return LoadDefinition(desc.fileName.c_str());
}

int TexAnimVideoOgg::Save(bool)
{
    return 0;
}

int TexAnimVideoOgg::LoadDefinition(const char* fileName)
{
    std::unique_ptr<Loader> loader(OpenLoader(olk::g_vfs, fileName));
    if (!loader)
        return -1;
    return ReadDefinition(loader.get());
}

// Reads the definition from VIDEO_ANIMATION to its end keyword and only there creates the texture
// and plays, when all options are known. An unknown keyword or a missing name gives -1. The result
// is 0 even if the Ogg file cannot be opened; the video is then simply not running.
int TexAnimVideoOgg::ReadDefinition(Loader* loader)
{
    if (!loader)
        return -1;
    loader->SetKeywordTable(VideoKeywords());
    if (loader->ReadKeyword() != VK_VIDEO_ANIMATION)
        return -1;
    loader->ReadToken();   // the animation's name is not kept
    for (;;) {
        switch (loader->ReadKeyword()) {
        case VK_OGG_FILE: {
            const char* name = loader->ReadToken();
            if (!name)
                return -1;
            m_oggFileName = name;
            break;
        }
        case VK_AUDIO_FILE: {
            const char* name = loader->ReadToken();
            if (!name)
                return -1;
            m_audioFileName = name;
            ISoundHost* host = GetSoundHost();
            NewSoundEngine* engine = host ? host->GetSoundEngine() : nullptr;
            // Decided once, here: if the engine has not started when the definition is read, the
            // video stays silent.
            m_audioOn = engine && engine->IsStarted();
            break;
        }
        case VK_LOOP:
            m_loop = loader->ReadInt() == 1;
            break;
        case VK_TEXTURE_OPTIONS:
            for (bool done = false; !done;) {
                switch (loader->ReadKeyword()) {
                case VK_WIDTH:
                    m_width = loader->ReadInt();
                    break;
                case VK_HEIGHT:
                    m_height = loader->ReadInt();
                    break;
                case VK_FORMAT:
                    switch (loader->ReadKeyword()) {
                    case VK_RGBA8:
                        m_internalFormat = GL_RGBA8;
                        // The pixel size must match the format chosen with it, because UploadFrame
                        // lays out its rows and pixels by this number.
                        m_bytesPerPixel = 4;
                        break;
                    case VK_RGB5_A1:
                        m_internalFormat = GL_RGB5_A1;
                        m_bytesPerPixel = 2;
                        break;
                    case VK_RGB8:
                        m_internalFormat = GL_RGB8;
                        m_bytesPerPixel = 3;
                        break;
                    default:
                        return -1;
                    }
                    break;
                case VK_SHARED_TEXTURE: {
                    const char* name = loader->ReadToken();
                    if (!name)
                        return -1;
                    m_sharedName = name;
                    break;
                }
                case VK_END_OF_TEXTURE_OPTIONS:
                    done = true;
                    break;
                default:
                    return -1;
                }
            }
            break;
        case VK_END_OF_VIDEO_ANIMATION: {
            TextureManager* textures = m_manager ? m_manager->GetTextureManager() : nullptr;
            if (!textures)
                return -1;
            TextureSampler sampler;   // GL_LINEAR both ways, GL_CLAMP_TO_EDGE, anisotropy 1
            sampler.minFilter = 1;
            sampler.magFilter = 1;
            sampler.wrapS = 0;
            sampler.wrapT = 0;
            sampler.anisotropy = 1;
            TextureCreateDesc create;
            create.name = m_sharedName.empty() ? nullptr : m_sharedName.c_str();
            // The size comes from the definition, not from the video; UploadFrame cuts the picture
            // to fit.
            create.width = m_width;
            create.height = m_height;
            create.fill = 0;
            create.internalFormat = m_internalFormat;
            create.keepMode = 0;
            create.byteOrder = 0;
            create.sampler = &sampler;
            create.mipmaps = false;
            // Must come before Play, since decoded frames are written into this texture's image.
            m_textureIndex = textures->CreateTexture(create);
            Play();
            return 0;
        }
        default:   // PRELOAD among them: known, but not accepted
            return -1;
        }
    }
}

void TexAnimVideoOgg::Play()
{
    if (m_running)
        return;
    // A live thread means the stream is still open after a pause, so waking the thread is enough.
    // m_running is set first, because a pass that finds it false goes back to sleep.
    if (m_thread) {
        m_running = true;
        ResumeDecoder();
        return;
    }
    Start();
    // An Ogg file that could not be read leaves the video stopped.
    if (m_file >= 0)
        m_running = true;
}

void TexAnimVideoOgg::Start()
{
    // A stream that is still open is kept and goes on from its present position.
    if (m_file < 0 && !OpenStream())
        return;
    if (m_audioOn)
        StartAudio();
    m_startTime = FrameTime();
    m_running = true;
}

// Moves up to READ_BLOCK bytes from the file into the Ogg sync buffer. A read error counts as the
// end of the file, just like a read of 0 bytes. OpenStream calls it before it starts the thread;
// DecodePass calls it with m_lock held.
bool TexAnimVideoOgg::ReadBlock()
{
    Decoding& d = *m_decoding;
    char* buffer = ogg_sync_buffer(&d.sync, READ_BLOCK);
    if (!buffer || m_file < 0)
        return false;
    const int bytes = olk::g_vfs ? olk::g_vfs->Read(m_file, buffer, READ_BLOCK) : -1;
    if (bytes <= 0) {
        m_fileAtEnd = true;
        return false;
    }
    // The buffer was asked for at full size, so libogg has to be told how much of it was really
    // filled.
    ogg_sync_wrote(&d.sync, bytes);
    return true;
}

// Opens the file, finds the Theora stream among those in it, reads its three header packets, sets
// up the decoder and starts the thread. Any failure after the file was opened closes everything
// again, so that a later call can begin afresh. An open stream is left as it is.
bool TexAnimVideoOgg::OpenStream()
{
    if (m_file >= 0)
        return true;
    olk::CAssertReturnScope scope;
    m_file = olk::g_vfs ? olk::g_vfs->Open(m_oggFileName.c_str(), olk::VFS_READ) : -1;
    if (m_file < 0) {
        OLK_REPORT("\"%s\": can't open ogg video file\n", m_oggFileName.c_str());
        return false;
    }
    m_decoding = std::make_unique<Decoding>();
    m_fileAtEnd = false;
    m_idlePasses = 0;
    Decoding& d = *m_decoding;

    // Beginning-of-stream pages: the first one whose first packet is a Theora header names the stream.
    int headers = 0;
    while (!m_headersDone) {
        if (!ReadBlock())
            break;
        while (ogg_sync_pageout(&d.sync, &d.page) > 0) {
            // Ogg puts the first pages of all its streams before any other page, so the first page
            // that is not one ends the search. It may already hold Theora data and is handed on;
            // libogg refuses it if its serial number belongs to another stream.
            if (!ogg_page_bos(&d.page)) {
                if (m_theoraFound)
                    ogg_stream_pagein(&d.theoraStream, &d.page);
                m_headersDone = true;
                break;
            }
            // Each first page is tried in a stream state of its own, as only its first packet
            // tells the codec.
            ogg_stream_state test{};
            ogg_stream_init(&test, ogg_page_serialno(&d.page));
            ogg_stream_pagein(&test, &d.page);
            if (!m_theoraFound && ogg_stream_packetout(&test, &d.packet) == 1 &&
                theora_decode_header(&d.info, &d.comment, &d.packet) >= 0) {
                // The plain copy takes over the buffers of the trial state, so test must not be
                // cleared in this branch. Its packet was the first of the three headers, hence the
                // count of 1.
                d.theoraStream = test;
                d.streamMade = true;
                m_theoraFound = true;
                headers = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }

    const char* failure = nullptr;
    if (!m_headersDone)
        failure = "\"%s\": end of file while searching for codec headers.\n";
    else if (!m_theoraFound)
        failure = "\"%s\": error parsing ogg video headers; corrupt stream?\n";
    // The two further header packets, reading more pages as needed.
    while (!failure && headers < 3) {
        // 1 is a packet, 0 asks for more data and a negative value means a gap in the data, which
        // no header can survive. When a packet is missing, pages already buffered are used up
        // before more of the file is read.
        const int got = ogg_stream_packetout(&d.theoraStream, &d.packet);
        if (got < 0 || (got > 0 && theora_decode_header(&d.info, &d.comment, &d.packet) != 0)) {
            failure = "\"%s\": error parsing ogg video headers; corrupt stream?\n";
        } else if (got > 0) {
            ++headers;
        } else if (ogg_sync_pageout(&d.sync, &d.page) > 0) {
            ogg_stream_pagein(&d.theoraStream, &d.page);
        } else if (!ReadBlock()) {
            failure = "\"%s\": end of file while searching for codec headers.\n";
        }
    }
    if (!failure) {
        if (d.info.width == 0 || d.info.height == 0 || theora_decode_init(&d.decoder, &d.info) != 0)
            failure = "\"%s\": error parsing ogg video headers; corrupt stream?\n";
        else
            d.decoderMade = true;
    }
    if (failure) {
        OLK_REPORT(failure, m_oggFileName.c_str());
        CloseStream();
        return false;
    }

    // Set before the thread starts, because its first pass would otherwise go straight to sleep.
    m_running = true;
    if (m_threaded) {
        if (m_thread) {
            ResumeDecoder();
        } else {
            m_endThread = false;
            m_thread = std::make_unique<plat::Thread>();
            // The thread works on this object through the captured pointer, so it has to be joined
            // before the object goes.
            if (!m_thread->Start([this](plat::Thread&) { DecoderLoop(); }, plat::THREAD_PRIORITY_ABOVE_NORMAL))
                m_thread.reset();
        }
    }
    return true;
}

void TexAnimVideoOgg::CloseStream()
{
    // Needs m_lock or a finished thread, since DecodePass uses both the file and the decoding
    // state. Clearing the two header flags makes the next OpenStream search again.
    if (m_file >= 0 && olk::g_vfs)
        olk::g_vfs->Close(m_file);
    m_file = -1;
    m_decoding.reset();
    m_headersDone = false;
    m_theoraFound = false;
    m_fileAtEnd = false;
}

// One step of decoding: takes a packet if no frame is pending, and otherwise feeds the stream with
// one more block of the file. True tells the caller to sleep until woken, because the video is
// paused or closed, a frame is waiting to be shown or the stream has ended; false asks for another
// pass at once.
bool TexAnimVideoOgg::DecodePass()
{
    if (!m_running)
        return true;
    {
        Section section(*m_lock);
        if (!m_decoding)
            return true;
        Decoding& d = *m_decoding;
        // Nothing is decoded while a frame is pending, because the next packet would replace the
        // picture that UploadFrame has yet to fetch from the decoder.
        if (!m_frameReady && d.decoderMade && ogg_stream_packetout(&d.theoraStream, &d.packet) > 0 &&
            theora_decode_packetin(&d.decoder, &d.packet) == 0) {
            m_granule = d.decoder.granulepos;
            // In seconds, the unit of Clock().
            m_frameTime = theora_granule_time(&d.decoder, m_granule);
            m_frameReady = true;
        }
        if (!m_frameReady) {
            if (m_file >= 0)
                ReadBlock();
            // Every complete page is passed on; those of other streams in the file, such as sound,
            // are refused by their serial number.
            while (ogg_sync_pageout(&d.sync, &d.page) > 0)
                ogg_stream_pagein(&d.theoraStream, &d.page);
        }
    }
    if (m_frameReady) {
        m_idlePasses = 0;
        return true;
    }
    // Buffered pages can still give frames after the last read, so the video ends only after
    // IDLE_PASSES_TO_END passes without one; each ready frame sets the count back to 0.
    if (m_fileAtEnd) {
        if (++m_idlePasses >= IDLE_PASSES_TO_END) {
            // The thread cannot call Stop itself, as Stop would make it wait for its own end.
            m_ended = true;
            return true;
        }
    }
    return false;
}

void TexAnimVideoOgg::DecoderLoop()
{
    olk::CAssertReturnScope scope;
    std::unique_lock<std::mutex> lock(m_waitMutex);
    while (!m_endThread) {
        // The mutex is free during the pass, so waking or ending the thread does not have to wait
        // for a frame to be decoded.
        lock.unlock();
        const bool wait = DecodePass();
        lock.lock();
        if (wait) {
            // A wake-up that arrives during the pass stays in m_wakeUp and ends this wait at once
            // instead of being lost.
            m_wake.wait(lock, [this] { return m_endThread || m_wakeUp; });
            m_wakeUp = false;
        }
    }
}

void TexAnimVideoOgg::ResumeDecoder()
{
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_wakeUp = true;
    }
    m_wake.notify_one();
}

void TexAnimVideoOgg::EndDecoderThread()
{
    if (!m_thread)
        return;
    {
        // Set under the mutex, so that it cannot fall between the thread's test of the flag and
        // its sleep, where the notification would be missed.
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_endThread = true;
    }
    m_wake.notify_one();
    m_thread->Join();
    m_thread.reset();
    // Both flags are cleared so that a thread started later does not end or wake because of them.
    m_endThread = false;
    m_wakeUp = false;
}

// Ends playback in three steps: mark the video as stopped, join the thread, then close the stream
// and reset the clocks. The next Play opens the file again and starts from its beginning.
void TexAnimVideoOgg::Stop()
{
    if (!m_running)
        return;
    {
        Section section(*m_lock);
        m_running = false;
        m_ended = false;
    }
    // The thread is asked to end and joined outside the lock, so that it can finish its pass.
    EndDecoderThread();
    {
        Section section(*m_lock);
        CloseStream();
        m_frameTime = 0.0;
        m_granule = -1;
        // A negative start makes Clock() begin again at 0.
        m_clockStart = -1;
        m_time = 0.0f;
        m_frameReady = false;
        m_audioStarted = false;
        m_idlePasses = 0;
    }
    if (m_audioOn)
        StopAudio();
}

bool TexAnimVideoOgg::IsPlaying() const
{
    return m_running;
}

void TexAnimVideoOgg::Unload()
{
    if (m_running)
        Stop();
}

void TexAnimVideoOgg::Resume()
{
    if (!m_running)
        Play();
}

float TexAnimVideoOgg::GetLength() const
{
    return m_length;
}

float TexAnimVideoOgg::GetTime() const
{
    // Time since Start by the application's clock, independent of m_time and of the frame on show.
    return float(FrameTime() - m_startTime);
}

void TexAnimVideoOgg::SetLength(float length)
{
    m_length = length;
    // Keeps the time below the length by taking the next smaller float: 50 with a new length of 40
    // becomes just under 40.
    if (m_time >= length)
        m_time = std::nextafterf(length, 0.0f);
}

void TexAnimVideoOgg::SetLoop(bool loop)
{
    m_loop = loop;
}

void TexAnimVideoOgg::Pause()
{
    // File and thread are kept. The thread goes to sleep on its next pass, and Play wakes it.
    m_running = false;
}

void TexAnimVideoOgg::SetTime(float time)
{
    // Only stored; the frame on show follows Clock(), so this does not seek in the stream.
    if (IsBoundToNoClock())
        m_time = time;
}

// Seconds of playback, 0 at the first reading. A gap of more than a second between readings is not
// counted, so the video does not rush after a long halt: with a start of 1000, a last reading of
// 5000 and now 9000, the start moves to 5000 and the clock stays at 4 s. A gap of 400 ms counts as
// played.
double TexAnimVideoOgg::Clock()
{
    const int64_t now = int64_t(s_wallClock ? s_wallClock() : SystemMilliseconds());
    if (m_clockStart < 0)
        m_clockStart = now;
    else if (now - s_lastReading > 1000)
        m_clockStart += now - s_lastReading;
    s_lastReading = now;
    return double(now - m_clockStart) * 0.001;
}

void TexAnimVideoOgg::Advance(float)
{
    // Tested before m_running and outside m_lock, since Stop takes the lock itself and joins the
    // thread.
    if (m_ended) {
        Stop();
        return;
    }
    if (!m_running)
        return;
    bool uploaded = false;
    {
        Section section(*m_lock);
        const double clock = Clock();
        // A frame that is not yet due stays pending, and the thread sleeps meanwhile. One call
        // shows one frame at most.
        if (m_frameReady && clock >= m_frameTime) {
            UploadFrame();
            uploaded = true;
        }
    }
    // Woken only after the lock is released, so the thread does not run straight into it.
    if (uploaded)
        ResumeDecoder();
}

// Converts the pending frame from YUV to the texture's pixel layout and frees the slot for the
// next one. The caller must hold m_lock, because the planes read here belong to the decoder.
void TexAnimVideoOgg::UploadFrame()
{
    TextureManager* textures = m_manager ? m_manager->GetTextureManager() : nullptr;
    RawImageBase* image = textures ? textures->GetTextureImage(m_textureIndex) : nullptr;
    if (image && image->GetPixels() && m_decoding) {
        Decoding& d = *m_decoding;
        yuv_buffer yuv{};
        if (theora_decode_YUVout(&d.decoder, &yuv) == 0) {
            const ConversionTables& t = Tables();
            const int pictureWidth = int(d.info.frame_width);
            const int pictureHeight = int(d.info.frame_height);
            const int offsetX = int(d.info.offset_x);
            const int offsetY = int(d.info.offset_y);
            const int bpp = m_bytesPerPixel;
            // At 256 pixels of 3 bytes a row takes 768 bytes, so a buffer of 98304 bytes holds 128
            // rows. A row size of 0 gives no rows rather than a division by zero.
            const int64_t rowBytes = int64_t(m_width) * bpp;
            const int64_t bufferBytes = image->GetPixelBytes();
            // Only what fits in the texture: rows past its height or pixels past its width are left out.
            const int rows = int(std::min<int64_t>({pictureHeight, m_height, rowBytes > 0 ? bufferBytes / rowBytes : 0}));
            const int columns = std::min(pictureWidth, m_width);
            uint8_t* pixels = image->GetPixels();
            for (int i = 0; i < rows; ++i) {
                // The visible picture lies inside a larger coded frame, so reading starts at its
                // offset. The chroma planes are half as large in both directions: with an offset
                // of 8, picture row 5 is luma row 13 and chroma row 4 + 2 = 6.
                const unsigned char* ySource = yuv.y + int64_t(offsetY + i) * yuv.y_stride + offsetX;
                const int64_t chromaRow = int64_t(offsetY / 2 + i / 2);
                const unsigned char* uSource = yuv.u + chromaRow * yuv.uv_stride + offsetX / 2;
                const unsigned char* vSource = yuv.v + chromaRow * yuv.uv_stride + offsetX / 2;
                uint8_t* out = pixels + int64_t(i) * rowBytes;
                // No sample is ever -1, so the first pixel of a row is converted in any case;
                // after that, equal neighbours reuse the last colour.
                int lastY = -1, lastU = -1, lastV = -1;
                uint8_t r = 0, g = 0, b = 0;
                for (int j = 0; j < columns; ++j) {
                    const int y = ySource[j];
                    // One chroma sample for each group of four pixels: a speed choice of the conversion.
                    const int chroma = 2 * (j / 4);
                    const int u = uSource[chroma];
                    const int v = vSource[chroma];
                    if (y != lastY || u != lastU || v != lastV) {
                        r = Clamp255(t.luma[y] + t.redV[v]);
                        g = Clamp255(t.luma[y] + t.greenU[u] + t.greenV[v]);
                        b = Clamp255(t.luma[y] + t.blueU[u]);
                        lastY = y;
                        lastU = u;
                        lastV = v;
                    }
                    uint8_t* p = out + int64_t(j) * bpp;
                    if (bpp == 2) {
                        // GL_RGBA with GL_UNSIGNED_SHORT_5_5_5_1, stored little-endian.
                        const uint16_t packed = uint16_t(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | 1);
                        // Pure red packs to 0xF801 and is stored as 0x01, 0xF8; the lowest bit is
                        // the opaque alpha.
                        p[0] = uint8_t(packed & 0xFF);
                        p[1] = uint8_t(packed >> 8);
                    } else {
                        p[0] = r;
                        p[1] = g;
                        p[2] = b;
                        if (bpp == 4)
                            p[3] = 255;
                    }
                }
            }
            textures->Invalidate(m_textureIndex);
        }
    }
    // Done even if there was no image or the conversion failed, as DecodePass takes no further
    // packet while this is set.
    m_frameReady = false;
    m_uploadedTime = m_frameTime;
    ++m_uploadedFrames;
    // Sound opened by StartAudio begins only with the first uploaded frame, so it does not run
    // ahead while the first frames are decoded.
    if (m_audioOn && !m_audioStarted && m_streams) {
        m_streams->PlayStream(m_streamId, m_emitterId);
        m_audioStarted = true;
    }
}

// Opens the sound stream and its emitter but does not play them yet. Does nothing without an
// engine or when sound is already open, which a callback index of 0 or more shows, so repeated
// starts make no second emitter.
void TexAnimVideoOgg::StartAudio()
{
    ISoundHost* host = GetSoundHost();
    NewSoundEngine* engine = host ? host->GetSoundEngine() : nullptr;
    if (!engine || m_shutdownCallback >= 0)
        return;
    olk::CAssertReturnScope scope;
    // If the engine shuts down first, this callback makes the video give up its stream and
    // emitter; playback goes on without sound.
    m_shutdownCallback = engine->AddShutdownCallback(&TexAnimVideoOgg::StopAudio, this);
    m_soundEngine = engine;
    m_emitterId = engine->CreateEmitter(true);
    engine->SetEmitterRelative(m_emitterId, true);
    engine->ApplyEmitter(m_emitterId);
    m_streams = std::make_unique<SoundStreamManager>();
    m_streams->Start(engine, false);
    m_streamId = m_streams->OpenStream(olk::CAString(m_audioFileName.c_str()));
}

void TexAnimVideoOgg::StopAudio(void* video)
{
    static_cast<TexAnimVideoOgg*>(video)->StopAudio();
}

// Reached from Stop, the destructor and the engine's shutdown callback. The index is set to -1 at
// the end, so a second call does nothing.
void TexAnimVideoOgg::StopAudio()
{
    if (!m_audioOn || m_shutdownCallback < 0)
        return;
    olk::CAssertReturnScope scope;
    if (m_streams) {
        // The stream is stopped and closed before the emitter it plays on is released.
        m_streams->StopStream(m_streamId);
        m_streams->CloseStream(m_streamId);
        m_streams->Stop(true);
        m_streams.reset();
    }
    m_streamId = 0;
    // The engine remembered by StartAudio is used, since the emitter and the callback belong to
    // that one.
    if (m_soundEngine) {
        m_soundEngine->ReleaseEmitter(m_emitterId);
        m_soundEngine->RemoveShutdownCallback(m_shutdownCallback);
    }
    m_emitterId = 0;
    m_soundEngine = nullptr;
    m_shutdownCallback = -1;
    m_audioStarted = false;
}

void TexAnimVideoOgg::ReportMemory(MemoryUsageReport& report) const
{
    TexAnimBasic::ReportMemory(report);
}
