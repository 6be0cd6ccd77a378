/*
 * Builds and edits zero-terminated strings held in heap buffers that fit their text. Append,
 * AppendChar and Quote fill a new buffer first and then pass it to Adopt, which frees the old one,
 * while Erase and a shortening Assign work inside the existing buffer. As a length is found by
 * scanning, each edit takes it once at its start and reuses it. The template bodies live here and
 * are instantiated at the end for char and char16_t.
 */
#include "olk/CStringBase.h"

#include "olk/Alloc.h"
#include "olk/CBase64.h"

#include <cstring>
#include <vector>

namespace olk {

namespace {

// units leaves out the terminator, for which one more is added: 5 units of char16_t take (5 + 1) *
// 2 = 12 bytes.
template <class Ch>
Ch* NewBuffer(int units)
{
    return static_cast<Ch*>(AllocateArray(sizeof(Ch) * size_t(units + 1)));
}

// Returns nullptr both for an empty input and for a failed allocation, so callers that adopt the
// result become empty in either case.
template <class Ch>
Ch* CopyOf(const Ch* text, int n)
{
    if (n <= 0 || !text)
        return nullptr;
    Ch* buffer = NewBuffer<Ch>(n);
    if (buffer) {
        std::memcpy(buffer, text, sizeof(Ch) * size_t(n));
        buffer[n] = 0;
    }
    return buffer;
}

template <class Ch>
const Ch EMPTY_TEXT[1] = {0};

} // namespace

template <class Ch>
int CStringBase<Ch>::Measure(const Ch* text)
{
    int n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

template <class Ch>
CStringBase<Ch>::CStringBase(const Ch* text) : m_buffer(CopyOf(text, Measure(text)))
{
}

template <class Ch>
CStringBase<Ch>::CStringBase(const CStringBase& other)
    : m_buffer(CopyOf(other.m_buffer, other.GetLength()))
{
}

template <class Ch>
CStringBase<Ch>::~CStringBase()
{
    Release(m_buffer);
}

template <class Ch>
CStringBase<Ch>& CStringBase<Ch>::operator=(const CStringBase& other)
{
    if (&other != this)
        Assign(other.m_buffer, other.GetLength());
    return *this;
}

template <class Ch>
CStringBase<Ch>& CStringBase<Ch>::operator=(CStringBase&& other) noexcept
{
    // Without this test, moving a string onto itself would free its own buffer and lose the text.
    if (&other != this) {
        Adopt(other.m_buffer);
        other.m_buffer = nullptr;
    }
    return *this;
}

template <class Ch>
CStringBase<Ch>& CStringBase<Ch>::operator=(const Ch* text)
{
    Assign(text, Measure(text));
    return *this;
}

template <class Ch>
void CStringBase<Ch>::Adopt(Ch* buffer)
{
    Release(m_buffer);
    m_buffer = buffer;
}

template <class Ch>
bool CStringBase<Ch>::AllocBuffer(int n)
{
    // The old text goes first, so it is gone even when n is 0 or the allocation below fails.
    Adopt(nullptr);
    if (n <= 0)
        return false;
    m_buffer = NewBuffer<Ch>(n);
    if (!m_buffer)
        return false;
    m_buffer[0] = 0;
    m_buffer[n] = 0;
    return true;
}

template <class Ch>
void CStringBase<Ch>::Assign(const Ch* text, int n)
{
    if (text && text == m_buffer) {
        int length = GetLength();
        // The cut is clamped to the current text: with "abcdef", n = 4 leaves "abcd", n = 9
        // changes nothing and a negative n empties it.
        m_buffer[n < 0 ? 0 : (n < length ? n : length)] = 0;
        return;
    }
    // A text that fits the current buffer is copied into it (with memmove: text may lie inside
    // it); otherwise the new buffer is made before the old one is freed.
    if (text && n > 0 && m_buffer && n <= GetLength()) {
        std::memmove(m_buffer, text, sizeof(Ch) * size_t(n));
        m_buffer[n] = 0;
        return;
    }
    Adopt(CopyOf(text, n));
}

template <class Ch>
void CStringBase<Ch>::Clear()
{
    Adopt(nullptr);
}

// The old buffer is freed only by the final Adopt, so text may point into this string. If the
// allocation fails, the string keeps its old text.
template <class Ch>
void CStringBase<Ch>::Append(const Ch* text, int n)
{
    if (n <= 0 || !text)
        return;
    int length = GetLength();
    Ch* buffer = NewBuffer<Ch>(length + n);
    if (!buffer)
        return;
    if (length)
        std::memcpy(buffer, m_buffer, sizeof(Ch) * size_t(length));
    std::memcpy(buffer + length, text, sizeof(Ch) * size_t(n));
    buffer[length + n] = 0;
    Adopt(buffer);
}

template <class Ch>
void CStringBase<Ch>::Append(const Ch* text)
{
    Append(text, Measure(text));
}

template <class Ch>
void CStringBase<Ch>::Append(const CStringBase& other)
{
    if (&other == this) {
        CStringBase copy(other);
        Append(copy.m_buffer, copy.GetLength());
        return;
    }
    Append(other.m_buffer, other.GetLength());
}

template <class Ch>
void CStringBase<Ch>::AppendChar(Ch c)
{
    int length = GetLength();
    Ch* buffer = NewBuffer<Ch>(length + 1);
    if (!buffer)
        return;
    if (length)
        std::memcpy(buffer, m_buffer, sizeof(Ch) * size_t(length));
    buffer[length] = c;
    buffer[length + 1] = 0;
    Adopt(buffer);
}

template <class Ch>
void CStringBase<Ch>::AppendBase64(const void* bytes, int count)
{
    if (count <= 0 || !bytes)
        return;
    // Rounds up to whole groups of four characters: 5 bytes give 5 / 3 * 4 + 4 = 8.
    std::vector<char> encoded(size_t(count) / 3 * 4 + 4);
    int written = CBase64().Encode(static_cast<const unsigned char*>(bytes), encoded.data(), count,
                                   int(encoded.size()));
    // Encode yields char, so each character is converted to Ch before it is appended.
    std::vector<Ch> units(encoded.begin(), encoded.begin() + written);
    Append(units.data(), written);
}

template <class Ch>
void CStringBase<Ch>::Quote()
{
    int length = GetLength();
    if (length == 0)
        return;
    std::vector<Ch> quoted;
    // Worst case: every unit needs a backslash, plus the two quotes.
    quoted.reserve(size_t(length) * 2 + 2);
    quoted.push_back(Ch('"'));
    for (int i = 0; i < length; ++i) {
        Ch c = m_buffer[i];
        if (c == Ch('\n') || c == Ch('\r') || c == Ch('"') || c == Ch('\\'))
            quoted.push_back(Ch('\\'));
        quoted.push_back(c);
    }
    quoted.push_back(Ch('"'));
    Adopt(CopyOf(quoted.data(), int(quoted.size())));
}

template <class Ch>
void CStringBase<Ch>::Erase(int position, int count)
{
    int length = GetLength();
    if (position < 0 || position > length || count <= 0)
        return;
    if (count > length - position)
        count = length - position;
    if (count == 0)
        return;
    if (count == length) {
        Adopt(nullptr);
        return;
    }
    // The ranges may overlap, hence memmove. Erasing 3 units at 2 from "abcdef" moves "f" to index
    // 2, and the terminator at 6 - 3 = 3 gives "abf".
    std::memmove(m_buffer + position, m_buffer + position + count,
                 sizeof(Ch) * size_t(length - position - count));
    m_buffer[length - count] = 0;
}

// A count of 0 or less leaves the string empty, because AllocBuffer has already freed the old
// text.
template <class Ch>
void CStringBase<Ch>::Fill(Ch c, int count)
{
    if (!AllocBuffer(count))
        return;
    for (int i = 0; i < count; ++i)
        m_buffer[i] = c;
}

template <class Ch>
int CStringBase<Ch>::GetLength() const
{
    return Measure(m_buffer);
}

template <class Ch>
const Ch* CStringBase<Ch>::c_str() const
{
    return m_buffer ? m_buffer : EMPTY_TEXT<Ch>;
}

template class CStringBase<char>;
template class CStringBase<char16_t>;

} // namespace olk
