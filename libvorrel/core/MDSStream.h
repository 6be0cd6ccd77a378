#pragma once

// Structured streams: typed values written as keyword text that a Loader reads back token by token
// ("#!TXT#" files, CR LF line ends, numbers in the "C" locale) or as compact binary that the binary
// loader reads back ("#!BIN#" files, little-endian numbers, zero-terminated words). CMDSStream pairs
// a reader and a writer so that one routine can load and save a record.
//
// A writer owns its file (or memory buffer) and closes it when deleted. Failures of the file are
// reported through the assertion facility with the base library's messages ("ErrorOpenFile: ...",
// "ErrorWriteFile: ...", "ErrorCloseFile: ..."); CreateMDSOutStream gives nullptr when the file
// cannot be created. One thread at a time.

#include "libvorrel/core/KeywordTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace olk {
class CAString;
class CBinOutStream;
class COutStream;
class CStrOutStream;
class CVirtualFileSystem;
}
class Loader;

class MDSOutStream : public KeywordTableUser
{
public:
    virtual ~MDSOutStream();
    MDSOutStream(const MDSOutStream&) = delete;
    MDSOutStream& operator=(const MDSOutStream&) = delete;

    void IncIndent() { m_indent += 2; }
    void DecIndent() { m_indent -= 2; }
    void AddIndent(int columns) { m_indent += columns; }
    int Indent() const { return m_indent; }
    bool IsBinary() const { return m_binary; }
    virtual bool IsOpen() const = 0;   // false when the file could not be created
    virtual bool WriteFailed() const { return !IsOpen(); }   // not created, or a write failed

    virtual void WriteHeader(const char* text) = 0;   // written once; later calls do nothing
    virtual void WriteKeyword(int id) = 0;            // an id missing from the table writes nothing
    virtual void WriteKeywordW(int id) = 0;
    virtual void WriteShort(int value) = 0;           // cut to signed 16 bits
    virtual void WriteInt(int value) = 0;
    virtual void WriteFloat(float value) = 0;
    virtual void WriteBool(bool value) = 0;
    void WriteString(const olk::CAString& text);
    virtual void WriteString(const char* text) = 0;   // always quoted in text
    virtual void WriteWord(const char* text) = 0;     // quoted in text only when needed
    virtual void WriteWString(const char16_t* text) = 0;
    virtual void NewLine() = 0;
    virtual void NewLineW() = 0;
    virtual void WriteMatrix(const float* matrix) = 0;   // 16 floats, column-major
    virtual void WriteFloats(const float* values, int count) = 0;
    virtual void WriteHexBytes(const uint8_t* bytes, int count) = 0;
    virtual void WriteInts(const int* values, int count) = 0;
    virtual void WriteShorts(const int16_t* values, int count) = 0;
    virtual void WriteComment(const char* text) = 0;
    virtual void SetWide(bool on) = 0;
    virtual void WriteByteOrderMark() = 0;
    const char* Name() const { return m_name.c_str(); }

    // Compound writes: the same sequences of the writes above in both forms. "Open" ones leave the
    // line open; the others end it.
    void WriteKeywordLine(int id);
    void WriteIntLine(int value);
    void WriteFloatLine(float value);
    void WriteBoolLine(bool value);
    void WriteStringLine(const olk::CAString& text);
    void WriteStringLine(const char* text);
    void WriteMatrixLine(const float* matrix);
    void WriteKeywordIntOpen(int id, int value);
    void WriteKeywordFloatOpen(int id, float value);
    void WriteKeywordBoolOpen(int id, bool value);
    void WriteKeywordStringOpen(int id, const olk::CAString& text);
    void WriteKeywordStringOpen(int id, const char* text);
    void WriteKeywordInt(int id, int value);
    void WriteKeyword3Ints(int id, int a, int b, int c);
    void WriteKeywordFloat(int id, float value);
    void WriteKeywordBool(int id, bool value);
    void WriteKeywordString(int id, const olk::CAString& text);
    void WriteKeywordString(int id, const char* text);
    void WriteKeyword2Ints(int id, int a, int b);
    void WriteKeywordIntString(int id, int value, const olk::CAString& text);
    void WriteKeywordIntString(int id, int value, const char* text);
    void WriteKeyword2Floats(int id, float a, float b);
    void WriteKeywordVector(int id, const float* xyz);
    void WriteKeyword4Floats(int id, const float* values);
    void Write3Floats(const float* xyz);
    void Write4Floats(const float* values);
    void Write3FloatsOpen(const float* xyz);
    void Write4FloatsOpen(const float* values);
    void Write2FloatsOpen(float a, float b);
    void Write2Floats(float a, float b);
    void WriteDate();   // local time as "day-month-year hour:minute:second", quoted in text
    void WriteDate(int day, int month, int year, int hour, int minute, int second);

protected:
    MDSOutStream(olk::CVirtualFileSystem* fs, const char* name, bool binary, bool compressed);

    int m_indent = 0;
    bool m_headerWritten = false;
    bool m_binary = false;
    bool m_compressed = false;
    olk::CVirtualFileSystem* m_fs = nullptr;
    std::string m_name;
};

