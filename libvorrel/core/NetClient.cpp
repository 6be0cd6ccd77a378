#include "libvorrel/core/NetClient.h"

#include "platform/PlatSocket.h"

#include <atomic>
#include <chrono>
#include <cstring>

namespace {

// Written by the program entry before and after the run, read in between.
std::atomic<bool> s_winsockStarted{false};

} // namespace

bool StartWinsock(int major, int minor)
{
    // The socket layer offers version 2.2; an older request is granted as asked, a newer one gets
    // 2.2, which is then not the version asked for.
    bool newer = major > 2 || (major == 2 && minor > 2);
    if (newer || major < 1 || minor < 0)
        return false;
    s_winsockStarted = true;
    return true;
}

bool StopWinsock()
{
    return s_winsockStarted.exchange(false);
}

bool IsWinsockStarted()
{
    return s_winsockStarted;
}

NetClient::NetClient() = default;

NetClient::~NetClient()
{
    if (m_socket != plat::net::INVALID_SOCKET)
        plat::net::Close(m_socket);
}

bool NetClient::Start()
{
    if (!IsWinsockStarted())
        m_lastError = ERR_NOT_STARTED;
    else if (m_socket == plat::net::INVALID_SOCKET) {
        m_socket = plat::net::CreateStream();
        if (m_socket == plat::net::INVALID_SOCKET)
            m_lastError = ERR_SOCKET;
    }
    m_buffer = std::make_unique<char[]>(RECEIVE_BUFFER_SIZE);
    m_readOffset = 0;
    m_fillLength = 0;
    return m_socket != plat::net::INVALID_SOCKET;
}

bool NetClient::Connect(const char* host, uint16_t port)
{
    m_host = host != nullptr ? host : "";
    m_port = port;
    if (m_connected) {
        m_lastError = ERR_CONNECTED;
        return false;
    }
    uint32_t address = 0;
    if (m_socket != plat::net::INVALID_SOCKET && plat::net::ResolveIPv4(m_host.c_str(), address)
        && plat::net::Connect(m_socket, address, port, m_timeoutMs)) {
        m_connected = true;
        return true;
    }
    m_lastError = ERR_CONNECT;
    CloseSocket();
    return false;
}

bool NetClient::SendLine(const char* text)
{
    // A connection that a failed send or receive has given up on stays silent: what would follow
    // belongs to a conversation the peer is no longer part of.
    if (!m_connected) {
        m_lastError = ERR_SEND;
        return false;
    }
    int count = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
    if (!plat::net::SendAll(m_socket, text, count, m_timeoutMs)) {
        m_connected = false;
        m_lastError = ERR_SEND;
        return false;
    }
    return true;
}

bool NetClient::ReceiveLine(std::string& out)
{
    out.clear();
    if (!m_buffer) {
        m_lastError = ERR_RECEIVE;
        return false;
    }
    // The time-out bounds the whole line, not each receive: a peer dripping bytes without a line
    // feed, or sending empty lines for ever, must not hold the caller longer than one time-out.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    char* buffer = m_buffer.get();
    for (;;) {
        if (m_readOffset >= m_fillLength) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            int got = -1;
            if (left > 0)
                got = plat::net::Receive(m_socket, buffer, RECEIVE_BUFFER_SIZE - 1, static_cast<int>(left));
            if (got <= 0) {
                out.clear();
                m_connected = false;
                m_lastError = got == 0 ? ERR_PEER_CLOSED : ERR_RECEIVE;
                m_readOffset = m_fillLength = 0;
                return false;
            }
            buffer[got] = '\0';
            m_fillLength = got;
            m_readOffset = 0;
        }
        // A zero byte ends a line like a line feed does.
        const char* start = buffer + m_readOffset;
        int run = 0;
        while (m_readOffset + run < m_fillLength && start[run] != '\n' && start[run] != '\0')
            ++run;
        bool terminated = m_readOffset + run < m_fillLength;
        if (out.size() + static_cast<size_t>(run) > m_maxLine) {
            // A line without end from a broken or hostile server: give up on the connection.
            out.clear();
            m_connected = false;
            m_lastError = ERR_RECEIVE;
            m_readOffset = m_fillLength = 0;
            return false;
        }
        out.append(start, static_cast<size_t>(run));
        m_readOffset += run;
        if (!terminated)
            continue;
        ++m_readOffset;   // past the terminator
        if (!out.empty())
            return true;
    }
}

bool NetClient::ShutdownSend()
{
    if (!plat::net::ShutdownSend(m_socket)) {
        m_lastError = ERR_CONNECT;
        return false;
    }
    m_connected = false;
    return true;
}

bool NetClient::Close()
{
    m_buffer.reset();
    m_readOffset = m_fillLength = 0;
    return CloseSocket();
}

bool NetClient::CloseSocket()
{
    if (m_socket == plat::net::INVALID_SOCKET) {
        m_lastError = ERR_NO_SOCKET;
        return false;
    }
    bool closed = plat::net::Close(m_socket);
    m_socket = plat::net::INVALID_SOCKET;
    m_connected = false;
    if (!closed) {
        m_lastError = ERR_CLOSE;
        return false;
    }
    return true;
}
