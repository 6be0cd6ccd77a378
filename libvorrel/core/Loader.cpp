#include "libvorrel/core/Loader.h"

#include "libvorrel/core/TextNumbers.h"
#include "olk/CAString.h"
#include "olk/CBasicInStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/ByteIO.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>

namespace {

// Character classes of the 8-bit tokenizer: whitespace ends a token (outside quotes); inside a run
// of "plain" bytes nothing needs a decision.
struct CharClasses
{
    bool space[256] = {};
    bool plain[256] = {};         // outside quotes: not whitespace, zero, '"' or '\'
    bool plainQuoted[256] = {};   // inside quotes: not zero, '"' or '\'

    CharClasses()
    {
        for (int c : {' ', '\t', '\n', '\v', '\f', '\r'})
            space[c] = true;
        for (int c = 1; c < 256; ++c) {
            plainQuoted[c] = c != '"' && c != '\\';
            plain[c] = plainQuoted[c] && !space[c];
        }
    }
};
const CharClasses s_classes;

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A token under construction, cut at the buffer's capacity (room for the terminator is kept).
template <typename Unit>
struct TokenWriter
{
    Unit* data;
    int limit;     // units that may be stored
    int length = 0;

    void Put(Unit c)
    {
        if (length < limit)
            data[length++] = c;
    }
    void Put(const Unit* src, int count)
    {
        int n = std::min(count, limit - length);
        if (n > 0) {
            std::memcpy(data + length, src, size_t(n) * sizeof(Unit));
            length += n;
        }
    }
    // Raw mode: every backslash already stored is doubled in place.
    void DoubleBackslashes()
    {
        int extra = 0;
        for (int i = 0; i < length; ++i)
            extra += data[i] == '\\';
        if (extra == 0)
            return;
        int newLength = std::min(length + extra, limit);
        int dst = length + extra;   // position in the uncut result
        for (int i = length - 1; i >= 0; --i) {
            if (--dst < newLength)
                data[dst] = data[i];
            if (data[i] == '\\' && --dst < newLength)
                data[dst] = '\\';
        }
        length = newLength;
    }
};

// The tokenizer shared by both widths, on units delivered by get (a zero unit or -1 ends input).
template <typename Unit, typename GetUnit, typename FastRun>
int Tokenize(TokenWriter<Unit>& out, GetUnit get, FastRun fastRun)
{
    int c;
    for (;;) {
        c = get();
        if (c <= 0)
            return -1;
        if (IsSpace(c))
            continue;
        if (c == ';') {
            do
                c = get();
            while (c > 0 && c != '\r');
            if (c < 0)
                return -1;
            continue;
        }
        break;
    }
    bool quoted = false;
    bool raw = false;
    for (;;) {
        if (c <= 0 || (!quoted && IsSpace(c)))
            break;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\') {
            int d = get();
            if (d <= 0) {   // a backslash at the very end stands for itself
                out.Put(Unit('\\'));
                break;
            }
            if (raw) {
                out.Put(Unit('\\'));
                out.Put(Unit(d));
            } else if (d == '\\' || d == '"') {
                out.Put(Unit(d));
            } else {
                raw = true;
                out.DoubleBackslashes();
                out.Put(Unit('\\'));
                out.Put(Unit(d));
            }
        } else {
            out.Put(Unit(c));
        }
        fastRun(out, quoted);
        c = get();
    }
    out.data[out.length] = 0;
    return out.length;
}

// Short runs of token bytes (most tokens) are copied in words of 8 bytes: the read-ahead block's
// padding makes the bytes read past a run readable, and the token buffer has room for the ones
// stored past it, which lie beyond the token's end where later bytes or the terminator go.
constexpr int SHORT_RUN = 32;

inline void CopyShortRun(char* out, const uint8_t* from, int count)
{
    for (int i = 0; i < count; i += 8) {
        uint64_t word;
        std::memcpy(&word, from + i, 8);
        std::memcpy(out + i, &word, 8);
    }
}

// The short way copies its run (at most SHORT_RUN bytes) as one piece of SHORT_RUN bytes, without
// a loop: the run ends before the sentinel, and the padding after it covers the rest.
inline void CopyFastRun(char* out, const uint8_t* from)
{
    char piece[SHORT_RUN];
    std::memcpy(piece, from, SHORT_RUN);
    std::memcpy(out, piece, SHORT_RUN);
}