class MDSTextOutStream : public MDSOutStream
{
public:
    MDSTextOutStream(const char* name, olk::CVirtualFileSystem* fs);   // create and truncate
    MDSTextOutStream(const char* name, olk::CVirtualFileSystem* fs, bool compressed);
    // Into a buffer in memory; with keepBuffer the buffer outlives the stream and the caller frees
    // MemoryText() with olk::Release.
    explicit MDSTextOutStream(bool keepBuffer);
    ~MDSTextOutStream() override;

    bool IsOpen() const override;
    bool WriteFailed() const override;
    olk::COutStream& OutputStream();
    char* MemoryText();              // zero-terminated; nullptr for a file stream
    size_t MemoryTextLength() const;

    void WriteHeader(const char* text) override;
    void WriteKeyword(int id) override;
    void WriteKeywordW(int id) override;
    void WriteShort(int value) override;
    void WriteInt(int value) override;
    void WriteFloat(float value) override;
    void WriteBool(bool value) override;
    using MDSOutStream::WriteString;
    void WriteString(const char* text) override;
    void WriteWord(const char* text) override;
    void WriteWString(const char16_t* text) override;
    void NewLine() override;
    void NewLineW() override;
    void WriteMatrix(const float* matrix) override;
    void WriteFloats(const float* values, int count) override;
    void WriteHexBytes(const uint8_t* bytes, int count) override;
    void WriteInts(const int* values, int count) override;
    void WriteShorts(const int16_t* values, int count) override;
    void WriteComment(const char* text) override;
    void SetWide(bool on) override { m_wide = on; }
    void WriteByteOrderMark() override;

private:
    void Prefix();
    void PrefixW();
    void Put(const char* text, size_t length);
    void PutW(char16_t unit);
    void PutQuoted(const char* text);

    std::unique_ptr<olk::CStrOutStream> m_out;
    bool m_wide = false;
    bool m_separatorPending = false;
    bool m_lineStart = true;
};

class MDSBinOutStream : public MDSOutStream
{
public:
    MDSBinOutStream(const char* name, olk::CVirtualFileSystem* fs);    // create and truncate
    MDSBinOutStream(const char* name, olk::CVirtualFileSystem* fs, bool compressed);
    MDSBinOutStream();   // into a buffer in memory, freed with the stream
    ~MDSBinOutStream() override;

    bool IsOpen() const override;
    bool WriteFailed() const override;
    olk::COutStream* OutputStream();   // nullptr for the memory form
    const uint8_t* MemoryData();       // nullptr for a file stream
    size_t MemoryDataLength() const;

    void WriteHeader(const char* text) override;
    void WriteKeyword(int id) override;
    void WriteKeywordW(int id) override;
    void WriteShort(int value) override;
    void WriteInt(int value) override;
    void WriteFloat(float value) override;
    void WriteBool(bool value) override;
    using MDSOutStream::WriteString;
    void WriteString(const char* text) override;
    void WriteWord(const char* text) override { WriteString(text); }
    void WriteWString(const char16_t* text) override;
    void NewLine() override {}
    void NewLineW() override {}
    void WriteMatrix(const float* matrix) override { WriteFloats(matrix, 16); }
    void WriteFloats(const float* values, int count) override;
    void WriteHexBytes(const uint8_t* bytes, int count) override;
    void WriteInts(const int* values, int count) override;
    void WriteShorts(const int16_t* values, int count) override;
    void WriteComment(const char*) override {}
    void SetWide(bool) override {}
    void WriteByteOrderMark() override {}

private:
    void Put(const void* bytes, size_t count);
    void PutU16(uint16_t value);   // little-endian

    std::unique_ptr<olk::CBinOutStream> m_out;   // none for the memory form
    std::vector<uint8_t> m_memory;
};

// A text or binary writer on a new (truncated) file; a null file system means the global archive.
// nullptr when the file cannot be created. The caller writes the header and deletes the writer.
MDSOutStream* CreateMDSOutStream(olk::CVirtualFileSystem* fs, const olk::CAString& name,
                                 bool binary, bool compressed);
MDSOutStream* CreateMDSOutStream(olk::CVirtualFileSystem* fs, const char* name, bool binary,
                                 bool compressed);

// A reader or a writer for one load or save of one file.
class CMDSStream
{
public:
    // Opens name for reading (any form) or writing (text form); a file that cannot be opened is
    // reported, and the stream then has no reader or writer.
    CMDSStream(olk::CVirtualFileSystem* fs, const olk::CAString& name, bool writing);
    explicit CMDSStream(Loader* reader);          // not owned
    explicit CMDSStream(MDSOutStream* writer);    // not owned
    ~CMDSStream();
    CMDSStream(const CMDSStream&) = delete;
    CMDSStream& operator=(const CMDSStream&) = delete;

    bool IsWriting() const { return m_writing; }
    Loader* Reader() const { return m_reader; }
    MDSOutStream* Writer() const { return m_writer; }
    void ReadIntValue(int& value);

    // Game-state loads read strictly: whole-token numbers and checked closing tokens (see
    // MDSRecordFields.h). Configuration files keep the lenient reading.
    void SetStrictReading(bool on) { m_strict = on; }
    bool IsStrictReading() const { return m_strict; }

private:
    bool m_strict = false;
    bool m_writing = false;
    bool m_owns = false;
    Loader* m_reader = nullptr;
    MDSOutStream* m_writer = nullptr;
};
