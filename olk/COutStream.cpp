/*
 * Turns values into bytes or text and passes them to a virtual file or a growing memory block. The
 * binary stream sends its output through Put, which checks the file and records failures. The text
 * stream formats values first and hands them to Emit, which picks Put or the memory buffer. In
 * memory mode only WriteText, WriteChar and the number writers add anything; strings, wide text
 * and byte blocks are ignored. The file is opened in the constructor and closed by the base
 * destructor.
 */
#include "olk/COutStream.h"

#include "olk/Alloc.h"
#include "olk/ByteIO.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "olk/TextUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace olk {

namespace {

CObject* CreateOutStream()
{
    return new COutStream();
}

constexpr int MEMORY_STEP = 65536;

} // namespace

OLK_IMPLEMENT_CLASS(COutStream, CObject, &CreateOutStream)
OLK_IMPLEMENT_CLASS(CDebugOutStream, COutStream, nullptr)
OLK_IMPLEMENT_CLASS(CFileOutStream, COutStream, nullptr)
OLK_IMPLEMENT_CLASS(CBinOutStream, CFileOutStream, nullptr)
OLK_IMPLEMENT_CLASS(CStrOutStream, CFileOutStream, nullptr)

// ---- COutStream: writes nothing ----

COutStream& COutStream::WriteString(const happystring&) { return *this; }
COutStream& COutStream::WriteWide(const char16_t*) { return *this; }
COutStream& COutStream::WriteText(const char*) { return *this; }
COutStream& COutStream::WriteChar(char) { return *this; }
COutStream& COutStream::WriteFloat(float) { return *this; }
COutStream& COutStream::WriteUInt(uint32_t) { return *this; }
COutStream& COutStream::WriteInt(int32_t) { return *this; }
COutStream& COutStream::WriteShort(int16_t) { return *this; }
int COutStream::WriteBytes(const void*, int) { return 0; }

// ---- CFileOutStream ----

void CFileOutStream::OpenFile(CVirtualFileSystem* fs, const char* name, bool compressed, bool append)
{
    m_fs = fs ? fs : g_vfs;
    m_fileName = name ? name : "";
    // Append takes precedence, so the compressed flag has no effect when both are set.
    int mode = append ? VFS_WRITE | VFS_APPEND
               : compressed ? VFS_WRITE | VFS_COMPRESSED
                            : VFS_WRITE | VFS_CREATE | VFS_TRUNCATE;
    // A null name, or no file system even after the g_vfs fallback, gives the same -1 as a failed
    // open, and Put and the destructor both test for it.
    m_handle = m_fs && name ? m_fs->Open(name, mode, true) : -1;
    if (m_handle < 0)
        OLK_REPORT("ErrorOpenFile: %s\n", m_fileName.c_str());
}

CFileOutStream::~CFileOutStream()
{
    if (m_fs && m_handle >= 0 && m_fs->Close(m_handle) != 0)
        OLK_REPORT("ErrorCloseFile: %s\n", m_fileName.c_str());
}

bool CFileOutStream::Put(const void* bytes, int count)
{
    // An empty write succeeds without touching the file, even when the file never opened.
    if (count == 0)
        return true;
    // A short write counts as a failure. m_failed is not reset by later successful writes, so it
    // can be checked once at the end.
    if (m_fs && m_handle >= 0 && m_fs->Write(m_handle, bytes, count) == count)
        return true;
    m_failed = true;
    OLK_REPORT("ErrorWriteFile: %s\n", m_fileName.c_str());
    return false;
}

// ---- CBinOutStream ----

CBinOutStream::CBinOutStream(CVirtualFileSystem* fs, const char* name, bool append)
{
    OpenFile(fs, name, false, append);
}

CBinOutStream::CBinOutStream(bool compressed, CVirtualFileSystem* fs, const char* name, bool append)
{
    OpenFile(fs, name, compressed, append);
}

COutStream& CBinOutStream::WriteString(const happystring& text)
{
    // Neither a length nor a terminator is written, unlike WriteText, so a reader has to know the
    // size by other means.
    Put(text.data(), int(text.size()));
    return *this;
}

COutStream& CBinOutStream::WriteWide(const char16_t* text)
{
    if (!text)
        return *this;
    for (const char16_t* c = text; *c; ++c) {
        uint8_t unit[2];
        StoreU16LE(unit, *c);
        // Stopping at the first failure avoids one report for every remaining unit.
        if (!Put(unit, 2))
            break;
    }
    return *this;
}

COutStream& CBinOutStream::WriteText(const char* text)
{
    // A null text is stored as an empty one, a single zero byte, so a reader still finds a
    // terminator.
    if (!text)
        text = "";
    Put(text, int(std::strlen(text)) + 1);
    return *this;
}

COutStream& CBinOutStream::WriteChar(char c)
{
    Put(&c, 1);
    return *this;
}

COutStream& CBinOutStream::WriteFloat(float value)
{
    uint8_t out[4];
    StoreF32LE(out, value);
    Put(out, 4);
    return *this;
}

COutStream& CBinOutStream::WriteUInt(uint32_t value)
{
    uint8_t out[4];
    StoreU32LE(out, value);
    Put(out, 4);
    return *this;
}

COutStream& CBinOutStream::WriteInt(int32_t value)
{
    // The cast keeps the bit pattern: -2 is written as FE FF FF FF.
    return WriteUInt(uint32_t(value));
}