// Most number tokens are plain decimals ("-12", "0.25"): they are converted here, to exactly what
// the general conversion gives. An integer of at most 9 digits cannot saturate; a decimal of at
// most 15 digits is an exact double divided by an exact power of ten, which rounds once, as the
// general conversion does. Anything else (exponents, more digits, a sign alone, bytes after the
// number) returns false and is left to the general conversion.
bool PlainInt(const char* text, int length, int& value)
{
    int i = text[0] == '-' || text[0] == '+';
    int digits = length - i;
    if (digits < 1 || digits > 9)
        return false;
    int magnitude = 0;
    for (; i < length; ++i) {
        unsigned digit = unsigned(uint8_t(text[i])) - '0';
        if (digit > 9)
            return false;
        magnitude = magnitude * 10 + int(digit);
    }
    value = text[0] == '-' ? -magnitude : magnitude;
    return true;
}

constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool PlainDouble(const char* text, int length, double& value)
{
    int i = text[0] == '-' || text[0] == '+';
    uint64_t mantissa = 0;
    int digits = 0;
    int fraction = -1;   // digits after the point; -1 without a point
    for (; i < length; ++i) {
        unsigned digit = unsigned(uint8_t(text[i])) - '0';
        if (digit <= 9) {
            mantissa = mantissa * 10 + digit;
            ++digits;
            if (fraction >= 0)
                ++fraction;
        } else if (text[i] == '.' && fraction < 0 && digits > 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 15 || fraction == 0)
        return false;
    double magnitude = double(mantissa);
    if (fraction > 0)
        magnitude /= POWERS_OF_TEN[fraction];
    value = text[0] == '-' ? -magnitude : magnitude;
    return true;
}

// Hex pair of ReadBytes: the digits of both characters, as a two-character "%x" read would.
int HexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}   // namespace

// ---- LoaderInput ---------------------------------------------------------------------------

LoaderInput::~LoaderInput()
{
    Close();
}

void LoaderInput::OpenMemory(const void* data, size_t size)
{
    Close();
    m_data.reserve(size + 1 + PADDING);
    m_data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    m_data.resize(size + 1 + PADDING, 0);   // the sentinel and the padding
    m_cur = m_data.data();
    m_end = m_cur + size;
}

void LoaderInput::OpenStream(std::unique_ptr<olk::CBasicInStream> stream)
{
    Close();
    m_stream = std::move(stream);
    m_data.assign(FIRST_BLOCK + 1 + PADDING, 0);   // the block, its sentinel and the padding
    m_cur = m_end = m_data.data();
}

void LoaderInput::Close()
{
    m_stream.reset();
    m_data.clear();
    m_cur = m_end = nullptr;
}

bool LoaderInput::Refill()
{
    if (!m_stream)
        return false;
    int block = int(m_data.size()) - 1 - PADDING;
    if (block < NEXT_BLOCK && m_end - m_data.data() == block) {   // the first block was full
        block = NEXT_BLOCK;
        m_data.assign(size_t(block) + 1 + PADDING, 0);
    }
    int n = m_stream->Read(m_data.data(), block);
    if (n <= 0) {
        m_data[0] = 0;
        m_cur = m_end = m_data.data();
        return false;
    }
    m_data[size_t(n)] = 0;   // the sentinel
    m_cur = m_data.data();
    m_end = m_cur + n;
    return true;
}

int LoaderInput::Get16()
{
    int lo = Get();
    if (lo < 0)
        return -1;
    int hi = Get();
    if (hi < 0)
        return -1;
    return lo | hi << 8;
}

int LoaderInput::Read(void* buffer, int count)
{
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < count) {
        if (m_cur == m_end && !Refill())
            break;
        int n = std::min<int>(count - done, int(m_end - m_cur));
        std::memcpy(dst + done, m_cur, size_t(n));
        m_cur += n;
        done += n;
    }
    return done;
}

int LoaderInput::Skip(int count)
{
    int done = 0;
    while (done < count) {
        if (m_cur == m_end && !Refill())
            break;
        int n = std::min<int>(count - done, int(m_end - m_cur));
        m_cur += n;
        done += n;
    }
    return done;
}

bool LoaderInput::EndOfStream()
{
    return !m_stream || m_stream->Eof();
}

int LoaderInput::Remaining()
{
    int buffered = int(m_end - m_cur);
    if (!m_stream)
        return buffered;
    return buffered + std::max(0, m_stream->Remaining());
}

// ---- Loader --------------------------------------------------------------------------------

