#pragma once

#include "libvorrel/render/images/TGAImage.h"

#include <cstdint>
#include <vector>

// The uncompressed Truevision TGA image behind screenshots: an 18-byte header (image type 2, no ID, no
// colour map, origin at the bottom left) and the pixel rows without padding, blue-green-red bytes.
// The pixels are the image's own. The bytes of a file come from the texture loader's TGA encoder so
// that both write one layout.
class TgaImage
{
public:
    // bitsPerPixel 8, 24 or 32; every pixel starts as blue, green, red (8-bit pixels as 0, the fourth
    // byte of 32-bit pixels as 0). Other depths or sides outside 1 to 65,535 give an empty image.
    TgaImage(int width, int height, int bitsPerPixel, uint8_t red, uint8_t green, uint8_t blue);

    // 0; -1 when the file cannot be created (nothing is written), -2 when the pixels could not be
    // written. The path may use '\' or '/'.
    int WriteFile(const char* fileName) const;

    // The header and pixels as WriteFile puts them out; empty for an empty image.
    std::vector<uint8_t> Encode() const;

    uint8_t* GetData() { return m_data.data(); }
    const uint8_t* GetData() const { return m_data.data(); }
    uint32_t GetDataSize() const { return m_dataSize; }
    const TGAImage::Header& GetHeader() const { return m_header; }

private:
    uint32_t m_dataSize = 0;   // width x bits x height / 8
    TGAImage::Header m_header;
    std::vector<uint8_t> m_data;
};
