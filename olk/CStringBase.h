#pragma once

// The shape shared by the 8-bit and the UTF-16 heap strings: one owned, exact-size, zero-terminated
// buffer or none, and nothing else (no stored length, no spare capacity). No buffer reads as the
// empty text. Lengths are found by scanning for the terminator, so a terminator inside the buffer
// ends the text. Buffers come from the checked allocator; if it fails (before the log facility
// exists) the string is left empty.
namespace olk {

template <class Ch>
class CStringBase
{
public:
    CStringBase() = default;
    CStringBase(const Ch* text);   // nullptr gives the empty string
    CStringBase(const CStringBase& other);
    // A move hands the buffer over and leaves the source empty.
    CStringBase(CStringBase&& other) noexcept : m_buffer(other.m_buffer) { other.m_buffer = nullptr; }
    virtual ~CStringBase();
    CStringBase& operator=(const CStringBase& other);
    CStringBase& operator=(CStringBase&& other) noexcept;
    CStringBase& operator=(const Ch* text);

    // Frees the buffer; for n > 0 allocates room for n units and a terminator and returns true
    // (the units are for the caller to fill; a terminator is written at 0 and at n).
    bool AllocBuffer(int n);
    // Copies n units of text. Given the string's own buffer and a length not above the current
    // one, it truncates in place and keeps the buffer (even at 0); other text of 1 to the current
    // length units is copied into the buffer; 0 units free it.
    void Assign(const Ch* text, int n);
    void Clear();
    void Append(const Ch* text, int n);
    void Append(const Ch* text);
    void Append(const CStringBase& other);
    void AppendChar(Ch c);
    void AppendBase64(const void* bytes, int count);
    // Puts the text between '"' and a '\' before every line feed, carriage return, '"' and '\';
    // the empty string stays empty.
    void Quote();
    // position must not exceed the length (else nothing happens); count is cut to what is left;
    // erasing everything frees the buffer.
    void Erase(int position, int count);
    void Fill(Ch c, int count);

    int GetLength() const;
    bool IsEmpty() const { return !m_buffer || m_buffer[0] == 0; }
    const Ch* GetBuffer() const { return m_buffer; }   // nullptr when there is no buffer
    Ch* GetBuffer() { return m_buffer; }
    const Ch* c_str() const;                           // never nullptr

    static int Measure(const Ch* text);   // units up to the terminator; 0 for nullptr

protected:
    void Adopt(Ch* buffer);   // frees the old buffer and takes this one

    Ch* m_buffer = nullptr;
};

extern template class CStringBase<char>;
extern template class CStringBase<char16_t>;

} // namespace olk
