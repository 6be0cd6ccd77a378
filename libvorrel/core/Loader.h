#pragma once

// The keyword loader: every text-format reader of the engine and of the game reads its file as a
// sequence of tokens through a Loader. Three forms share the interface: 8-bit text, UTF-16 text
// (the text loader with its UTF-16 switch on) and binary (zero-terminated words, little-endian
// numbers). OpenLoader picks the form from the first bytes of a file.
//
// A reader installs its keyword table (arrays it owns and keeps alive while it reads), reads
// keywords with ReadKeyword and their values with the typed reads, and deletes the loader.
// Nothing here reports a read failure: the end of the input gives -1 from the keyword reads,
// nullptr from the word and token reads and 0 from the number reads. Over-long tokens are cut to
// the buffers' sizes. One thread at a time.

#include "libvorrel/core/KeywordTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace olk { class CAString; class CBasicInStream; class CVirtualFileSystem; }

// The bytes a loader reads: a base-library input stream (owned; a file stream closes its file) or a
// private copy of bytes held in memory. Reads ahead in blocks so that tokenising costs no call per
// byte.
class LoaderInput
{
public:
    LoaderInput() = default;
    ~LoaderInput();
    LoaderInput(const LoaderInput&) = delete;
    LoaderInput& operator=(const LoaderInput&) = delete;

    void OpenMemory(const void* data, size_t size);
    void OpenStream(std::unique_ptr<olk::CBasicInStream> stream);
    void Close();

    int Get()                                                // next byte 0..255, -1 at the end
    {
        if (m_cur < m_end || Refill())
            return *m_cur++;
        return -1;
    }
    int Get16();                                             // little-endian unit, -1 when < 2 bytes
    int Read(void* buffer, int count);                       // bytes copied
    int Skip(int count);                                     // bytes skipped
    bool Eof() { return m_cur >= m_end && EndOfStream(); }   // checks the block first
    int Remaining();

    // The unread part of the read-ahead block, for scanning runs of bytes in place. Once input is
    // open, *m_end is always a readable zero byte (a sentinel past the data): a scan for a run of
    // bytes that excludes zero stops there without testing the bound on every byte. PADDING more
    // bytes after the sentinel are readable, so that short runs can be copied by whole words.
    const uint8_t* m_cur = nullptr;
    const uint8_t* m_end = nullptr;
    bool Refill();                                           // false at the end of the input

    // A stream is read in a first block of FIRST_BLOCK bytes (enough for most files), then, when
    // there is more, in blocks of NEXT_BLOCK bytes: fewer, larger reads for large files.
    static constexpr int FIRST_BLOCK = 65536;
    static constexpr int NEXT_BLOCK = 262144;

private:
    static constexpr int PADDING = 32;   // readable bytes after the sentinel, for reads by words

    bool EndOfStream();

    std::unique_ptr<olk::CBasicInStream> m_stream;
    std::vector<uint8_t> m_data;     // the memory bytes, or the read-ahead block of the stream
};

// A loader's token buffer of TOKEN_SIZE units. Readers open many small files one after another, so
// the buffers of deleted loaders are kept per thread and handed to the next loader instead of
// allocating and clearing a fresh one each time. Its first unit is zero on hand-over; the rest holds
// whatever the last token left there, which nothing reads past a token's terminator.
template <typename T>
class LoaderTokenBuffer
{
public:
    LoaderTokenBuffer();
    ~LoaderTokenBuffer();
    LoaderTokenBuffer(const LoaderTokenBuffer&) = delete;
    LoaderTokenBuffer& operator=(const LoaderTokenBuffer&) = delete;

    T* data() { return m_units; }
    T& operator[](size_t index) { return m_units[index]; }

private:
    T* m_units;
};

class Loader : public KeywordTableUser
{
public:
    static constexpr int TOKEN_SIZE = 65535;      // buffer units: tokens are cut to 65,534 units
    static constexpr int NAME_SIZE = 256;         // file names are cut to 255 characters

