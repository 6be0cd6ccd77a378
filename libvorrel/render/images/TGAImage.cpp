/*
 * Moves raw images between memory and uncompressed TGA data, keeping a TGA header beside the pixel
 * layout of the base class. Load checks the header, maps the pixel depth to GL formats and reads
 * the rows into a new buffer, and only then replaces the image's state. Create makes up a header
 * that fits the requested pixel size. EncodeFile goes the other way and turns header and rows into
 * one byte vector.
 */
#include "libvorrel/render/images/TGAImage.h"

#include "libvorrel/render/images/ImageFile.h"
#include "olk/ByteIO.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

int TGAImage::Create(int width, int height, int components, int bytesPerPixel, bool packed, int type,
                     uint8_t fill, int format, int internalFormat, bool mipmapped, bool leaveUnfilled,
                     bool noStorage)
{
    m_header = Header{};
    // Image type 3 is uncompressed grey, 2 uncompressed true colour.
    m_header.imageType = bytesPerPixel == 1 ? 3 : 2;
    m_header.pixelDepth = static_cast<uint8_t>(bytesPerPixel * 8);
    // The low four bits of the descriptor count the alpha bits, so a 4-byte pixel gets 8.
    m_header.descriptor = bytesPerPixel == 4 ? 8 : 0;
    m_header.width = static_cast<uint16_t>(width);
    m_header.height = static_cast<uint16_t>(height);
    return RawImageBase::Create(width, height, components, bytesPerPixel, packed, type, fill, format,
                                internalFormat, mipmapped, leaveUnfilled, noStorage);
}

// Everything is read into locals first, so a return of -1 leaves the previous image and header as
// they were.
int TGAImage::Load(const char* fileName, bool mipmapped, int eightBitMode, bool topDown)
{
    ImageFile file;
    if (!file.Open(fileName))
        return -1;
    Header header;
    // The fields are read one by one in file order, and the optional ID text after them is skipped
    // so that the next byte is the first pixel.
    if (!file.ReadU8(header.idLength) || !file.ReadU8(header.colourMapType) || !file.ReadU8(header.imageType) ||
        !file.ReadU16(header.colourMapFirst) || !file.ReadU16(header.colourMapLength) ||
        !file.ReadU8(header.colourMapEntrySize) || !file.ReadU16(header.xOrigin) ||
        !file.ReadU16(header.yOrigin) || !file.ReadU16(header.width) || !file.ReadU16(header.height) ||
        !file.ReadU8(header.pixelDepth) || !file.ReadU8(header.descriptor) || !file.Skip(header.idLength))
        return -1;
    // Colour-mapped and run-length encoded files (types 1, 9, 10 and 11) are refused.
    if (header.colourMapType != 0 || (header.imageType != 2 && header.imageType != 3))
        return -1;
    if (!IsPowerOfTwoSide(header.width) || !IsPowerOfTwoSide(header.height))
        return -1;

    int internalFormat, format, type = GL_UNSIGNED_BYTE, components;
    bool packed = false;
    // TGA stores blue first, so the BGR formats let the rows be kept as they are in the file. A
    // 16-bit pixel is one packed word with blue in the low five bits and alpha on top, hence four
    // components in two bytes.
    switch (header.pixelDepth) {
    case 8:
        internalFormat = eightBitMode == 4 ? GL_LUMINANCE8 : GL_ALPHA8;
        format = eightBitMode == 4 ? GL_LUMINANCE : GL_ALPHA;
        components = 1;
        break;
    case 16:
        internalFormat = GL_RGB5_A1;
        format = GL_BGRA;
        type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        components = 4;
        packed = true;
        break;
    case 24:
        internalFormat = GL_RGB8;
        format = GL_BGR;
        components = 3;
        break;
    case 32:
        internalFormat = GL_RGBA8;
        format = GL_BGRA;
        components = 4;
        break;
    default:
        return -1;
    }

    const int width = header.width, height = header.height;
    // rowSize is the stride in memory, fileRow the unpadded length in the file: 2 pixels of 24
    // bits take 6 bytes there.
    const int64_t rowSize = RowBytes(width, header.pixelDepth, components, packed);
    const int64_t fileRow = int64_t(width) * header.pixelDepth / 8;
    // Tested before the allocation, so that a file that is too short costs no buffer.
    if (fileRow * height > file.Remaining())
        return -1;
    // The GL wants row 0 at the bottom; bit 5 of the descriptor says the file starts at the top.
    bool reverse = (header.descriptor & 0x20) != 0;
    // Asking for top-down order flips the choice: a file that starts at the top is then stored as
    // it comes. Without it, row 0 of such a file with 4 rows lands in row 3.
    if (topDown)
        reverse = !reverse;
    // The trailing () zeroes the buffer, so bytes of a row beyond fileRow are zero.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[rowSize * height]());
    for (int y = 0; y < height; ++y) {
        const int target = reverse ? height - 1 - y : y;
        if (!file.ReadExact(pixels.get() + target * rowSize, fileRow))
            return -1;
    }

    // Nothing below returns an error; from here on the new image replaces the old one.
    ResetLayout();
    m_header = header;
    m_bitsPerPixel = header.pixelDepth;
    m_components = components;
    m_packed = packed;
    m_compressed = false;
    m_blockSize = 0;
    m_internalFormat = internalFormat;
    m_format = format;
    m_type = type;
    m_width = width;
    m_height = height;
    m_depth = 1;
    m_rowSize = static_cast<int32_t>(rowSize);
    m_pixels = std::move(pixels);
    m_pixelBytes = rowSize * height;
    m_dataSize = static_cast<int32_t>(m_pixelBytes);
    m_cubeMap = false;
    m_volume = false;
    m_mipmapped = false;
    if (mipmapped) {
        BuildMipmaps();
        m_mipmapped = true;
    }
    m_topDown = topDown;
    m_name = fileName;
    return 0;
}

