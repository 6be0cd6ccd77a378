// WAV files as the sound engine takes them from the global archive: whole into a buffer (samples),
// the header alone (a sample's length), streamed in pieces with a rewind (streams); and the same
// bytes parsed as a file image in memory, with and without a copy of the samples.
#include "fuzz/FuzzSupport.h"
#include "fuzz/SoundSeeds.h"
#include "libvorrel/multimedia/WAVFile.h"

#include <vector>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    using soundseeds::Wav;
    fuzzsupport::WriteFile("mono8", Wav(WAVFile::KIND_PCM, 1, 11025, 8, 301));
    fuzzsupport::WriteFile("stereo16", Wav(WAVFile::KIND_PCM, 2, 22050, 16, 512, "INFOtext", 2));
    fuzzsupport::WriteFile("ima4", Wav(WAVFile::KIND_EXTENSIBLE, 1, 22050, 4, 256));
    fuzzsupport::WriteFile("oddlist", Wav(WAVFile::KIND_PCM, 1, 8000, 16, 64, "odd"));
}

namespace {

// Touches every byte the file object says it holds, so that a size larger than the buffer shows.
unsigned Sum(const uint8_t* bytes, unsigned size)
{
    unsigned sum = 0;
    for (unsigned i = 0; bytes && i < size; ++i)
        sum += bytes[i];
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("sound.wav", data, size);
    volatile unsigned sink = 0;
    {
        WAVFile file(olk::g_vfs, "sound.wav");
        if (file.LoadWhole() && file.GetFormat() != 0)
            sink = sink + Sum(file.GetData(), file.GetDataSize()) + unsigned(file.GetLengthMs());
    }
    {
        WAVFile file(olk::g_vfs, "sound.wav");
        if (file.Exists() && file.Open(false) && file.ParseHeader())
            sink = sink + unsigned(file.GetLengthMs());
        file.Close();
    }
    {
        WAVFile file(olk::g_vfs, "sound.wav");
        if (file.Open(true) && file.GetFormat() != 0) {
            std::vector<uint8_t> buffer(4096);
            for (int pass = 0; pass < 2; ++pass) {
                for (int piece = 0; piece < 64; ++piece) {
                    const unsigned got = file.Read(buffer.data(), unsigned(buffer.size()));
                    if (got == 0)
                        break;
                    sink = sink + Sum(buffer.data(), got) + unsigned(file.GetRemainingSeconds());
                }
                file.Rewind();
            }
        }
        file.Close();
    }
    for (bool copy : {false, true}) {
        WAVFile file(olk::g_vfs, "memory.wav");
        if (file.ParseMemory(data, size, copy) && copy)
            sink = sink + Sum(file.GetData(), file.GetDataSize());
        sink = sink + unsigned(file.GetRemainingSeconds());
    }
    return 0;
}