    Loader();
    virtual ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // Reads that take an optional caller buffer copy at most bufferSize - 1 units into it and
    // return it; without a buffer they return the loader's own buffer, valid until the next read.
    virtual char* ReadWord(char* buffer = nullptr, int bufferSize = 0) = 0;   // nullptr at the end
    virtual int SkipTwoBytes() = 0;                                            // bytes read
    virtual int ReadKeyword(char* buffer = nullptr, int bufferSize = 0) = 0;  // id, -1 unknown/end
    virtual int ReadKeywordW(char* buffer = nullptr, int bufferSize = 0) = 0;
    virtual int16_t ReadShort() = 0;
    virtual int ReadInt() = 0;
    virtual char* ReadToken(char* buffer = nullptr, int bufferSize = 0) = 0;  // nullptr at the end
    // The next token as ReadToken reads it, in the loader's own buffer (a zero byte follows it;
    // valid until the next read), with its length: readers that compare tokens check the length
    // first, and copy one without measuring it. Empty where ReadToken gives nullptr.
    virtual std::string_view ReadTokenView() = 0;
    virtual char* ReadTokenNarrow(char* buffer = nullptr, int bufferSize = 0) = 0;
    virtual char16_t* ReadTokenW(char16_t* buffer = nullptr, int bufferSize = 0) = 0;
    virtual void ReadMatrix(float* matrix) = 0;   // 16 floats, column-major; text lists row by row
    virtual float ReadFloat() = 0;
    virtual bool ReadBool() = 0;
    virtual float ReadLatitude() = 0;             // degrees north positive
    virtual float ReadLongitude() = 0;            // degrees east positive
    virtual char* TokenBuffer() = 0;
    virtual int ReadFloats(float* values, int count) = 0;       // count
    virtual int ReadInts(int* values, int count) = 0;           // count
    virtual int ReadShorts(int16_t* values, int count) = 0;     // count
    virtual int ReadBytes(uint8_t* values, int count) = 0;      // count
    virtual int ReadMatrices(float* matrices, int count) = 0;   // 0, binary -1 when input ran out
    virtual void SkipBytes(int count) = 0;
    virtual void SkipInts(int count) = 0;
    virtual void PushBack() = 0;
    virtual bool Eof() = 0;
    virtual int Remaining() = 0;
    virtual const char* FileName() const = 0;
    virtual void SetUnicode(bool on) = 0;

    const char* LastWord() const { return m_lastWord ? m_lastWord.get() : nullptr; }
    bool IsUnicode() const { return m_unicode; }

protected:
    void SetLastWord(const char* word);
    static char* CopyOut(const char* token, char* buffer, int bufferSize);
    static char16_t* CopyOutW(char16_t* token, int length, char16_t* buffer, int bufferSize);

    std::unique_ptr<char[]> m_lastWord;
    bool m_unicode = false;
};

// 8-bit and UTF-16 keyword text.
class TextLoader : public Loader
{
public:
    explicit TextLoader(const char* text);                          // a copy of the text is read
    explicit TextLoader(const olk::CAString& text);
    TextLoader(const void* data, size_t size);   // a copy of bytes in memory, zero bytes included
    TextLoader(olk::CVirtualFileSystem* fs, const char* name, int handle);  // owns the handle
    ~TextLoader() override;

    char* ReadWord(char* buffer = nullptr, int bufferSize = 0) override;
    int SkipTwoBytes() override;
    int ReadKeyword(char* buffer = nullptr, int bufferSize = 0) override;
    int ReadKeywordW(char* buffer = nullptr, int bufferSize = 0) override;
    int16_t ReadShort() override;
    int ReadInt() override;
    char* ReadToken(char* buffer = nullptr, int bufferSize = 0) override;
    std::string_view ReadTokenView() override;
    char* ReadTokenNarrow(char* buffer = nullptr, int bufferSize = 0) override;
    char16_t* ReadTokenW(char16_t* buffer = nullptr, int bufferSize = 0) override;
    void ReadMatrix(float* matrix) override;
    float ReadFloat() override;
    bool ReadBool() override;
    float ReadLatitude() override;
    float ReadLongitude() override;
    char* TokenBuffer() override { return m_token.data(); }
    int ReadFloats(float* values, int count) override;
    int ReadInts(int* values, int count) override;
    int ReadShorts(int16_t* values, int count) override;
    int ReadBytes(uint8_t* values, int count) override;
    int ReadMatrices(float* matrices, int count) override;
    void SkipBytes(int count) override;
    void SkipInts(int count) override;
    void PushBack() override { m_pushBack = true; }
    bool Eof() override { return m_input.Eof(); }
    int Remaining() override { return m_input.Remaining(); }
    const char* FileName() const override { return m_fileName.c_str(); }
    void SetUnicode(bool on) override { m_unicode = on; }

private:
    int NextToken();           // 8-bit token into m_token: its length, -1 at the end
    [[gnu::noinline]] int NextTokenSlow();   // the same, for every kind of token
    int NextTokenW();          // UTF-16 token into m_tokenW
    int NextNarrow();          // UTF-16 token narrowed into m_narrow
    float ReadSigned(char positive, char negative);