Loader::Loader() = default;
Loader::~Loader() = default;

void Loader::SetLastWord(const char* word)
{
    size_t n = std::strlen(word);
    m_lastWord.reset(new char[n + 1]);
    std::memcpy(m_lastWord.get(), word, n + 1);
}

char* Loader::CopyOut(const char* token, char* buffer, int bufferSize)
{
    if (!buffer)
        return const_cast<char*>(token);
    if (bufferSize <= 0)
        return buffer;
    size_t n = std::min(std::strlen(token), size_t(bufferSize - 1));
    std::memcpy(buffer, token, n);
    buffer[n] = 0;
    return buffer;
}

char16_t* Loader::CopyOutW(char16_t* token, int length, char16_t* buffer, int bufferSize)
{
    if (!buffer)
        return token;
    if (bufferSize <= 0)
        return buffer;
    length = std::min(length, bufferSize - 1);
    std::memcpy(buffer, token, size_t(length) * sizeof(char16_t));
    buffer[length] = 0;
    return buffer;
}

// ---- LoaderTokenBuffer ----------------------------------------------------------------------

namespace {
// Buffers of deleted loaders, kept for the next ones on the same thread. Nested reads (a file
// including others) hold a few at once; more than that are freed. Once the thread's pool is gone
// (a loader deleted by a static destructor at exit), buffers are simply freed.
template <typename T>
struct SpareTokenBuffers
{
    static constexpr int MAX = 8;
    T* units[MAX] = {};
    int count = 0;
    bool closed = false;

    ~SpareTokenBuffers()
    {
        for (int i = 0; i < count; ++i)
            delete[] units[i];
        count = 0;
        closed = true;
    }
};

template <typename T>
SpareTokenBuffers<T>& Spare()
{
    thread_local SpareTokenBuffers<T> spare;
    return spare;
}
}

template <typename T>
LoaderTokenBuffer<T>::LoaderTokenBuffer()
{
    auto& spare = Spare<T>();
    m_units = !spare.closed && spare.count > 0 ? spare.units[--spare.count] : new T[Loader::TOKEN_SIZE];
    m_units[0] = 0;
}

template <typename T>
LoaderTokenBuffer<T>::~LoaderTokenBuffer()
{
    auto& spare = Spare<T>();
    if (!spare.closed && spare.count < SpareTokenBuffers<T>::MAX)
        spare.units[spare.count++] = m_units;
    else
        delete[] m_units;
}

template class LoaderTokenBuffer<char>;
template class LoaderTokenBuffer<char16_t>;

// ---- TextLoader ----------------------------------------------------------------------------

TextLoader::TextLoader(const char* text)
{
    m_input.OpenMemory(text ? text : "", text ? std::strlen(text) : 0);
}

TextLoader::TextLoader(const void* data, size_t size)
{
    m_input.OpenMemory(data, size);
}

TextLoader::TextLoader(const olk::CAString& text)
    : TextLoader(text.c_str())
{
}

TextLoader::TextLoader(olk::CVirtualFileSystem* fs, const char* name, int handle)
{
    if (name)
        m_fileName.assign(name, std::min<size_t>(std::strlen(name), NAME_SIZE - 1));
    if (handle == -1) {
        OLK_REPORT("invalid file handle\n");
        return;
    }
    m_input.OpenStream(std::make_unique<olk::CFileInStream>(fs, handle));
}

TextLoader::~TextLoader() = default;

