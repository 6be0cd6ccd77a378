#pragma once

#include "olk/CObject.h"

// Input streams of the base library: bytes from a file of a virtual file system (CFileInStream) or
// from a zero-terminated text in memory (CStringInStream). The keyword loaders read through them.
namespace olk {

class CVirtualFileSystem;

class CBasicInStream : public CObject
{
    OLK_DECLARE_CLASS()

public:
    virtual int Read(void* buffer, int count) = 0;   // bytes read; 0 at the end
    virtual void Skip(int count) = 0;
    virtual bool Eof() = 0;
    virtual int Remaining() = 0;
};

class CFileInStream : public CBasicInStream
{
    OLK_DECLARE_CLASS()

public:
    // Opens name for reading (name hash allowed); a failure is reported ("Error") and leaves the
    // handle -1. A null file system means the global archive g_vfs.
    CFileInStream(CVirtualFileSystem* fs, const char* name);
    // Takes an open handle, which the stream closes; -1 is reported.
    CFileInStream(CVirtualFileSystem* fs, int handle);
    ~CFileInStream() override;

    int Read(void* buffer, int count) override;   // the file system's result (-1 on failure)
    void Skip(int count) override;
    bool Eof() override;
    int Remaining() override;

    bool IsOpen() const { return m_handle >= 0; }
    int GetHandle() const { return m_handle; }

private:
    CVirtualFileSystem* m_fs = nullptr;   // not owned
    int m_handle = -1;                    // owned
};

class CStringInStream : public CBasicInStream
{
    OLK_DECLARE_CLASS()

public:
    explicit CStringInStream(const char* text);   // not owned; must outlive the stream

    int Read(void* buffer, int count) override;
    void Skip(int count) override;   // never past the end
    bool Eof() override;
    int Remaining() override;

private:
    const char* m_text;
    int m_position = 0;
    int m_length = 0;
};

// Registered names only: no object of them is made.
class CBuffFileInStream : public CObject
{
    OLK_DECLARE_CLASS()
};

class CStrInStream : public CBuffFileInStream
{
    OLK_DECLARE_CLASS()
};

} // namespace olk
