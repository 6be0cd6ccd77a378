// Ogg Vorbis files as the music streams take them from the global archive: opened with their header,
// decoded piece by piece with the remaining time asked after each piece, rewound and decoded again;
// and the header alone opened on a second object.
#include "fuzz/FuzzSupport.h"
#include "fuzz/SoundSeeds.h"
#include "libvorrel/multimedia/OGGFile.h"

#include <vector>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("mono", soundseeds::Ogg(1, 8000, 440, 0.3));
    fuzzsupport::WriteFile("stereo", soundseeds::Ogg(2, 11025, 300, 0.2));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("music.ogg", data, size);
    volatile unsigned sink = 0;
    {
        OGGFile file(olk::g_vfs, "music.ogg");
        if (file.Open(true) && file.GetFormat() != 0) {
            std::vector<uint8_t> buffer(16384);
            for (int pass = 0; pass < 2; ++pass) {
                // A bound on the pieces: a short input still decodes to at most a few seconds.
                for (int piece = 0; piece < 256; ++piece) {
                    const unsigned got = file.Read(buffer.data(), unsigned(buffer.size()));
                    sink = sink + got + unsigned(file.GetRemainingSeconds());
                    if (got == 0)
                        break;
                }
                file.Rewind();
            }
        }
        file.Close();
    }
    {
        OGGFile file(olk::g_vfs, "music.ogg");
        if (file.Exists() && file.Open(false) && file.ParseHeader())
            sink = sink + unsigned(file.GetLengthSeconds()) + file.GetDataSize();
    }
    return 0;
}