// Most tokens are a short run of plain bytes, or of bytes between two quotes, that whitespace ends
// inside the read-ahead block: they take this short way, which the typed reads inline, and so do
// the whitespace and comment lines before them. Anything else (a push-back, an escape, a quote
// inside a token, a zero byte, the block's end or a longer token) takes the whole tokenizer.
inline int TextLoader::NextToken()
{
    const uint8_t* p = m_input.m_cur;
    if (!m_pushBack && p < m_input.m_end) {
        for (;;) {
            while (s_classes.space[*p])   // the sentinel zero ends the scan
                ++p;
            if (*p != ';')
                break;
            const uint8_t* q = p + 1;
            while (*q != '\r' && *q != 0)
                ++q;
            if (*q != '\r') {   // a zero byte or the block's end: the whole tokenizer sees to it
                m_input.m_cur = p;
                return NextTokenSlow();
            }
            p = q + 1;
        }
        const uint8_t* start = p;
        if (*start == '"') {
            // Runs of quoted bytes, and between them the escapes of a quote or a backslash (the
            // others switch the token to raw mode: the whole tokenizer sees to that).
            char* out = m_token.data();
            int length = 0;
            ++p;
            for (;;) {
                const uint8_t* run = p;
                while (s_classes.plainQuoted[*p])
                    ++p;
                int count = int(p - run);
                if (length + count > SHORT_RUN)
                    break;
                CopyFastRun(out + length, run);
                length += count;
                // A byte that is not zero lies inside the block, so the byte after it is readable.
                if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) {
                    out[length++] = char(p[1]);
                    p += 2;
                    continue;
                }
                if (*p == '"' && s_classes.space[p[1]]) {
                    out[length] = 0;
                    m_input.m_cur = p + 2;
                    return m_tokenLength = length;
                }
                break;
            }
        } else {
            while (s_classes.plain[*p])
                ++p;
            int count = int(p - start);
            // Whitespace after the run lies inside the block: the sentinel is zero.
            if (count > 0 && count <= SHORT_RUN && s_classes.space[*p]) {
                char* out = m_token.data();
                CopyFastRun(out, start);
                out[count] = 0;
                m_input.m_cur = p + 1;
                return m_tokenLength = count;
            }
        }
        m_input.m_cur = start;
    }
    return NextTokenSlow();
}

int TextLoader::NextTokenSlow()
{
    if (m_pushBack) {
        m_pushBack = false;
        return m_tokenLength;
    }
    // The 8-bit tokenizer works on the read-ahead block in place: runs of plain bytes are found
    // with one table look-up per byte and copied at once.
    LoaderInput& in = m_input;
    char* out = m_token.data();
    const int limit = TOKEN_SIZE - 1;
    int length = 0;
    auto put = [&](const uint8_t* from, int count) {
        int n = std::min(count, limit - length);
        if (n > 0) {
            std::memcpy(out + length, from, size_t(n));
            length += n;
        }
    };
    auto next = [&in]() -> int {   // the next unit, -1 at the end
        return in.Get();
    };

    // Skip whitespace and comments; the end or a zero byte here is the end (-1).
    for (;;) {
        if (in.m_cur == in.m_end && !in.Refill()) {
            m_token[0] = 0;
            return m_tokenLength = -1;
        }
        // Indentation and line ends come in runs: the sentinel zero after the block ends the scan.
        const uint8_t* p = in.m_cur;
        while (s_classes.space[*p])
            ++p;
        in.m_cur = p;
        if (p == in.m_end)
            continue;
        uint8_t c = *p;
        if (c == 0) {
            ++in.m_cur;
            m_token[0] = 0;
            return m_tokenLength = -1;
        }
        if (c != ';')
            break;
        // A comment runs up to and including a carriage return or a zero byte.
        ++in.m_cur;
        for (;;) {
            if (in.m_cur == in.m_end && !in.Refill())
                break;
            const uint8_t* p = in.m_cur;
            while (*p != '\r' && *p != 0)   // the sentinel zero ends the scan at the block end
                ++p;
            in.m_cur = p;
            if (p < in.m_end) {
                ++in.m_cur;
                break;
            }
        }
    }

    bool quoted = false;
    bool raw = false;
    for (;;) {
        const bool* plain = quoted ? s_classes.plainQuoted : s_classes.plain;
        // Find the run of plain bytes first (zero is never plain, so the sentinel after the block
        // ends the scan), then copy as much of it as the token buffer has room for at once.
        const uint8_t* run = in.m_cur;
        const uint8_t* p = run;
        while (plain[*p])
            ++p;
        int count = int(p - run);
        if (count <= SHORT_RUN && limit - length >= count + 8) {
            CopyShortRun(out + length, run, count);
            length += count;
        } else {
            put(run, count);
        }
        in.m_cur = p;
        if (p == in.m_end) {
            if (!in.Refill())
                break;
            continue;
        }
        int c = *in.m_cur++;
        if (c == 0 || (!quoted && s_classes.space[c]))
            break;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // A backslash: escapes before raw mode, pairs kept as written after it.
        int d = next();
        if (d <= 0) {   // a backslash at the very end stands for itself
            uint8_t backslash = '\\';
            put(&backslash, 1);
            break;
        }
        uint8_t pair[2] = {'\\', uint8_t(d)};
        if (raw) {
            put(pair, 2);
        } else if (d == '\\' || d == '"') {
            put(pair + 1, 1);
        } else {
            raw = true;
            TokenWriter<char> writer{out, limit, length};
            writer.DoubleBackslashes();
            length = writer.length;
            put(pair, 2);
        }
    }
    out[length] = 0;
    return m_tokenLength = length;
}