std::vector<uint8_t> TGAImage::EncodeFile()
{
    std::vector<uint8_t> bytes;
    if (!m_pixels || m_width <= 0 || m_height <= 0 || m_width > 0xFFFF || m_height > 0xFFFF)
        return bytes;
    if ((m_format == GL_RGB || m_format == GL_RGBA) && m_bitsPerPixel == 24) {
        for (int y = 0; y < m_height; ++y) {
            uint8_t* row = m_pixels.get() + int64_t(y) * m_rowSize;
            for (int x = 0; x < m_width; ++x)
                std::swap(row[x * 3], row[x * 3 + 2]);
        }
    }
    // Depth and size are taken from the current layout, so that they agree with the rows that
    // follow the header.
    m_header.pixelDepth = static_cast<uint8_t>(m_bitsPerPixel);
    m_header.width = static_cast<uint16_t>(m_width);
    m_header.height = static_cast<uint16_t>(m_height);
    const int64_t fileRow = int64_t(m_width) * m_bitsPerPixel / 8;
    // The last row needs no padding: two rows of 6 bytes with a stride of 8 need 8 + 6 = 14 bytes.
    // A smaller buffer gives an empty result.
    if (fileRow > m_rowSize || int64_t(m_rowSize) * (m_height - 1) + fileRow > m_pixelBytes)
        return bytes;
    bytes.reserve(18 + fileRow * m_height);
    const Header& h = m_header;
    // Written field by field because the struct can have alignment padding in memory, while the
    // file's 18 bytes have none.
    olk::ByteWriter out(bytes);
    out.WriteU8(h.idLength);
    out.WriteU8(h.colourMapType);
    out.WriteU8(h.imageType);
    out.WriteU16(h.colourMapFirst);
    out.WriteU16(h.colourMapLength);
    out.WriteU8(h.colourMapEntrySize);
    out.WriteU16(h.xOrigin);
    out.WriteU16(h.yOrigin);
    out.WriteU16(h.width);
    out.WriteU16(h.height);
    out.WriteU8(h.pixelDepth);
    out.WriteU8(h.descriptor);
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* row = m_pixels.get() + int64_t(y) * m_rowSize;
        bytes.insert(bytes.end(), row, row + fileRow);
    }
    return bytes;
}

int TGAImage::Write(MDSOutStream*)
{
    return -1;
}
