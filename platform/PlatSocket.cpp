/*
 * Wraps non-blocking POSIX stream sockets so that each wait runs against a deadline. CreateStream
 * and Accept hand out sockets that never block; connecting, sending, receiving and accepting first
 * try the system call and go to WaitFor only when it cannot finish at once. The caller owns each
 * returned socket and gives it back through Close. No state is shared between calls, and failures
 * come back as return values.
 */
#include "platform/PlatSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat::net {

bool NetStartup()
{
    return true;
}

bool NetCleanup()
{
    return true;
}


namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never negative.
int MsLeft(Clock::time_point deadline)
{
    // The cast drops fractions, so 0.9 ms left counts as 0 and poll then returns without waiting.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the events on the socket; false on time-out or error. Retries after signals.
bool WaitFor(int sock, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd pfd{sock, events, 0};
        // The time left is worked out anew on each turn, so repeated signals cannot stretch the
        // wait.
        int rc = poll(&pfd, 1, MsLeft(deadline));
        // A hang-up or socket error also counts as ready; the caller's next system call then finds
        // out what happened.
        if (rc > 0)
            return (pfd.revents & (events | POLLHUP | POLLERR)) != 0;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

bool SetNonBlocking(int sock)
{
    // The present flags are read first, so setting O_NONBLOCK keeps the others.
    int flags = fcntl(sock, F_GETFL, 0);
    return flags >= 0 && fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0;
}

Clock::time_point Deadline(int timeoutMs)
{
    // A zero or negative time-out gives a deadline of now: WaitFor then looks once and does not
    // wait.
    return Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
}

} // namespace

int CreateStream()
{
    // SOCK_CLOEXEC keeps the socket from leaking into programs this process executes.
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return INVALID_SOCKET;
    // Every wait goes through poll with a time-out, so the socket itself never blocks.
    if (!SetNonBlocking(sock)) {
        close(sock);
        return INVALID_SOCKET;
    }
    return sock;
}

bool Close(int sock)
{
    if (sock < 0)
        return false;
    // Not tried again on failure: Linux has freed the number already, and another thread may have
    // been given it since.
    return close(sock) == 0;
}

bool ResolveIPv4(const char* host, uint32_t& addressOut)
{
    if (host == nullptr || host[0] == '\0')
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool ok = false;
    for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in in{};
            // Copied out rather than read through a cast pointer, which avoids alignment and
            // aliasing trouble. The first IPv4 entry wins.
            std::memcpy(&in, ai->ai_addr, sizeof(in));
            addressOut = in.sin_addr.s_addr;
            ok = true;
            break;
        }
    }
    // The list is freed whether or not an address was found; addressOut is written only on
    // success.
    freeaddrinfo(found);
    return ok;
}

bool Connect(int sock, uint32_t address, uint16_t port, int timeoutMs)
{
    if (sock < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // The address is already in network byte order, as ResolveIPv4 gives it, so only the port is
    // converted.
    to.sin_addr.s_addr = address;
    if (connect(sock, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0)
        return true;
    // A non-blocking connect normally reports EINPROGRESS. After EINTR the attempt also goes on in
    // the background, so both cases wait below.
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    if (!WaitFor(sock, POLLOUT, Deadline(timeoutMs)))
        return false;
    // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t len = sizeof(error);
    return getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

// After false, part of the data may already have gone out, and the caller is not told how much.
bool SendAll(int sock, const void* data, int count, int timeoutMs)
{
    if (sock < 0 || count < 0 || (data == nullptr && count > 0))
        return false;
    const char* bytes = static_cast<const char*>(data);
    int done = 0;
    // One deadline covers the whole call, not each send.
    Clock::time_point deadline = Deadline(timeoutMs);
    while (done < count) {
        // The kernel may take only part: with 1000 bytes and 600 taken, the next turn sends 400
        // from offset 600. MSG_NOSIGNAL turns SIGPIPE into an error return.
        ssize_t sent = send(sock, bytes + done, static_cast<size_t>(count - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<int>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(sock, POLLOUT, deadline))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

int Receive(int sock, void* buffer, int room, int timeoutMs)
{
    // A room of 0 is refused because recv would return 0 for it, which here means that the peer
    // closed.
    if (sock < 0 || buffer == nullptr || room <= 0)
        return -1;
    Clock::time_point deadline = Deadline(timeoutMs);
    for (;;) {
        // Reading comes before waiting, so data already there is returned even with a time-out of
        // 0.
        ssize_t got = recv(sock, buffer, static_cast<size_t>(room), 0);
        if (got >= 0)
            return static_cast<int>(got);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        if (!WaitFor(sock, POLLIN, deadline))
            return -1;
    }
}

bool ShutdownSend(int sock)
{
    // Ends only the sending direction: the peer reads to the end of the data, and Receive still
    // works.
    return sock >= 0 && shutdown(sock, SHUT_WR) == 0;
}

int ListenLoopback(uint16_t port, uint16_t& portOut)
{
    int sock = CreateStream();
    if (sock < 0)
        return INVALID_SOCKET;
    int yes = 1;
    // Lets a restarted listener bind its port while old connections on it are still in TIME_WAIT.
    // The result is ignored, since bind reports a port that cannot be had.
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(at);
    // getsockname overwrites the address with the bound one, which is how a port picked by the
    // system for 0 reaches portOut.
    if (bind(sock, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) != 0 || listen(sock, 8) != 0
        || getsockname(sock, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        close(sock);
        return INVALID_SOCKET;
    }
    portOut = ntohs(at.sin_port);
    return sock;
}

int Accept(int listener, int timeoutMs)
{
    if (listener < 0)
        return INVALID_SOCKET;
    Clock::time_point deadline = Deadline(timeoutMs);
    for (;;) {
        // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the
        // flags are given here.
        int sock = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (sock >= 0)
            return sock;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return INVALID_SOCKET;
        // A pending connection can vanish between poll and accept4; the loop then waits again for
        // the time left.
        if (!WaitFor(listener, POLLIN, deadline))
            return INVALID_SOCKET;
    }
}

} // namespace plat::net
