#pragma once

#include <cstdint>

// IPv4 stream sockets with a time-out on every call that can wait. Sockets are plain ints, -1 for
// none. Nothing here reports or logs; every failure is a return value. Writing to a peer that has
// gone never raises a signal. Used by the remote-data client (NetClient) and by tests that play
// its server on the loopback address.
namespace plat::net {

constexpr int INVALID_SOCKET = -1;

// The network start and clean-up that the remote-data client's owner brackets it with; POSIX
// sockets need neither, so both succeed.
bool NetStartup();
bool NetCleanup();

int CreateStream();                   // a new IPv4 stream socket, INVALID_SOCKET on failure
bool Close(int sock);                 // false when closing failed (the socket is gone anyway)

// Resolves a host name or a dotted address to an IPv4 address in network byte order.
bool ResolveIPv4(const char* host, uint32_t& addressOut);

// Connects within timeoutMs; false on refusal, time-out or a bad socket.
bool Connect(int sock, uint32_t address, uint16_t port, int timeoutMs);

// Sends all count bytes, each wait for room bounded by timeoutMs; false when not all went out.
bool SendAll(int sock, const void* data, int count, int timeoutMs);

// Receives at most room bytes once data is there: the count (> 0), 0 when the peer closed the
// connection, -1 on an error or when nothing came within timeoutMs.
int Receive(int sock, void* buffer, int room, int timeoutMs);

bool ShutdownSend(int sock);

// Server side, for a listener on 127.0.0.1: port 0 picks a free port, which portOut tells.
int ListenLoopback(uint16_t port, uint16_t& portOut);
// Waits up to timeoutMs for a connection; the new socket, or INVALID_SOCKET.
int Accept(int listener, int timeoutMs);

} // namespace plat::net