int TextLoader::NextTokenW()
{
    if (m_pushBack) {
        m_pushBack = false;
        return m_tokenWLength;
    }
    TokenWriter<char16_t> out{m_tokenW.data(), TOKEN_SIZE - 1};
    LoaderInput& in = m_input;
    m_tokenWLength = Tokenize(out, [&in] { return in.Get16(); },
                              [](TokenWriter<char16_t>&, bool) {});
    if (m_tokenWLength < 0)
        m_tokenW[0] = 0;
    return m_tokenWLength;
}

int TextLoader::NextNarrow()
{
    int n = NextTokenW();
    int i = 0;
    for (; i < n; ++i)
        m_narrow[i] = char(m_tokenW[i] & 0xFF);
    m_narrow[i] = 0;
    return n;
}

char* TextLoader::ReadWord(char* buffer, int bufferSize)
{
    int n = m_unicode ? NextNarrow() : NextToken();
    if (n < 0)
        return nullptr;
    const char* word = m_unicode ? m_narrow.data() : m_token.data();
    SetLastWord(word);
    return CopyOut(word, buffer, bufferSize);
}

int TextLoader::SkipTwoBytes()
{
    uint8_t bytes[2];
    return m_input.Read(bytes, 2);
}

int TextLoader::ReadKeyword(char* buffer, int bufferSize)
{
    int n = NextToken();
    if (buffer && bufferSize > 0)
        CopyOut(m_token.data(), buffer, bufferSize);
    if (n <= 0 || m_keywordCount <= 0)
        return -1;
    return LookupName(m_token.data());
}

int TextLoader::ReadKeywordW(char* buffer, int bufferSize)
{
    int n = NextNarrow();
    if (buffer && bufferSize > 0)
        CopyOut(m_narrow.data(), buffer, bufferSize);
    if (n <= 0 || m_keywordCount <= 0)
        return -1;
    return LookupName(m_narrow.data());
}

int16_t TextLoader::ReadShort()
{
    return int16_t(uint16_t(TextLoader::ReadInt()));
}

int TextLoader::ReadInt()
{
    // A plain decimal of at most 9 digits that whitespace ends inside the block (most numbers) is
    // converted while it is scanned; the token is stored as NextToken would store it.
    const uint8_t* p = m_input.m_cur;
    if (!m_pushBack && p < m_input.m_end) {
        while (s_classes.space[*p])   // the sentinel zero ends the scan
            ++p;
        const uint8_t* start = p;
        p += *p == '-' || *p == '+';
        const uint8_t* digits = p;
        uint32_t magnitude = 0;
        for (uint32_t digit; (digit = uint32_t(*p) - '0') <= 9; ++p)
            magnitude = magnitude * 10 + digit;
        int count = int(p - digits);
        if (count >= 1 && count <= 9 && s_classes.space[*p]) {
            int length = int(p - start);
            char* out = m_token.data();
            CopyFastRun(out, start);
            out[length] = 0;
            m_input.m_cur = p + 1;
            m_tokenLength = length;
            return *start == '-' ? -int(magnitude) : int(magnitude);
        }
    }
    int length = NextToken();
    if (length < 0)
        return 0;
    int value;
    if (PlainInt(m_token.data(), length, value))
        return value;
    return textnum::TextToInt(m_token.data());
}

char* TextLoader::ReadToken(char* buffer, int bufferSize)
{
    if (NextToken() < 0)
        return nullptr;
    return CopyOut(m_token.data(), buffer, bufferSize);
}

std::string_view TextLoader::ReadTokenView()
{
    int length = NextToken();
    return std::string_view(m_token.data(), size_t(std::max(length, 0)));
}

char* TextLoader::ReadTokenNarrow(char* buffer, int bufferSize)
{
    if (NextNarrow() < 0)
        return nullptr;
    return CopyOut(m_narrow.data(), buffer, bufferSize);
}

char16_t* TextLoader::ReadTokenW(char16_t* buffer, int bufferSize)
{
    int n = NextTokenW();
    if (n < 0)
        return nullptr;
    return CopyOutW(m_tokenW.data(), n, buffer, bufferSize);
}

