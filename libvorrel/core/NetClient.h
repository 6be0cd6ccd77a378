#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The TCP client of the remote-data server: one IPv4 stream socket, line-oriented text. Every call
// runs on the calling thread; a received line is due within the client's time-out as a whole (empty
// lines skipped on the way count against it), and each wait of a send or connect is bounded by it.
// Once a send or receive has failed the connection counts as closed: SendLine sends nothing more.
// The client never reports or
// logs (what it sends may hold a password); a failure sets the last error code and returns false.
//
// The process-wide socket start-up: the server conversation needs it
// started (the program entry does so when remote data is on).
bool StartWinsock(int major, int minor);   // false unless version 2.2 (or an older one) is granted
bool StopWinsock();                        // false when it was not started
bool IsWinsockStarted();

class NetClient
{
public:
    // Last error codes.
    static constexpr int ERR_NOT_STARTED = 1;     // sockets not started when the socket was to be made
    static constexpr int ERR_SOCKET = 2;          // the socket could not be made
    static constexpr int ERR_NO_SOCKET = 3;       // closing with no socket
    static constexpr int ERR_CLOSE = 4;           // closing the socket failed
    static constexpr int ERR_CONNECTED = 5;       // connecting while connected
    static constexpr int ERR_CONNECT = 6;         // connecting, or shutting down the sending side, failed
    static constexpr int ERR_SEND = 8;            // sending failed (or timed out)
    static constexpr int ERR_RECEIVE = 10;        // receiving failed, timed out, or the line was too long
    static constexpr int ERR_PEER_CLOSED = 14;    // the server closed the connection

    static constexpr int RECEIVE_BUFFER_SIZE = 65536;
    static constexpr int DEFAULT_TIMEOUT_MS = 10000;
    static constexpr size_t DEFAULT_MAX_LINE = 8u << 20;   // bytes of one received line

    NetClient();
    ~NetClient();   // closes a socket that Close did not
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    bool Start();
    bool Connect(const char* host, uint16_t port);
    bool SendLine(const char* text);        // the caller supplies the line feed
    bool ReceiveLine(std::string& out);     // the next non-empty line without its terminator
    bool ShutdownSend();
    bool Close();

    int GetLastError() const { return m_lastError; }
    bool IsConnected() const { return m_connected; }
    const std::string& GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }

    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    void SetMaxLineLength(size_t bytes) { m_maxLine = bytes; }

private:
    bool CloseSocket();

    int m_socket = -1;
    bool m_connected = false;
    std::string m_host;
    uint16_t m_port = 0;
    int m_lastError = 0;
    std::unique_ptr<char[]> m_buffer;   // RECEIVE_BUFFER_SIZE bytes while started
    int m_readOffset = 0;
    int m_fillLength = 0;
    int m_timeoutMs = DEFAULT_TIMEOUT_MS;
    size_t m_maxLine = DEFAULT_MAX_LINE;
};
