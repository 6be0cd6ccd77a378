#include "olk/CBasicInStream.h"

#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>

namespace olk {

OLK_IMPLEMENT_CLASS(CBasicInStream, CObject, nullptr)
OLK_IMPLEMENT_CLASS(CFileInStream, CBasicInStream, nullptr)
OLK_IMPLEMENT_CLASS(CStringInStream, CBasicInStream, nullptr)
OLK_IMPLEMENT_CLASS(CBuffFileInStream, CObject, nullptr)
OLK_IMPLEMENT_CLASS(CStrInStream, CBuffFileInStream, nullptr)

CFileInStream::CFileInStream(CVirtualFileSystem* fs, const char* name)
    : m_fs(fs ? fs : g_vfs)
{
    m_handle = m_fs && name ? m_fs->Open(name, VFS_READ, true) : -1;
    if (m_handle < 0)
        OLK_REPORT("Error");
}

CFileInStream::CFileInStream(CVirtualFileSystem* fs, int handle)
    : m_fs(fs ? fs : g_vfs)
    , m_handle(handle)
{
    if (m_handle < 0)
        OLK_REPORT("Error");
}

CFileInStream::~CFileInStream()
{
    if (m_fs && m_handle >= 0)
        m_fs->Close(m_handle);
}

int CFileInStream::Read(void* buffer, int count)
{
    if (!m_fs || m_handle < 0)
        return -1;
    return m_fs->Read(m_handle, buffer, count);
}

void CFileInStream::Skip(int count)
{
    if (m_fs && m_handle >= 0)
        m_fs->Seek(m_handle, count, 1);
}

bool CFileInStream::Eof()
{
    return !m_fs || m_handle < 0 || m_fs->Eof(m_handle) != 0;
}

int CFileInStream::Remaining()
{
    if (!m_fs || m_handle < 0)
        return 0;
    return m_fs->Length(m_handle) - m_fs->Tell(m_handle);
}

CStringInStream::CStringInStream(const char* text)
    : m_text(text ? text : "")
    , m_length(int(std::strlen(m_text)))
{
}

int CStringInStream::Read(void* buffer, int count)
{
    count = std::max(0, std::min(count, m_length - m_position));
    if (count > 0)
        std::memcpy(buffer, m_text + m_position, size_t(count));
    m_position += count;
    return count;
}

void CStringInStream::Skip(int count)
{
    m_position = std::max(0, std::min(m_position + std::max(count, 0), m_length));
}

bool CStringInStream::Eof()
{
    return m_position == m_length;
}

int CStringInStream::Remaining()
{
    return m_length - m_position;
}

} // namespace olk