void TextLoader::ReadMatrix(float* matrix)
{
    for (int k = 0; k < 16; ++k)
        matrix[4 * (k % 4) + k / 4] = ReadFloat();
}

float TextLoader::ReadFloat()
{
    // A plain decimal of at most 15 digits that whitespace ends inside the block (most numbers) is
    // converted while it is scanned, to what PlainDouble gives for its token; the token is stored
    // as NextToken would store it. Anything else takes the token read below.
    const uint8_t* p = m_input.m_cur;
    if (!m_pushBack && p < m_input.m_end) {
        while (s_classes.space[*p])   // the sentinel zero ends the scan
            ++p;
        const uint8_t* start = p;
        p += *p == '-' || *p == '+';
        const uint8_t* digits = p;
        uint64_t mantissa = 0;   // wraps only past 19 digits, which are not taken here
        for (uint32_t digit; (digit = uint32_t(*p) - '0') <= 9; ++p)
            mantissa = mantissa * 10 + digit;
        int whole = int(p - digits);
        int fraction = -1;   // digits after the point; -1 without a point
        if (*p == '.' && whole > 0) {
            const uint8_t* after = ++p;
            for (uint32_t digit; (digit = uint32_t(*p) - '0') <= 9; ++p)
                mantissa = mantissa * 10 + digit;
            fraction = int(p - after);
        }
        if (whole > 0 && fraction != 0 && whole + std::max(fraction, 0) <= 15 &&
            s_classes.space[*p]) {
            int length = int(p - start);
            char* out = m_token.data();
            CopyFastRun(out, start);
            out[length] = 0;
            m_input.m_cur = p + 1;
            m_tokenLength = length;
            double magnitude = double(mantissa);
            if (fraction > 0)
                magnitude /= POWERS_OF_TEN[fraction];
            return float(*start == '-' ? -magnitude : magnitude);
        }
    }
    int length = NextToken();
    if (length < 0)
        return 0.0f;
    double value;
    if (PlainDouble(m_token.data(), length, value))
        return float(value);
    return float(textnum::TextToDouble(m_token.data()));
}

bool TextLoader::ReadBool()
{
    if (NextToken() < 0)
        return false;
    char c = m_token[0];
    return c == 'T' || c == 't' || c == '1';
}

float TextLoader::ReadSigned(char positive, char negative)
{
    // Two tokens of at most 1,023 characters each: the number and the hemisphere letter.
    char number[1024];
    char letter[1024];
    if (!ReadToken(number, sizeof number))
        number[0] = 0;
    if (!ReadToken(letter, sizeof letter))
        return 0.0f;
    float value = float(textnum::TextToDouble(number));
    if (letter[0] == positive)
        return value;
    if (letter[0] == negative)
        return -value;
    return 0.0f;
}

float TextLoader::ReadLatitude()
{
    return ReadSigned('n', 's');
}

float TextLoader::ReadLongitude()
{
    return ReadSigned('e', 'w');
}

int TextLoader::ReadFloats(float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = ReadFloat();
    return count;
}

int TextLoader::ReadInts(int* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = ReadInt();
    return count;
}

int TextLoader::ReadShorts(int16_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = ReadShort();
    return count;
}

int TextLoader::ReadBytes(uint8_t* values, int count)
{
    // Raw characters: whitespace before the first pair, then pairs back to back.
    int c = m_input.Get();
    while (c > 0 && IsSpace(c))
        c = m_input.Get();
    for (int i = 0; i < count; ++i) {
        int first = i == 0 ? c : m_input.Get();
        int second = first < 0 ? -1 : m_input.Get();
        int value = 0;
        int hi = HexDigit(first);
        if (hi >= 0) {
            value = hi;
            int lo = HexDigit(second);
            if (lo >= 0)
                value = value * 16 + lo;
        }
        values[i] = uint8_t(value);
    }
    return count;
}

int TextLoader::ReadMatrices(float* matrices, int count)
{
    for (int i = 0; i < count; ++i)
        ReadMatrix(matrices + 16 * i);
    return 0;
}

void TextLoader::SkipBytes(int count)
{
    uint8_t scratch[4096];
    // Only the first pair may be preceded by whitespace: read in pieces, but let the whitespace
    // skip happen once.
    if (count <= 0)
        return;
    int first = std::min<int>(count, sizeof scratch);
    ReadBytes(scratch, first);
    for (int done = first; done < count;) {
        int n = std::min<int>(count - done, sizeof scratch);
        for (int i = 0; i < n; ++i) {
            m_input.Get();
            m_input.Get();
        }
        done += n;
    }
}

