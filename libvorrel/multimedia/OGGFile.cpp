/*
 * Decodes Ogg Vorbis music to 16-bit PCM through vorbisfile, which does its file access through
 * four static callbacks on the virtual file system handle. ParseHeader needs an open handle; it
 * attaches the decoder and fills in length, rate and format. Read then pulls PCM until the stream
 * ends, and Rewind makes it readable again. The m_decoderOpen flag tells whether the decoder holds
 * state that ov_clear must free.
 */
#include "libvorrel/multimedia/OGGFile.h"

#include "libvorrel/multimedia/SoundReport.h"
#include "olk/CVirtualFileSystem.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

OGGFile::OGGFile(olk::CVirtualFileSystem* fs, const char* fileName)
    : MusicFile(fs, fileName), m_decoder(std::make_unique<OggVorbis_File>())
{
    std::memset(m_decoder.get(), 0, sizeof(OggVorbis_File));
}

OGGFile::~OGGFile()
{
    OGGFile::Close();
}

void OGGFile::ClearDecoder()
{
    if (m_decoderOpen) {
        ov_clear(m_decoder.get());   // closes nothing: the close callback is not given
        m_decoderOpen = false;
    }
    std::memset(m_decoder.get(), 0, sizeof(OggVorbis_File));
}

void OGGFile::Close()
{
    ClearDecoder();
    MusicFile::Close();
}

size_t OGGFile::ReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    auto* self = static_cast<OGGFile*>(source);
    // Capping at INT_MAX keeps the int cast valid; a failed read returns 0, which vorbisfile takes
    // as end of data.
    const size_t total = size * count;
    if (self->m_handle == -1 || total == 0)
        return 0;
    const int got = self->m_fs->Read(self->m_handle, buffer, int(total > INT_MAX ? INT_MAX : total));
    return got > 0 ? size_t(got) / (size ? size : 1) : 0;
}

int OGGFile::SeekCallback(void* source, int64_t offset, int origin)
{
    auto* self = static_cast<OGGFile*>(source);
    // An offset that does not fit an int is refused, since the cast would seek to a wrong place.
    if (self->m_handle == -1 || offset > INT_MAX || offset < INT_MIN)
        return -1;
    return self->m_fs->Seek(self->m_handle, int(offset), origin) < 0 ? -1 : 0;
}

int OGGFile::CloseCallback(void*)
{
    return 0;   // the handle belongs to the file object and is closed by Close
}

long OGGFile::TellCallback(void* source)
{
    auto* self = static_cast<OGGFile*>(source);
    return self->m_handle == -1 ? -1 : self->m_fs->Tell(self->m_handle);
}

bool OGGFile::ParseHeader()
{
    if (m_handle == -1) {
        SOUND_REPORT("trying to read unopend file\n");
        return false;
    }
    ClearDecoder();
    const ov_callbacks callbacks = {&OGGFile::ReadCallback, &OGGFile::SeekCallback, &OGGFile::CloseCallback,
                                    &OGGFile::TellCallback};
    // The object itself is the data source, which the callbacks cast back. On failure
    // m_decoderOpen stays false, so ov_clear never runs on a decoder that did not open.
    if (ov_open_callbacks(this, m_decoder.get(), nullptr, 0, callbacks) != 0) {
        std::memset(m_decoder.get(), 0, sizeof(OggVorbis_File));
        SOUND_REPORT("\"%s\": not an ogg vorbis file\n", m_fileName.GetBuffer() ? m_fileName.GetBuffer() : "");
        return false;
    }
    m_decoderOpen = true;
    vorbis_info* info = ov_info(m_decoder.get(), -1);
    if (!info) {
        ClearDecoder();
        return false;
    }
    const double total = ov_time_total(m_decoder.get(), -1);
    m_length = total > 0 ? int(total) : 0;
    m_frequency = int(info->rate);
    m_format = info->channels == 1 ? SOUND_FORMAT_MONO16 : SOUND_FORMAT_STEREO16;
    const int size = m_fs->Length(m_handle);
    // This is the compressed file size, while m_readPosition counts decoded bytes, so the two
    // cannot be compared.
    m_dataSize = size > 0 ? unsigned(size) : 0;
    m_dataOffset = 0;
    m_readPosition = 0;
    m_ended = false;
    return true;
}

unsigned OGGFile::Read(void* buffer, unsigned max)
{
    if (m_handle == -1 || !m_decoderOpen || m_ended || !buffer)
        return 0;
    char* out = static_cast<char*>(buffer);
    unsigned count = 0;
    // ov_read often returns less than asked, so the loop goes on until max bytes, the end or an
    // error. An error leaves m_ended false, so a later call can continue.
    while (count < max) {
        int section = 0;
        const unsigned want = std::min<unsigned>(max - count, 1u << 20);
        const long got = ov_read(m_decoder.get(), out + count, int(want), 0, 2, 1, &section);
        if (got < 0)
            break;   // a hole or a broken link: hand over what was decoded
        if (got == 0) {
            m_ended = true;
            break;
        }
        count += unsigned(got);
    }
    m_readPosition += count;
    return count;
}

void OGGFile::Rewind()
{
    if (m_handle == -1)
        return;
    MusicFile::Rewind();
    m_ended = false;
    if (m_decoderOpen)
        ov_time_seek(m_decoder.get(), 0.0);
}

int OGGFile::GetRemainingSeconds()
{
    // m_length holds whole seconds: a 0.8 s stream has length 0 and reports 0 here.
    if (!m_decoderOpen || m_length == 0)
        return 0;
    const double left = ov_time_total(m_decoder.get(), -1) - ov_time_tell(m_decoder.get());
    return left > 0 ? int(left) : 0;
}
