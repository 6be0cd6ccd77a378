#pragma once

#include "libvorrel/render/images/RawImageBase.h"

// A raw image read from or written to an uncompressed Truevision TGA file (true colour or grey,
// 8, 16, 24 or 32 bits, power-of-two sides up to 4096). Rows are stored bottom-up as the GL wants
// them unless top-down order is asked for.
class TGAImage : public RawImageBase
{
public:
    struct Header
    {
        uint8_t idLength = 0;
        uint8_t colourMapType = 0;
        uint8_t imageType = 0;
        uint16_t colourMapFirst = 0;
        uint16_t colourMapLength = 0;
        uint8_t colourMapEntrySize = 0;
        uint16_t xOrigin = 0;
        uint16_t yOrigin = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t pixelDepth = 0;
        uint8_t descriptor = 0;
    };

    int Create(int width, int height, int components, int bytesPerPixel, bool packed, int type, uint8_t fill,
               int format, int internalFormat, bool mipmapped, bool leaveUnfilled, bool noStorage) override;
    // eightBitMode 4 makes 8-bit images luminance, any other value alpha.
    int Load(const char* fileName, bool mipmapped, int eightBitMode, bool topDown) override;
    int Write(MDSOutStream* out) override;
    bool IsTopDown() const override { return m_topDown; }

    const Header& GetHeader() const { return m_header; }

    // The 18 header bytes and the unpadded rows of level 0, as Write puts them out; swaps red and blue
    // of 24-bit RGB images in place first. Empty without pixels.
    std::vector<uint8_t> EncodeFile();

private:
    Header m_header;
    bool m_powerOfTwo = true;
    bool m_topDown = false;
};