void TextLoader::SkipInts(int count)
{
    for (int i = 0; i < count; ++i)
        ReadInt();
}

// ---- BinLoader -----------------------------------------------------------------------------

BinLoader::BinLoader(olk::CVirtualFileSystem* fs, const char* name, int handle)
{
    Init(name);
    if (handle >= 0)
        m_input.OpenStream(std::make_unique<olk::CFileInStream>(fs, handle));
}

BinLoader::BinLoader(olk::CVirtualFileSystem* fs, const char* name)
{
    Init(name);
    if (!fs)
        fs = olk::g_vfs;
    if (fs && name) {
        int handle = fs->Open(name, olk::VFS_READ, true);
        if (handle >= 0)
            m_input.OpenStream(std::make_unique<olk::CFileInStream>(fs, handle));
    }
}

BinLoader::BinLoader(const void* data, size_t size)
{
    Init(nullptr);
    m_input.OpenMemory(data, size);
}

BinLoader::~BinLoader() = default;

void BinLoader::Init(const char* name)
{
    if (name)
        m_fileName.assign(name, std::min<size_t>(std::strlen(name), NAME_SIZE - 1));
}

int BinLoader::NextToken()
{
    if (m_pushBack) {
        m_pushBack = false;
        return m_tokenLength;
    }
    LoaderInput& in = m_input;
    int length = 0;
    bool any = false;
    for (;;) {
        if (in.m_cur == in.m_end && !in.Refill())
            break;
        any = true;
        const uint8_t* zero = static_cast<const uint8_t*>(
            std::memchr(in.m_cur, 0, size_t(in.m_end - in.m_cur)));
        const uint8_t* stop = zero ? zero : in.m_end;
        int n = std::min<int>(int(stop - in.m_cur), TOKEN_SIZE - 1 - length);
        std::memcpy(m_token.data() + length, in.m_cur, size_t(n));
        length += n;
        in.m_cur = zero ? zero + 1 : in.m_end;
        if (zero)
            break;
    }
    m_token[length] = 0;
    m_tokenLength = any ? length : -1;
    return m_tokenLength;
}

int BinLoader::NextTokenW()
{
    if (m_pushBack) {
        m_pushBack = false;
        return m_tokenWLength;
    }
    int length = 0;
    int unit = m_input.Get16();
    if (unit < 0) {
        m_tokenW[0] = 0;
        return m_tokenWLength = -1;
    }
    while (unit > 0) {
        if (length < TOKEN_SIZE - 1)
            m_tokenW[length++] = char16_t(unit);
        unit = m_input.Get16();
    }
    m_tokenW[length] = 0;
    return m_tokenWLength = length;
}

int BinLoader::NextId()
{
    if (m_pushBack) {
        m_pushBack = false;
        return m_lastId;
    }
    int unit = m_input.Get16();
    m_lastId = unit < 0 ? NO_ID : int(int16_t(uint16_t(unit)));
    return m_lastId;
}

int BinLoader::ReadRaw(void* buffer, int count)
{
    int n = m_input.Read(buffer, count);
    if (n < count)
        std::memset(static_cast<uint8_t*>(buffer) + n, 0, size_t(count - n));
    return n;
}

char* BinLoader::ReadWord(char* buffer, int bufferSize)
{
    if (NextToken() < 0)
        return nullptr;
    SetLastWord(m_token.data());
    return CopyOut(m_token.data(), buffer, bufferSize);
}

int BinLoader::SkipTwoBytes()
{
    uint8_t bytes[2];
    return m_input.Read(bytes, 2);
}

int BinLoader::ReadKeyword(char* buffer, int bufferSize)
{
    if (m_idsMode) {
        int id = NextId();
        if (id == NO_ID)
            return -1;
        return LookupId(id);
    }
    int n = NextToken();
    if (buffer && bufferSize > 0)
        CopyOut(m_token.data(), buffer, bufferSize);
    if (n <= 0 || m_keywordCount <= 0)
        return -1;
    return LookupName(m_token.data());
}

int BinLoader::ReadKeywordW(char* buffer, int bufferSize)
{
    if (!m_idsMode)
        return -1;
    return ReadKeyword(buffer, bufferSize);
}

