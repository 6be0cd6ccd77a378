/*
 * Keeps a key, its displayed text and an encoded copy side by side, and moves data between them
 * only when asked. SetTextFromKey and GetTextAnsi convert between bytes and UTF-16 units, while
 * EncodeText and DecodeText go through a little-endian byte array and base64. Editing touches the
 * text alone, so EncodeText has to run again before the encoded part matches. WordWrap is built on
 * Split, which it runs twice: first for lines, then for the words of each line.
 */
#include "olk/CLocString.h"

#include "olk/ByteIO.h"
#include "olk/CBase64.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace olk {

namespace {

// Position of the first separator at or after from, or -1.
int FindUnits(const char16_t* text, int length, const char16_t* separator, int separatorLength, int from)
{
    // The bound keeps the inner comparison inside the text. An empty separator would match at
    // once, so Split rules that out before calling.
    for (int i = from; i + separatorLength <= length; ++i) {
        int k = 0;
        while (k < separatorLength && text[i + k] == separator[k])
            ++k;
        if (k == separatorLength)
            return i;
    }
    return -1;
}

} // namespace

void CLocString::Clear()
{
    CAString::Clear();
    text.Clear();
    encoded.Clear();
}

void CLocString::Append(const CLocString& other)
{
    // Appending an object to itself would read from strings that are growing, so it goes through a
    // copy; the inner call sees a different address and does not recurse again.
    if (&other == this) {
        CLocString copy(other);
        Append(copy);
        return;
    }
    CAString::Append(other);
    text.Append(other.text);
    encoded.Append(other.encoded);
}

void CLocString::SetTextFromKey()
{
    int length = GetLength();
    if (!text.AllocBuffer(length))
        return;
    char16_t* units = text.GetBuffer();
    const char* key = GetBuffer();
    // Byte 0xE9 is -23 as a signed char and becomes unit 0xFFE9. GetTextAnsi keeps the low byte,
    // so it gets 0xE9 back.
    for (int i = 0; i < length; ++i)
        units[i] = char16_t(int16_t(static_cast<signed char>(key[i])));
    units[length] = 0;
}

void CLocString::GetTextAnsi(CAString& out) const
{
    int length = text.GetLength();
    if (!out.AllocBuffer(length))
        return;
    char* bytes = out.GetBuffer();
    const char16_t* units = text.GetBuffer();
    for (int i = 0; i < length; ++i)
        bytes[i] = char(units[i] & 0xFF);
    bytes[length] = '\0';
}

void CLocString::EncodeText()
{
    // An empty text leaves the former encoded part in place instead of clearing it.
    int length = text.GetLength();
    if (length == 0)
        return;
    std::vector<unsigned char> bytes(size_t(length) * 2);
    const char16_t* units = text.GetBuffer();
    for (int i = 0; i < length; ++i)
        StoreU16LE(bytes.data() + 2 * size_t(i), units[i]);
    encoded.Format("%m", bytes.data(), int(bytes.size()));
}

void CLocString::DecodeText()
{
    int count = encoded.GetLength();
    if (count == 0)
        return;
    // Base64 yields fewer bytes than it has characters, so the zero-filled rest of this buffer
    // supplies the zero unit that ends the loop below. "Hi" is encoded as 8 characters: 4 of the
    // 16 bytes are filled, giving two units before the stop. A zero unit inside the text ends it
    // too.
    std::vector<unsigned char> bytes(size_t(count) * 2, 0);
    CBase64().Decode(encoded.GetBuffer(), bytes.data(), count, count);
    std::vector<char16_t> units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t unit = LoadU16LE(bytes.data() + i);
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    text.Assign(units.data(), int(units.size()));
}

void CLocString::EraseText(int position, int count)
{
    int length = text.GetLength();
    if (position < 0)
        position = 0;
    if (position >= length)
        return;
    // Comparing with the remainder avoids adding position and count, which could overflow. With
    // length 10, position 7 and count 5, the count becomes 3.
    if (count < 0 || count > length - position)
        count = length - position;
    text.Erase(position, count);
}

void CLocString::EraseChar(int position)
{
    text.EraseChar(position);
}

void CLocString::InsertChar(char16_t c, int position)
{
    text.InsertChar(c, position);
}

void CLocString::AppendChar(char16_t c)
{
    text.AppendChar(c);
}

void CLocString::Split(const CWString& separator, std::vector<CLocString>& out) const
{
    int n = text.GetLength();
    int k = separator.GetLength();
    if (n == 0)
        return;
    // Without a possible match the whole object is copied, key and encoded part included; the
    // pieces made below carry text only.
    if (k == 0 || k > n) {
        out.push_back(*this);
        return;
    }
    const char16_t* units = text.GetBuffer();
    int e = 0;
    for (;;) {
        int h = FindUnits(units, n, separator.GetBuffer(), k, e);
        CLocString piece;
        if (h < 0) {
            if (e < n) {
                piece.text.Assign(units + e, n - e);
                out.push_back(piece);
            }
            return;
        }
        piece.text.Assign(units + e, h - e);
        out.push_back(piece);
        e = h + k;
        // A separator at the very end adds no empty piece, but leading and doubled ones do:
        // ",a,,b," split at "," gives "", "a", "", "b".
        if (e >= n)
            return;
    }
}

void CLocString::WordWrap(std::vector<CLocString>& out, const CWString& lineSeparator,
                          const CWString& wordSeparator, int maxWidth, int lineMultiple) const
{
    if (text.GetLength() == 0)
        return;
    // This also keeps the modulo in the padding loop from dividing by zero.
    if (lineMultiple < 1)
        lineMultiple = 1;
    std::vector<CLocString> lines;
    Split(lineSeparator, lines);
    for (const CLocString& line : lines) {
        std::vector<CLocString> words;
        line.Split(wordSeparator, words);
        // An empty line has no words and is dropped, so blank lines of the text do not reach the
        // output.
        if (words.empty())
            continue;
        size_t start = out.size();
        CLocString current;
        current.text = words[0].text;
        int width = words[0].text.GetLength();
        for (size_t i = 1; i < words.size(); ++i) {
            int k = words[i].text.GetLength();
            if (width + k > maxWidth) {
                out.push_back(current);
                current.text.Clear();
                width = 0;
            }
            // After a break the current line is empty, so a continuation line begins with the word
            // separator.
            current.text.Append(wordSeparator);
            current.text.Append(words[i].text);
            width += k + 1;
        }
        // Only the last output line of each source line gets the line separator; lines ended by
        // wrapping do not.
        current.text.Append(lineSeparator);
        out.push_back(current);
        // Counting from start pads each source line by itself, whatever out held before: 4 lines
        // with a multiple of 3 get 2 padding lines.
        while ((out.size() - start) % size_t(lineMultiple) != 0) {
            CLocString padding;
            padding.text = wordSeparator;
            out.push_back(padding);
        }
    }
}

} // namespace olk
