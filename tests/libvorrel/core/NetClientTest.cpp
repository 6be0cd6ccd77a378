/*
 * Runs NetClient against a server on the loopback address that plays a scripted list of steps:
 * send, read a line, stall, close, drip or send without end. Each test starts the sockets in
 * SetUp, usually connects through ConnectTo, and then checks the return value together with
 * GetLastError and IsConnected. Two states are kept apart throughout: a connection that has been
 * given up is no longer connected, yet its socket stays until Close.
 */
#include "libvorrel/core/NetClient.h"

#include "tests/libvorrel/core/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Op = LoopbackServer::Op;

// Sockets started for the duration of one test, whatever the test before left behind.
class NetClientTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(StartWinsock(2, 2)); }
    void TearDown() override { StopWinsock(); }

    // A started client connected to the server, with a short time-out so stalls end quickly.
    static void ConnectTo(NetClient& client, const LoopbackServer& server, int timeoutMs = 5000)
    {
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on and fails
        // at its own checks.
        ASSERT_TRUE(server.IsListening());
        client.SetTimeout(timeoutMs);
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()));
        EXPECT_TRUE(client.IsConnected());
    }
};

TEST_F(NetClientTest, WinsockVersionAndFlag)
{
    // SetUp has already started the sockets, so the test first goes back to the stopped state. A
    // second stop reports false, and a refused version must leave the flag unset.
    StopWinsock();
    EXPECT_FALSE(IsWinsockStarted());
    EXPECT_FALSE(StopWinsock());
    EXPECT_FALSE(StartWinsock(3, 0));
    EXPECT_FALSE(IsWinsockStarted());
    EXPECT_TRUE(StartWinsock(2, 2));
    EXPECT_TRUE(IsWinsockStarted());
    EXPECT_TRUE(StopWinsock());
    EXPECT_FALSE(IsWinsockStarted());
}

TEST_F(NetClientTest, StartWithoutWinsockFailsWithError1)
{
    StopWinsock();
    NetClient client;
    EXPECT_EQ(client.GetLastError(), 0);
    EXPECT_FALSE(client.Start());
    EXPECT_EQ(client.GetLastError(), NetClient::ERR_NOT_STARTED);
    // Connecting without a socket fails, and the close that follows finds no socket.
    EXPECT_FALSE(client.Connect("127.0.0.1", 1));
    EXPECT_EQ(client.GetLastError(), NetClient::ERR_NO_SOCKET);
}

TEST_F(NetClientTest, FailedConnectLeavesNoSocket)
{
    // A listener that is closed again gives a port on which nobody listens.
    uint16_t port = 0;
    int listener = plat::net::ListenLoopback(0, port);
    ASSERT_NE(listener, plat::net::INVALID_SOCKET);
    plat::net::Close(listener);

    struct Case { const char* host; uint16_t port; };
    // Three ways to fail with one error code: a refused port, a name that cannot resolve (the
    // invalid domain is reserved for that) and an empty name.
    const Case cases[] = {{"127.0.0.1", port}, {"no-such-host.invalid", 4444}, {"", 4444}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        NetClient client;
        client.SetTimeout(2000);
        ASSERT_TRUE(client.Start());
        EXPECT_FALSE(client.Connect(c.host, c.port));
        EXPECT_EQ(client.GetLastError(), NetClient::ERR_CONNECT);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_EQ(client.GetHost(), c.host);
        // The failed Connect has already dropped the socket, so Close finds none and replaces
        // ERR_CONNECT with ERR_NO_SOCKET.
        EXPECT_FALSE(client.Close());
        EXPECT_EQ(client.GetLastError(), NetClient::ERR_NO_SOCKET);
    }
}

TEST_F(NetClientTest, ConnectWhileConnectedIsError5)
{
    LoopbackServer server({{Op::Stall, ""}});
    NetClient client;
    ConnectTo(client, server);
    EXPECT_FALSE(client.Connect("127.0.0.1", server.GetPort()));
    EXPECT_EQ(client.GetLastError(), NetClient::ERR_CONNECTED);
    // The refused second Connect leaves the first connection's socket in place, or this Close
    // would fail.
    EXPECT_TRUE(client.Close());
}

