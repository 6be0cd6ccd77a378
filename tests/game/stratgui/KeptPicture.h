// A picture the running tests kept (TESSARINE_PICTURE_DIR/<name>.png), read once, with its pixels
// by window coordinates counted from the top left as the controls are placed.
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

class KeptPicture
{
public:
    explicit KeptPicture(const std::string& name)
    {
        FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, (std::string(TESSARINE_PICTURE_DIR) + "/" + name + ".png").c_str(), 0);
        if (!bitmap)
            return;
        m_width = int(FreeImage_GetWidth(bitmap));
        m_height = int(FreeImage_GetHeight(bitmap));
        m_pixels.resize(size_t(m_width) * size_t(m_height));
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                RGBQUAD c{};
                FreeImage_GetPixelColor(bitmap, unsigned(x), unsigned(m_height - 1 - y), &c);
                m_pixels[size_t(y) * size_t(m_width) + size_t(x)] =
                    uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
            }
        FreeImage_Unload(bitmap);
    }
    bool Loaded() const { return !m_pixels.empty(); }
    uint32_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return 0xFF000000u;
        return m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
    }
    // How many pixels of a rectangle differ from a colour by more than a distance (the sum of the
    // three channels' differences).
    int CountAwayFrom(int x0, int y0, int w, int h, uint32_t colour, int distance) const
    {
        int count = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (Distance(At(x, y), colour) > distance)
                    ++count;
        return count;
    }
    // How many pixels of a rectangle are lighter than a colour by more than an amount (the sum of
    // the three channels); with a negative amount, how many are darker by more than its size.
    int CountLighter(int x0, int y0, int w, int h, uint32_t colour, int by) const
    {
        const int base = Sum(colour);
        int count = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const int difference = Sum(At(x, y)) - base;
                if (by >= 0 ? difference > by : difference < by)
                    ++count;
            }
        return count;
    }
    static int Sum(uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }
    static int Distance(uint32_t a, uint32_t b)
    {
        int sum = 0;
        for (int shift : {16, 8, 0})
            sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        return sum;
    }

private:
    int m_width = 0, m_height = 0;
    std::vector<uint32_t> m_pixels;
};

