#pragma once

// The typed reads of a MESH block, shared by the plain and the animated mesh readers: every count is
// checked against the bytes left before anything is allocated, and in text every number must be a
// whole number token.

#include "libvorrel/core/Loader.h"

#include <cstdint>
#include <vector>

// Reads typed values and checks every count against the bytes left before anything is allocated:
// a binary value takes its width, a text value at least one character and a separator.
class MeshBlockReader
{
public:
    explicit MeshBlockReader(Loader& loader) : m_loader(loader), m_binary(dynamic_cast<BinLoader*>(&loader) != nullptr) {}

    bool IsBinary() const { return m_binary; }

    bool Fits(int64_t values, int width) const
    {
        if (values < 0)
            return false;
        if (values == 0)
            return true;
        const int64_t left = m_loader.Remaining();
        return m_binary ? values * width <= left : 2 * values - 1 <= left;
    }

    bool ReadFloats(std::vector<float>& out, int64_t count)
    {
        if (!Fits(count, 4))
            return false;
        out.resize(static_cast<size_t>(count));
        if (m_binary) {
            if (count > 0)
                m_loader.ReadFloats(out.data(), static_cast<int>(count));
            return true;
        }
        for (float& value : out) {
            value = m_loader.ReadFloat();
            if (!IsFloatToken(m_loader.TokenBuffer()))
                return false;
        }
        return true;
    }

    // count floats into out, each a whole float token in text; the caller has checked the room.
    bool ReadFloats(float* out, int count)
    {
        if (m_binary) {
            if (count > 0)
                m_loader.ReadFloats(out, count);
            return true;
        }
        for (int i = 0; i < count; ++i) {
            out[i] = m_loader.ReadFloat();
            if (!IsFloatToken(m_loader.TokenBuffer()))
                return false;
        }
        return true;
    }

    // One count or layout value; in text the token must be a whole number.
    bool ReadInt(int& out)
    {
        out = m_loader.ReadInt();
        return m_binary || IsIntToken(m_loader.TokenBuffer());
    }

    // Indices, as unsigned values; binary ones take the given width.
    bool ReadIndices(std::vector<uint32_t>& out, int count, int binaryWidth)
    {
        if (!Fits(count, m_binary ? binaryWidth : 1))
            return false;
        out.resize(static_cast<size_t>(count));
        if (m_binary && binaryWidth == 2) {
            std::vector<int16_t> narrow(static_cast<size_t>(count));
            if (count > 0)
                m_loader.ReadShorts(narrow.data(), count);
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<uint16_t>(narrow[i]);
            return true;
        }
        std::vector<int> wide(static_cast<size_t>(count));
        if (m_binary) {
            if (count > 0)
                m_loader.ReadInts(wide.data(), count);
        } else {
            for (int& value : wide)
                if (!ReadInt(value))
                    return false;
        }
        for (int i = 0; i < count; ++i) {
            if (wide[i] < 0)
                return false;
            out[i] = static_cast<uint32_t>(wide[i]);
        }
        return true;
    }

    // The next keyword of a sub-block; false at the end of the input (a sub-block never ends there).
    bool NextInSubBlock(int& keyword)
    {
        keyword = m_loader.ReadKeyword();
        return keyword != -1 || !m_loader.Eof();
    }

private:
    // The text loader reads any token as a number (a keyword or the end of the input as 0), so the
    // values a count promises are checked here: a count running into the next keyword or past the
    // end of the input is a broken block, not a run of zeros. The loader's own reads stay unchecked.
    static bool IsIntToken(const char* text)
    {
        text += *text == '-' || *text == '+';
        if (!IsDigit(*text))
            return false;
        while (IsDigit(*text))
            ++text;
        return *text == 0;
    }

    // A decimal with optional sign, fraction and exponent, or an infinity or NaN as the writer
    // spells them.
    static bool IsFloatToken(const char* text)
    {
        text += *text == '-' || *text == '+';
        if (EqualsNoCase(text, "inf") || EqualsNoCase(text, "infinity") || EqualsNoCase(text, "nan"))
            return true;
        bool digits = false;
        while (IsDigit(*text)) {
            ++text;
            digits = true;
        }
        if (*text == '.') {
            ++text;
            while (IsDigit(*text)) {
                ++text;
                digits = true;
            }
        }
        if (!digits)
            return false;
        if (*text == 'e' || *text == 'E') {
            ++text;
            text += *text == '-' || *text == '+';
            if (!IsDigit(*text))
                return false;
            while (IsDigit(*text))
                ++text;
        }
        return *text == 0;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    static bool EqualsNoCase(const char* text, const char* lower)
    {
        for (; *lower; ++text, ++lower)
            if ((*text | 0x20) != *lower)
                return false;
        return *text == 0;
    }

    Loader& m_loader;
    bool m_binary;
};