    LoaderInput m_input;
    bool m_pushBack = false;
    int m_tokenLength = -1;    // result of the last 8-bit token read (kept for push-back)
    int m_tokenWLength = -1;
    LoaderTokenBuffer<char> m_token;        // the token buffer and the saved last token
    LoaderTokenBuffer<char16_t> m_tokenW;   // the wide token buffer and the saved last wide token
    LoaderTokenBuffer<char> m_narrow;       // a wide token cut to its low bytes
    std::string m_fileName;
};

// Binary keyword files: words up to a zero byte, keywords as words or 16-bit ids, raw numbers.
class BinLoader : public Loader
{
public:
    BinLoader(olk::CVirtualFileSystem* fs, const char* name, int handle);   // owns the handle
    BinLoader(olk::CVirtualFileSystem* fs, const char* name);   // opens the file itself
    BinLoader(const void* data, size_t size);                   // a copy of bytes in memory
    ~BinLoader() override;

    char* ReadWord(char* buffer = nullptr, int bufferSize = 0) override;
    int SkipTwoBytes() override;
    int ReadKeyword(char* buffer = nullptr, int bufferSize = 0) override;
    int ReadKeywordW(char* buffer = nullptr, int bufferSize = 0) override;
    int16_t ReadShort() override;
    int ReadInt() override;
    char* ReadToken(char* buffer = nullptr, int bufferSize = 0) override;
    std::string_view ReadTokenView() override;
    char* ReadTokenNarrow(char* buffer = nullptr, int bufferSize = 0) override;
    char16_t* ReadTokenW(char16_t* buffer = nullptr, int bufferSize = 0) override;
    void ReadMatrix(float* matrix) override;
    float ReadFloat() override;
    bool ReadBool() override;
    float ReadLatitude() override { return 0.0f; }
    float ReadLongitude() override { return 0.0f; }
    char* TokenBuffer() override { return m_token.data(); }
    int ReadFloats(float* values, int count) override;
    int ReadInts(int* values, int count) override;
    int ReadShorts(int16_t* values, int count) override;
    int ReadBytes(uint8_t* values, int count) override;
    int ReadMatrices(float* matrices, int count) override;
    void SkipBytes(int count) override;
    void SkipInts(int count) override;
    void PushBack() override { m_pushBack = true; }
    bool Eof() override { return m_input.Eof(); }
    int Remaining() override { return m_input.Remaining(); }
    const char* FileName() const override { return m_fileName.c_str(); }
    void SetUnicode(bool) override {}

private:
    void Init(const char* name);
    int NextToken();           // bytes up to a zero byte into m_token: length, -1 at the end
    int NextTokenW();
    static constexpr int NO_ID = -0x10000;
    int NextId();              // 16-bit id sign-extended, NO_ID when fewer than two bytes are left
    int ReadRaw(void* buffer, int count);   // bytes read; the missing rest of buffer is zeroed
    // One little-endian value; 0 when fewer bytes than its width are left (they are used up).
    template <typename T> T ReadValue(T (*load)(const uint8_t*));
    // count values; one cut by the end is made of its bytes and zeros. False when input ran out.
    template <typename T> bool ReadValues(T* values, int count, T (*load)(const uint8_t*));

    LoaderInput m_input;
    bool m_pushBack = false;
    int m_tokenLength = -1;
    int m_tokenWLength = -1;
    int m_lastId = NO_ID;
    LoaderTokenBuffer<char> m_token;
    LoaderTokenBuffer<char16_t> m_tokenW;
    std::string m_fileName;
};

// Opens a keyword file of any of the three forms, reading past its header word; nullptr when the
// file cannot be opened. A null file system means the global archive. The caller deletes the loader.
Loader* OpenLoader(olk::CVirtualFileSystem* fs, const char* name);
Loader* OpenLoaderByString(olk::CVirtualFileSystem* fs, const olk::CAString& name);
