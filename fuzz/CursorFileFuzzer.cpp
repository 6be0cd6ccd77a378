// Cursor files as a patch archive can ship them: the same bytes decoded as a static cursor and as an
// animated one, inside the returning scope, as the cursor set reads them.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/gui/cursors/GUICursorFile.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// A 2 x 2 32-bit image with its mask, behind the 22-byte icon header.
std::string Icon(uint32_t colour)
{
    std::string image;
    PutU32(image, 40);
    PutU32(image, 2);
    PutU32(image, 4);
    PutU32(image, 1 | (32u << 16));
    for (int i = 0; i < 6; ++i)
        PutU32(image, 0);
    for (int i = 0; i < 4; ++i)
        PutU32(image, colour);
    PutU32(image, 0x40000000u);
    PutU32(image, 0);
    std::string out;
    PutU32(out, 0x00020000u);
    PutU32(out, 0x02020001u);
    out += std::string(2, '\0');
    PutU32(out, 0x00010001u);
    PutU32(out, uint32_t(image.size()));
    PutU32(out, 22);
    return out + image;
}

std::string Chunk(const char* id, const std::string& body)
{
    std::string out(id, 4);
    PutU32(out, uint32_t(body.size()));
    return out + body;
}

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("arrow.cur", Icon(0xFF112233u));
    std::string header;
    for (uint32_t v : {36u, 2u, 2u, 0u, 0u, 0u, 0u, 4u, 1u})
        PutU32(header, v);
    std::string rates, sequence;
    PutU32(rates, 3), PutU32(rates, 6);
    PutU32(sequence, 1), PutU32(sequence, 0);
    const std::string frames = "fram" + Chunk("icon", Icon(0xFFFF0000u)) + Chunk("icon", Icon(0xFF00FF00u));
    fuzzsupport::WriteFile("busy.ani", Chunk("RIFF", "ACON" + Chunk("anih", header) + Chunk("LIST", frames) +
                                                         Chunk("rate", rates) + Chunk("seq ", sequence)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    CursorFileData decoded;
    DecodeStaticCursor(data, size, 0, "fuzz.cur", decoded);
    DecodeAnimatedCursor(data, size, "fuzz.ani", decoded);
    return 0;
}
