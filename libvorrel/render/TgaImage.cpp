/*
 * Makes a single-colour picture in memory and turns it into the bytes of a TGA file by way of the
 * texture loader's TGAImage. The constructor fills the header and the tight pixel rows, Encode
 * copies those rows into a TGAImage and patches the encoded header, and WriteFile stores the
 * result. Refused constructor arguments leave the pixels empty, which Encode answers with no bytes
 * and WriteFile with -2.
 */
#include "libvorrel/render/TgaImage.h"

#include "platform/PlatFile.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

TgaImage::TgaImage(int width, int height, int bitsPerPixel, uint8_t red, uint8_t green, uint8_t blue)
{
    // The header holds each side in 16 bits, hence the limit of 0xFFFF.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return;
    m_header.imageType = 2;
    m_header.width = static_cast<uint16_t>(width);
    m_header.height = static_cast<uint16_t>(height);
    m_header.pixelDepth = static_cast<uint8_t>(bitsPerPixel);
    // An image of 3 x 2 pixels at 24 bits takes 3 * 24 * 2 / 8 = 18 bytes.
    m_dataSize = static_cast<uint32_t>(uint64_t(width) * uint64_t(bitsPerPixel) * uint64_t(height) / 8);
    m_data.assign(m_dataSize, 0);
    if (bitsPerPixel == 8)
        return;
    const size_t pixelBytes = size_t(bitsPerPixel / 8);
    for (size_t at = 0; at + pixelBytes <= m_data.size(); at += pixelBytes) {
        m_data[at] = blue;
        m_data[at + 1] = green;
        m_data[at + 2] = red;
    }
}

std::vector<uint8_t> TgaImage::Encode() const
{
    if (m_data.empty())
        return {};
    const int width = m_header.width;
    const int height = m_header.height;
    const int bytesPerPixel = m_header.pixelDepth / 8;
    const int format = bytesPerPixel == 1 ? GL_ALPHA : bytesPerPixel == 3 ? GL_BGR : GL_BGRA;
    const int internalFormat = bytesPerPixel == 1 ? GL_ALPHA8 : bytesPerPixel == 3 ? GL_RGB8 : GL_RGBA8;
    TGAImage image;
    if (image.Create(width, height, bytesPerPixel, bytesPerPixel, false, GL_UNSIGNED_BYTE, 0, format, internalFormat,
                     false, true, false) != 0)
        return {};
    // The texture image pads its rows to four bytes; this image keeps them tight.
    const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    // Rows have to be copied one at a time, since the strides differ: 3 pixels of 24 bits are 9
    // bytes here and 12 in the padded image.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.GetPixels() + size_t(y) * size_t(image.GetRowSize()), m_data.data() + size_t(y) * rowBytes,
                    rowBytes);
    std::vector<uint8_t> bytes = image.EncodeFile();
    // Bytes 2 and 17 are overwritten below, so the whole 18-byte header must be there.
    if (bytes.size() < 18)
        return {};
    // Whatever the depth, the header says true colour with the origin at the bottom left.
    bytes[2] = m_header.imageType;
    bytes[17] = m_header.descriptor;
    return bytes;
}

int TgaImage::WriteFile(const char* fileName) const
{
    if (fileName == nullptr)
        return -1;
    const std::string path = plat::file::ResolvePath(fileName);
    const int fd = plat::file::OpenFile(path.c_str(), false, true, true, true, false);
    if (fd < 0)
        return -1;
    const std::vector<uint8_t> bytes = Encode();
    // With nothing encoded, written is -1 against a size of 0, so the comparison below fails and
    // gives -2.
    const int64_t written = bytes.empty() ? -1 : plat::file::WriteAll(fd, bytes.data(), int64_t(bytes.size()));
    // The file is closed even after a failed write, and a failing close counts as a failed write.
    const bool closed = plat::file::CloseFile(fd) == 0;
    return written == int64_t(bytes.size()) && closed ? 0 : -2;
}