TEST_F(NetClientTest, ReceivesLinesAsSent)
{
    struct Case { const char* name; std::vector<std::string> sends; std::vector<std::string> lines; };
    const std::string longLine(200000, 'x');   // longer than the receive buffer: several blocks
    // Lines end at a line feed or a zero byte, and empty ones are skipped. The string with the
    // zero byte needs its length of 6, or it would stop after ab. A line feed alone in a send must
    // end the line begun before it, not count as an empty one. TCP may join or split these sends,
    // so the results must not depend on block borders.
    const Case cases[] = {
        {"one block, empty line skipped", {"RC: 1\n\n1.0\n"}, {"RC: 1", "1.0"}},
        {"zero byte ends a line", {std::string("ab\0cd\n", 6)}, {"ab", "cd"}},
        {"line over several sends", {"RC", ": 2", "\nnext", "\n"}, {"RC: 2", "next"}},
        {"line feed alone in a send", {"abc", "\n", "def\n"}, {"abc", "def"}},
        {"long line", {longLine + "\nend\n"}, {longLine, "end"}},
        {"buffer-sized line", {std::string(65535, 'y'), "\nz\n"}, {std::string(65535, 'y'), "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LoopbackServer::Step> steps;
        for (const std::string& s : c.sends)
            steps.push_back({Op::Send, s});
        // Keeps the server from closing by itself, so the closing steps below act on an open
        // connection.
        steps.push_back({Op::Stall, ""});
        LoopbackServer server(steps);
        NetClient client;
        ConnectTo(client, server);
        std::string line;
        for (const std::string& expected : c.lines) {
            ASSERT_TRUE(client.ReceiveLine(line));
            EXPECT_EQ(line, expected);
        }
        EXPECT_TRUE(client.ShutdownSend());
        // Shutting down the sending side ends the connected state but keeps the socket, which
        // Close still has to free.
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(client.Close());
    }
}

TEST_F(NetClientTest, SendLineSendsBytesAsTheyAre)
{
    LoopbackServer server({{Op::ReadLine, ""}, {Op::ReadLine, ""}, {Op::Close, ""}});
    NetClient client;
    ConnectTo(client, server);
    // The caller supplies the line feed; SendLine adds nothing, as the comparison with the
    // received bytes shows.
    EXPECT_TRUE(client.SendLine("LOGIN a b c localization\n"));
    EXPECT_TRUE(client.SendLine("VERSION\n"));
    std::string line;
    EXPECT_FALSE(client.ReceiveLine(line));   // the server closes after two lines
    EXPECT_EQ(client.GetLastError(), NetClient::ERR_PEER_CLOSED);
    EXPECT_TRUE(line.empty());
    server.Join();
    EXPECT_EQ(server.Received(), "LOGIN a b c localization\nVERSION\n");
    EXPECT_TRUE(client.Close());
}

TEST_F(NetClientTest, BadServersEndTheLineWithAnError)
{
    struct Case { const char* name; std::vector<LoopbackServer::Step> steps; int error; };
    // The half line "RC: 1" is thrown away in the first two cases. The endless one has no line
    // feed at all, so only the length limit or the time-out can end it.
    const Case cases[] = {
        {"stalls", {{Op::Send, "RC: 1"}, {Op::Stall, ""}}, NetClient::ERR_RECEIVE},
        {"closes mid-line", {{Op::Send, "RC: 1"}, {Op::Close, ""}}, NetClient::ERR_PEER_CLOSED},
        {"endless line", {{Op::Endless, std::string(1000, 'z')}}, NetClient::ERR_RECEIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.steps);
        NetClient client;
        ConnectTo(client, server, 300);
        client.SetMaxLineLength(100000);
        std::string line;
        EXPECT_FALSE(client.ReceiveLine(line));
        EXPECT_EQ(client.GetLastError(), c.error);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(line.empty());
        // After such an error the client is disconnected but still owns its socket, so the caller
        // must close it.
        EXPECT_TRUE(client.Close());
    }
}

TEST_F(NetClientTest, ALineIsDueWithinOneTimeOut)
{
    // Each of these peers keeps every single receive busy well inside the time-out.
    struct Case { const char* name; LoopbackServer::Step step; };
    // Data that keeps arriving must not extend the wait: the time-out covers the whole line, not
    // one receive. Empty lines yield no result, so skipping them must not restart the clock
    // either.
    const Case cases[] = {
        {"drips bytes without a line feed", {Op::Drip, "RC: 1"}},
        {"sends empty lines for ever", {Op::Endless, "\n"}},
        {"sends empty lines and zero bytes", {Op::Endless, std::string("\n\0\n", 3)}},
        {"drips empty lines", {Op::Drip, "\n"}},
    };
    constexpr int TIMEOUT_MS = 400;
    constexpr int MARGIN_MS = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server({c.step});
        NetClient client;
        ConnectTo(client, server, TIMEOUT_MS);
        std::string line;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.ReceiveLine(line));
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // At most 1400 ms: the 400 ms time-out plus room for a slow machine.
        EXPECT_LT(took.count(), TIMEOUT_MS + MARGIN_MS);
        EXPECT_EQ(client.GetLastError(), NetClient::ERR_RECEIVE);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(line.empty());
        EXPECT_TRUE(client.Close());
    }
}

TEST_F(NetClientTest, AConnectionGivenUpOnSendsNothing)
{
    LoopbackServer server({{Op::Stall, ""}});
    NetClient client;
    ConnectTo(client, server, 200);
    std::string line;
    EXPECT_FALSE(client.ReceiveLine(line));   // the peer says nothing: the receive times out
    EXPECT_FALSE(client.IsConnected());
    // A late answer to the first request could otherwise be taken for the answer to this one.
    // SendLine therefore fails after a time-out, and the server must have received nothing.
    EXPECT_FALSE(client.SendLine("GET PACKAGES \"English\"\n"));
    EXPECT_EQ(client.GetLastError(), NetClient::ERR_SEND);
    EXPECT_TRUE(client.Close());
    server.Join();
    EXPECT_EQ(server.Received(), "");
}

TEST_F(NetClientTest, ReceiveWithoutStartFails)
{
    NetClient client;
    std::string line = "old";
    EXPECT_FALSE(client.ReceiveLine(line));
    // The old content is cleared even when there is no socket, so a caller cannot mistake it for a
    // received line.
    EXPECT_TRUE(line.empty());
    EXPECT_FALSE(client.SendLine("x\n"));
    EXPECT_EQ(client.GetLastError(), NetClient::ERR_SEND);
    EXPECT_FALSE(client.ShutdownSend());
    EXPECT_EQ(client.GetLastError(), NetClient::ERR_CONNECT);
}

} // namespace
