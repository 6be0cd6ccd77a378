#pragma once

#include "olk/CObject.h"
#include "olk/happystring"

#include <cstdint>

// Output streams of the base library, the byte layer under the structured streams. COutStream
// writes nothing; CBinOutStream writes raw little-endian values and CStrOutStream writes them as
// text, both to a file of a virtual file system; a CStrOutStream made without a file collects its
// text in memory. Every write returns the stream, so writes chain (also with operator<<).
//
// A file that cannot be opened, written or closed is reported ("ErrorOpenFile: %s\n",
// "ErrorWriteFile: %s\n", "ErrorCloseFile: %s\n"); without a log facility the stream goes on with
// the handle -1 and reports again at every write. A null file system means the global archive g_vfs.
namespace olk {

class CVirtualFileSystem;

class COutStream : public CObject
{
    OLK_DECLARE_CLASS()

public:
    ~COutStream() override = default;

    virtual COutStream& WriteString(const happystring& text);
    virtual COutStream& WriteWide(const char16_t* text);   // up to, not including, the terminator
    virtual COutStream& WriteText(const char* text);
    virtual COutStream& WriteChar(char c);
    virtual COutStream& WriteFloat(float value);
    virtual COutStream& WriteUInt(uint32_t value);
    virtual COutStream& WriteInt(int32_t value);
    virtual COutStream& WriteShort(int16_t value);
    virtual int WriteBytes(const void* bytes, int count);   // the count written

    COutStream& operator<<(const happystring& text) { return WriteString(text); }
    COutStream& operator<<(const char16_t* text) { return WriteWide(text); }
    COutStream& operator<<(const char* text) { return WriteText(text); }
    COutStream& operator<<(char c) { return WriteChar(c); }
    COutStream& operator<<(float value) { return WriteFloat(value); }
    COutStream& operator<<(uint32_t value) { return WriteUInt(value); }
    COutStream& operator<<(int32_t value) { return WriteInt(value); }
    COutStream& operator<<(int16_t value) { return WriteShort(value); }
};

// Registered name only: no object of it is made.
class CDebugOutStream : public COutStream
{
    OLK_DECLARE_CLASS()
};

// The file part shared by the binary and the text stream.
class CFileOutStream : public COutStream
{
    OLK_DECLARE_CLASS()

public:
    ~CFileOutStream() override;   // closes the file

    bool IsOpen() const { return m_handle >= 0; }
    bool HasFailed() const { return m_failed; }   // a write since opening did not complete
    int GetHandle() const { return m_handle; }
    const happystring& GetFileName() const { return m_fileName; }

protected:
    CFileOutStream() = default;
    // append: write | append (10); else compressed: write | compressed (34); else write | create |
    // truncate (22).
    void OpenFile(CVirtualFileSystem* fs, const char* name, bool compressed, bool append);
    bool Put(const void* bytes, int count);   // reports a failed write

    CVirtualFileSystem* m_fs = nullptr;   // not owned
    int m_handle = -1;
    bool m_failed = false;
    happystring m_fileName;
};

class CBinOutStream : public CFileOutStream
{
    OLK_DECLARE_CLASS()

public:
    CBinOutStream(CVirtualFileSystem* fs, const char* name, bool append);
    CBinOutStream(bool compressed, CVirtualFileSystem* fs, const char* name, bool append);

    COutStream& WriteString(const happystring& text) override;
    COutStream& WriteWide(const char16_t* text) override;
    COutStream& WriteText(const char* text) override;   // the characters and one zero byte
    COutStream& WriteChar(char c) override;
    COutStream& WriteFloat(float value) override;
    COutStream& WriteUInt(uint32_t value) override;
    COutStream& WriteInt(int32_t value) override;
    COutStream& WriteShort(int16_t value) override;
    int WriteBytes(const void* bytes, int count) override;
};

class CStrOutStream : public CFileOutStream
{
    OLK_DECLARE_CLASS()

public:
    CStrOutStream(CVirtualFileSystem* fs, const char* name, bool append);
    CStrOutStream(bool compressed, CVirtualFileSystem* fs, const char* name, bool append);
    // The memory text stream: no file; the text grows in a zero-filled buffer of 65,536-byte steps.
    // With keepBuffer the buffer outlives the stream and belongs to the caller (free it with
    // olk::Release).
    explicit CStrOutStream(bool keepBuffer);
    ~CStrOutStream() override;

    COutStream& WriteString(const happystring& text) override;
    COutStream& WriteWide(const char16_t* text) override;   // the raw UTF-16 bytes
    COutStream& WriteText(const char* text) override;
    COutStream& WriteChar(char c) override;                 // a zero character writes nothing
    COutStream& WriteFloat(float value) override;           // "%.7g"
    COutStream& WriteUInt(uint32_t value) override;
    COutStream& WriteInt(int32_t value) override;
    COutStream& WriteShort(int16_t value) override;         // as signed 16-bit
    int WriteBytes(const void* bytes, int count) override;  // "0x%02X" groups, 16 to a line

    bool IsMemory() const { return m_memory; }
    const char* GetText() const { return m_buffer; }   // memory stream: always zero-terminated
    int GetUsed() const { return m_used; }
    int GetCapacity() const { return m_capacity; }

private:
    void Emit(const char* text, int length);

    bool m_memory = false;
    bool m_keepBuffer = false;
    char* m_buffer = nullptr;
    int m_capacity = 0;
    int m_used = 0;
};

} // namespace olk
