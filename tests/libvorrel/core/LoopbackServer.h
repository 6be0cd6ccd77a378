#pragma once

// A scripted remote-data server on 127.0.0.1 for the tests: it accepts one connection on its own
// thread and plays its steps in order, keeping every byte the client sent.

#include "platform/PlatSocket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer
{
public:
    enum class Op
    {
        Send,        // send the text
        ReadLine,    // wait for one line from the client (kept in the received text)
        Close,       // close the connection now
        Stall,       // send nothing, wait until the client gives up and closes
        Endless,     // send the text over and over until the client closes (for at most BAD_PEER_MS)
        Drip,        // send the text one byte at a time, DRIP_MS apart, repeating (for at most BAD_PEER_MS)
    };
    struct Step
    {
        Op op;
        std::string text;
    };

    explicit LoopbackServer(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_listener = plat::net::ListenLoopback(0, m_port);
        if (m_listener != plat::net::INVALID_SOCKET)
            m_thread = std::thread([this] { Run(); });
    }

    ~LoopbackServer()
    {
        Join();
        plat::net::Close(m_listener);
    }

    bool IsListening() const { return m_listener != plat::net::INVALID_SOCKET; }
    uint16_t GetPort() const { return m_port; }

    // Everything the client sent; complete once the client has closed and Join returned.
    std::string Received()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_received;
    }
    // Waits for the server's end; a client that never came is not waited for.
    void Join()
    {
        if (!m_accepted) {
            // A connection of our own ends the wait for one.
            int knock = plat::net::CreateStream();
            uint32_t loopback = 0;
            if (plat::net::ResolveIPv4("127.0.0.1", loopback))
                plat::net::Connect(knock, loopback, m_port, 2000);
            plat::net::Close(knock);
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    // A greeting, then one reply of two lines per request; the client's requests are kept.
    static std::vector<Step> Conversation(const std::vector<std::string>& replies)
    {
        std::vector<Step> steps{{Op::Send, "welcome to the test server\n"}};
        for (const std::string& reply : replies) {
            steps.push_back({Op::ReadLine, ""});
            steps.push_back({Op::Send, reply});
        }
        steps.push_back({Op::Stall, ""});
        return steps;
    }

    // A misbehaving peer gives up after this long, so that a client without a bound of its own makes
    // a test fail on its elapsed time instead of hanging it.
    static constexpr int BAD_PEER_MS = 4000;
    static constexpr int DRIP_MS = 20;

private:
    static constexpr int WAIT_MS = 20000;   // the client's own time-outs end every wait long before

    void Run()
    {
        int sock = plat::net::Accept(m_listener, WAIT_MS);
        m_accepted = true;
        if (sock == plat::net::INVALID_SOCKET)
            return;
        std::string pending;
        for (const Step& step : m_steps) {
            bool go = true;
            switch (step.op) {
            case Op::Send:
                go = plat::net::SendAll(sock, step.text.data(), static_cast<int>(step.text.size()), WAIT_MS);
                break;
            case Op::ReadLine:
                go = ReadLine(sock, pending);
                break;
            case Op::Close:
                go = false;
                break;
            case Op::Stall:
                Drain(sock);
                go = false;
                break;
            case Op::Endless: {
                auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(BAD_PEER_MS);
                while (std::chrono::steady_clock::now() < end
                       && plat::net::SendAll(sock, step.text.data(), static_cast<int>(step.text.size()), WAIT_MS)) {
                }
                go = false;
                break;
            }
            case Op::Drip: {
                auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(BAD_PEER_MS);
                for (size_t at = 0; !step.text.empty() && std::chrono::steady_clock::now() < end; ++at) {
                    if (!plat::net::SendAll(sock, &step.text[at % step.text.size()], 1, WAIT_MS))
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(DRIP_MS));
                }
                go = false;
                break;
            }
            }
            if (!go)
                break;
        }
        plat::net::Close(sock);
    }

    bool ReadLine(int sock, std::string& pending)
    {
        for (;;) {
            size_t end = pending.find('\n');
            if (end != std::string::npos) {
                pending.erase(0, end + 1);
                return true;
            }
            char chunk[4096];
            int got = plat::net::Receive(sock, chunk, sizeof(chunk), WAIT_MS);
            if (got <= 0)
                return false;
            pending.append(chunk, static_cast<size_t>(got));
            std::lock_guard<std::mutex> hold(m_lock);
            m_received.append(chunk, static_cast<size_t>(got));
        }
    }

    void Drain(int sock)
    {
        char chunk[4096];
        for (;;) {
            int got = plat::net::Receive(sock, chunk, sizeof(chunk), WAIT_MS);
            if (got <= 0)
                return;
            std::lock_guard<std::mutex> hold(m_lock);
            m_received.append(chunk, static_cast<size_t>(got));
        }
    }

    std::vector<Step> m_steps;
    int m_listener = plat::net::INVALID_SOCKET;
    uint16_t m_port = 0;
    std::atomic<bool> m_accepted{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::string m_received;
};