COutStream& CBinOutStream::WriteShort(int16_t value)
{
    uint8_t out[2];
    StoreI16LE(out, value);
    Put(out, 2);
    return *this;
}

int CBinOutStream::WriteBytes(const void* bytes, int count)
{
    if (!bytes || count <= 0)
        return 0;
    // The result is all or nothing: a partly completed write also returns 0.
    return Put(bytes, count) ? count : 0;
}

// ---- CStrOutStream ----

CStrOutStream::CStrOutStream(CVirtualFileSystem* fs, const char* name, bool append)
{
    OpenFile(fs, name, false, append);
}

CStrOutStream::CStrOutStream(bool compressed, CVirtualFileSystem* fs, const char* name, bool append)
{
    OpenFile(fs, name, compressed, append);
}

CStrOutStream::CStrOutStream(bool keepBuffer)
    : m_memory(true)
    , m_keepBuffer(keepBuffer)
{
    // If this allocation fails, the buffer stays null with capacity 0, and the first Emit tries
    // again, since realloc of a null pointer allocates.
    m_buffer = static_cast<char*>(Allocate(MEMORY_STEP));
    if (m_buffer) {
        std::memset(m_buffer, 0, MEMORY_STEP);
        m_capacity = MEMORY_STEP;
    }
}

CStrOutStream::~CStrOutStream()
{
    // With m_keepBuffer set, the caller must fetch the pointer through GetText before the stream
    // is destroyed.
    if (m_memory && !m_keepBuffer)
        Release(m_buffer);
}

void CStrOutStream::Emit(const char* text, int length)
{
    if (length <= 0)
        return;
    if (!m_memory) {
        Put(text, length);
        return;
    }
    // The sum is done in 64 bits so that it cannot overflow int. With 65,530 bytes used and 10
    // more to add, 65,541 are needed and the capacity rises to 131,072.
    int64_t needed = int64_t(m_used) + length + 1;   // the text stays zero-terminated
    if (needed > m_capacity) {
        int64_t capacity = m_capacity;
        while (capacity < needed)
            capacity += MEMORY_STEP;
        // Sizes are kept as int, so growth ends here; the text is not added and the buffer stays
        // as it was.
        if (capacity > INT32_MAX)
            return;
        // The buffer is the C library's heap block: it grows in place where the heap can (a large
        // block is remapped, not copied), and only the new part is zero-filled.
        char* grown = static_cast<char*>(std::realloc(m_buffer, size_t(capacity)));
        // A failed realloc leaves the old block valid, so m_buffer is replaced only after success
        // and the text collected so far survives.
        if (!grown) {
            OLK_REPORT("ErrorMemoryAlloc: %zu\n", size_t(capacity));
            return;
        }
        // Zero-filling the new part provides the terminator, because the copy below does not write
        // one. Growth may move the block, so a pointer taken earlier from GetText may no longer be
        // valid.
        std::memset(grown + m_capacity, 0, size_t(capacity - m_capacity));
        m_buffer = grown;
        m_capacity = int(capacity);
    }
    std::memcpy(m_buffer + m_used, text, size_t(length));
    m_used += length;
}

COutStream& CStrOutStream::WriteString(const happystring& text)
{
    if (!m_memory)
        Emit(text.data(), int(text.size()));
    return *this;
}

COutStream& CStrOutStream::WriteWide(const char16_t* text)
{
    if (m_memory || !text)
        return *this;
    int units = 0;
    while (text[units])
        ++units;
    // The raw bytes of the text, little-endian like the machine the files were made on.
    for (int i = 0; i < units; ++i) {
        uint8_t unit[2];
        StoreU16LE(unit, text[i]);
        Emit(reinterpret_cast<const char*>(unit), 2);
    }
    return *this;
}

COutStream& CStrOutStream::WriteText(const char* text)
{
    if (text)
        Emit(text, int(std::strlen(text)));
    return *this;
}

COutStream& CStrOutStream::WriteChar(char c)
{
    // A zero byte in the memory buffer would end the text early for anyone reading it as a C
    // string.
    if (c)
        Emit(&c, 1);
    return *this;
}

COutStream& CStrOutStream::WriteFloat(float value)
{
    return WriteText(FloatToText(value, 7));
}

COutStream& CStrOutStream::WriteUInt(uint32_t value)
{
    return WriteText(UIntToText(value, 10));
}

COutStream& CStrOutStream::WriteInt(int32_t value)
{
    return WriteText(IntToText(value, 10));
}

COutStream& CStrOutStream::WriteShort(int16_t value)
{
    return WriteText(IntToText(value, 10));
}

int CStrOutStream::WriteBytes(const void* bytes, int count)
{
    if (m_memory || !bytes || count <= 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (int i = 0; i < count; ++i) {
        char group[8];
        // Each group is 5 characters plus the terminator, which fits in 8. Index 0 also takes the
        // newline, so the output starts with a line break: bytes 01 FF give a newline, then "0x01
        // 0xFF".
        int n = std::snprintf(group, sizeof(group), "%c0x%02X", i % 16 == 0 ? '\n' : ' ', in[i]);
        Emit(group, n);
    }
    // Emit returns no result, so this is the count asked for even if a file write failed;
    // HasFailed tells the difference.
    return count;
}

} // namespace olk