template <typename T>
T BinLoader::ReadValue(T (*load)(const uint8_t*))
{
    uint8_t bytes[sizeof(T)];
    if (m_input.Read(bytes, int(sizeof bytes)) < int(sizeof bytes))
        return T();
    return load(bytes);
}

template <typename T>
bool BinLoader::ReadValues(T* values, int count, T (*load)(const uint8_t*))
{
    bool complete = true;
    uint8_t bytes[sizeof(T)];
    for (int i = 0; i < count; ++i) {
        complete = ReadRaw(bytes, int(sizeof bytes)) == int(sizeof bytes) && complete;
        values[i] = load(bytes);
    }
    return complete;
}

int16_t BinLoader::ReadShort()
{
    return ReadValue(olk::LoadI16LE);
}

int BinLoader::ReadInt()
{
    return ReadValue(olk::LoadI32LE);
}

char* BinLoader::ReadToken(char* buffer, int bufferSize)
{
    if (NextToken() <= 0)
        return nullptr;
    return CopyOut(m_token.data(), buffer, bufferSize);
}

std::string_view BinLoader::ReadTokenView()
{
    int length = NextToken();
    return std::string_view(m_token.data(), size_t(std::max(length, 0)));
}

char* BinLoader::ReadTokenNarrow(char*, int)
{
    return nullptr;
}

char16_t* BinLoader::ReadTokenW(char16_t* buffer, int bufferSize)
{
    int n = NextTokenW();
    if (n <= 0)
        return nullptr;
    return CopyOutW(m_tokenW.data(), n, buffer, bufferSize);
}

void BinLoader::ReadMatrix(float* matrix)
{
    ReadFloats(matrix, 16);
}

float BinLoader::ReadFloat()
{
    return ReadValue(olk::LoadF32LE);
}

bool BinLoader::ReadBool()
{
    int c = m_input.Get();
    return c >= 0 && c != '0';
}

int BinLoader::ReadFloats(float* values, int count)
{
    ReadValues(values, count, olk::LoadF32LE);
    return count;
}

int BinLoader::ReadInts(int* values, int count)
{
    ReadValues<int32_t>(values, count, olk::LoadI32LE);
    return count;
}

int BinLoader::ReadShorts(int16_t* values, int count)
{
    ReadValues(values, count, olk::LoadI16LE);
    return count;
}

int BinLoader::ReadBytes(uint8_t* values, int count)
{
    if (count > 0)
        ReadRaw(values, count);
    return count;
}

int BinLoader::ReadMatrices(float* matrices, int count)
{
    return ReadValues(matrices, 16 * count, olk::LoadF32LE) ? 0 : -1;
}

void BinLoader::SkipBytes(int count)
{
    if (count > 0)
        m_input.Skip(count);
}

void BinLoader::SkipInts(int count)
{
    if (count > 0)
        m_input.Skip(count > 0x1FFFFFFF ? 0x7FFFFFFF : 4 * count);
}

// ---- OpenLoader ----------------------------------------------------------------------------

Loader* OpenLoader(olk::CVirtualFileSystem* fs, const char* name)
{
    if (!fs)
        fs = olk::g_vfs;
    if (!fs || !name)
        return nullptr;
    int handle = fs->Open(name, olk::VFS_READ, true);
    if (handle < 0)
        return nullptr;

    uint8_t mark[2];
    bool utf16 = fs->Read(handle, mark, 2) == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
    if (!utf16)
        fs->Seek(handle, 0, 0);
    uint8_t head[5];
    int got = fs->Read(handle, head, 5);
    fs->Seek(handle, 0, 0);

    Loader* loader;
    if (got < 5) {
        loader = new TextLoader(fs, name, handle);
        loader->SetUnicode(utf16);
        if (utf16)
            loader->SkipTwoBytes();
    } else if (utf16) {
        loader = new TextLoader(fs, name, handle);
        loader->SetUnicode(true);
        loader->SkipTwoBytes();
        if (head[0] == '#' && head[1] == 0 && head[2] == '!' && head[3] == 0)
            loader->ReadWord();
    } else if (std::memcmp(head, "#!BIN", 5) == 0) {
        loader = new BinLoader(fs, name, handle);
        loader->ReadWord();
    } else {
        loader = new TextLoader(fs, name, handle);
        if (head[0] == '#' && head[1] == '!')
            loader->ReadWord();
    }
    return loader;
}

Loader* OpenLoaderByString(olk::CVirtualFileSystem* fs, const olk::CAString& name)
{
    return OpenLoader(fs, name.c_str());
}
