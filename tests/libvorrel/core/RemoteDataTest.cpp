/*
 * Tests loading of localization data from a server, from single request and reply pairs up to
 * whole LocalizationPack loads. The helpers at the top build replies in the server's text format,
 * and a scripted LoopbackServer sends them. PointAt writes the server's address and login into the
 * fixture's config, which ConnectRemoteData and LocalizationPack then read. The exact requests the
 * server received are compared as well, since their order and number are part of the behaviour.
 * Further tests check that the password stays out of the log and out of the saved config.
 */
#include "libvorrel/core/RemoteData.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/NetClient.h"
#include "olk/CBase64.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/core/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Op = LoopbackServer::Op;

// A distinctive text, so that searching a log record or a written config for it cannot match by
// chance.
const char* const PASSWORD = "s3cret-pw";

// Every record the log facility receives, for checking what reached the log.
struct LogCapture
{
    static int Record(uint32_t, const char* text, void* context)
    {
        // The context is the LogCapture that a test hands to its LogFacility along with this
        // function.
        static_cast<LogCapture*>(context)->records.emplace_back(text);
        return 0;
    }
    std::vector<std::string> records;
};

// The base64 of a text as UTF-16LE bytes.
std::string Utf16Base64(const std::u16string& text)
{
    std::vector<unsigned char> bytes;
    for (char16_t unit : text) {
        // Low byte first, so "OK" becomes 4F 00 4B 00.
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    // Four characters for each full group of three bytes, plus 8 that cover a last partial group.
    // For the 4 bytes of "OK" that is 12, of which Encode uses 8; the resize cuts the rest.
    std::string out(bytes.size() / 3 * 4 + 8, '\0');
    int n = olk::CBase64().Encode(bytes.data(), out.data(), int(bytes.size()), int(out.size()));
    out.resize(size_t(n));
    return out;
}

std::string StrRes(const char* key, const std::u16string& text)
{
    // The number is the count of bytes, not of characters: 4 for "OK". An empty text has count 0
    // but still needs a data token, or the reader would take END_OF_STR_RES for the data. The key
    // goes in unquoted, so it must not contain blanks.
    return std::string("STR_RES record KEY varchar ") + key + " LOCALE bytea " + std::to_string(text.size() * 2)
           + " " + (text.empty() ? "AAAA" : Utf16Base64(text)) + " END_OF_STR_RES ";
}

std::string Packages(const std::vector<std::pair<std::string, std::string>>& packages)
{
    // The inner array count is 1 even when the second part of a pair holds two records. The test
    // with ID_OK and ID_EMPTY expects both to load, so the list has to be read up to its end mark.
    std::string payload = "PACKAGES array " + std::to_string(packages.size()) + " ";
    for (const auto& p : packages)
        payload += "PACKAGE record NAME varchar " + p.first + " LIST_OF_STR_RES array 1 " + p.second
                   + "END_OF_LIST_OF_STR_RES END_OF_PACKAGE ";
    return payload + "END_OF_PACKAGES";
}

std::string Reply(const std::string& payload, int code = 1)
{
    // A reply is two lines, the status and then the payload, so the payload itself must not
    // contain a line feed.
    return "RC: " + std::to_string(code) + "\n" + payload + "\n";
}

class RemoteDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartWinsock(2, 2));
        // Remote loading is off without this key, so every test of the fixture starts with it on.
        m_config.SetBool("useremotedata", true);
    }
    void TearDown() override { StopWinsock(); }

    void PointAt(const LoopbackServer& server, int timeoutMs = 5000)
    {
        // The port is known only once the server exists, so a test creates the server first, then
        // calls this, and only then builds the pack or connects.
        ASSERT_TRUE(server.IsListening());
        m_config.SetString("RemoteDataAddr/Ip", "127.0.0.1");
        m_config.SetInt("RemoteDataAddr/Port", server.GetPort());
        m_config.SetString("RemoteDataAddr/User", "tester");
        m_config.SetString("RemoteDataAddr/Passwd", PASSWORD);
        m_config.SetString("RemoteDataAddr/Project", "ZUN2");
        m_config.SetInt("RemoteDataAddr/Timeout", timeoutMs);
    }

    static std::vector<std::string> LoginReplies()
    {
        // Answers to LOGIN and VERSION, in that order; 1.0 is the version that the load accepts.
        // Tests append the replies to later requests.
        return {Reply("OK"), Reply("1.0")};
    }

    ConfigFile m_config;
    LogCapture m_log;
};

TEST_F(RemoteDataTest, ExchangeReadsTheCodeAndThePayload)
{
    struct Case { std::string reply; int code; std::string payload; };
    // A first line that is not of the form "RC: n" gives code 0, but the payload after it is still
    // read. The empty line in the third case is skipped by the client and does not count as the
    // payload.
    const Case cases[] = {
        {"RC: 3\npayload\n", 3, "payload"},
        {"OK\npayload\n", 0, "payload"},
        {"RC: 1\n\n1.0\n", 1, "1.0"},
        {"RC: -2\nx y\n", -2, "x y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        LoopbackServer server({{Op::ReadLine, ""}, {Op::Send, c.reply}, {Op::Stall, ""}});
        NetClient client;
        client.SetTimeout(5000);
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()));
        std::string line = "VERSION\n";
        // The string goes in as the request and comes back as the payload.
        EXPECT_EQ(Exchange(client, line), c.code);
        EXPECT_EQ(line, c.payload);
        client.Close();
    }
}

// Milliseconds that a call took.
template <typename Call>
long long Elapsed(Call call)
{
    auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

constexpr int SLOW_TIMEOUT_MS = 1000;   // long enough that a second time-out stands out from the margin
constexpr int MARGIN_MS = 700;

TEST_F(RemoteDataTest, NoStatusLineMeansNoWaitForAPayload)
{
    LoopbackServer server({{Op::ReadLine, ""}, {Op::Stall, ""}});
    NetClient client;
    client.SetTimeout(SLOW_TIMEOUT_MS);
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()));
    std::string line = "VERSION\n";
    long long took = Elapsed([&] { EXPECT_EQ(Exchange(client, line), 0); });
    // The limit is 1700 ms. Waiting for a payload after the missing status line would take a
    // second time-out, at least 2000 ms in all. Code 0 alone does not tell this failure from an
    // unknown status line; the empty string does.
    EXPECT_LT(took, SLOW_TIMEOUT_MS + MARGIN_MS);
    EXPECT_TRUE(line.empty());
    // The conversation is over: a further request is not sent.
    line = "SHOW LANGUAGES\n";
    EXPECT_EQ(Exchange(client, line), 0);
    client.Close();
    server.Join();
    EXPECT_EQ(server.Received(), "VERSION\n");
}

TEST_F(RemoteDataTest, ASilentServerEndsTheLoadAfterOneTimeOut)
{
    // The server answers the first language's packages and then falls silent.
    std::vector<std::string> replies = LoginReplies();
    // Four languages but packages for the first only. The request for B runs into the time-out;
    // asking for C and D as well would add two more, which both the time limit and the list of
    // requests would show.
    replies.push_back(Reply("LANGUAGES array 4 LANGUAGE varchar A LANGUAGE varchar B LANGUAGE varchar C "
                            "LANGUAGE varchar D END_OF_LANGUAGES"));
    replies.push_back(Reply(Packages({{"gui", StrRes("ID_OK", u"OK")}})));
    LoopbackServer server(LoopbackServer::Conversation(replies));
    PointAt(server, SLOW_TIMEOUT_MS);
    std::unique_ptr<LocalizationPack> pack;
    // The constructor does the whole load, so timing it times the load.
    long long took = Elapsed([&] { pack = std::make_unique<LocalizationPack>("unused.vfs", &m_config); });
    EXPECT_LT(took, SLOW_TIMEOUT_MS + MARGIN_MS);
    server.Join();
    EXPECT_EQ(server.Received(), std::string("LOGIN tester ") + PASSWORD + " ZUN2 localization\n"
                                 "VERSION\nSHOW LANGUAGES\nGET PACKAGES \"A\"\nGET PACKAGES \"B\"\n");
    // What came before the silence stays.
    ASSERT_EQ(pack->GetLanguageCount(), 4);
    EXPECT_EQ(pack->GetCurrentLanguageName(), "A");
    olk::CWString text;
    EXPECT_TRUE(pack->Translate("gui", "ID_OK", text));
    EXPECT_EQ(std::u16string(text.c_str()), u"OK");
}

TEST_F(RemoteDataTest, LoadsLanguagesAndPackagesFromTheServer)
{
    std::vector<std::string> replies = LoginReplies();
    // One name is bare and one quoted; both must come out without quotes.
    replies.push_back(Reply("LANGUAGES array 2 LANGUAGE varchar English LANGUAGE varchar \"Deutsch\" END_OF_LANGUAGES"));
    // A reply split across many small sends still reads as one line.
    std::string english = Reply(Packages({{"gui", StrRes("ID_OK", u"OK") + StrRes("ID_EMPTY", u"")},
                                          {"App", StrRes("ID_TITLE", u"ZUN: Tessarine v1.3")}}));
    // The English reply is not in this list, so index 3 is the German one. The first three answer
    // LOGIN, VERSION and SHOW LANGUAGES.
    replies.push_back(Reply(Packages({{"gui", StrRes("ID_BACK", u"Zur\u00FCck")}})));

    std::vector<LoopbackServer::Step> steps{{Op::Send, "hello\n"}};
    for (size_t i = 0; i < 3; ++i)
        steps.insert(steps.end(), {{Op::ReadLine, ""}, {Op::Send, replies[i]}});
    steps.push_back({Op::ReadLine, ""});
    // Seven bytes at a time cuts through keywords and base64 data, and substr shortens the last
    // piece by itself.
    for (size_t at = 0; at < english.size(); at += 7)
        steps.push_back({Op::Send, english.substr(at, 7)});
    steps.insert(steps.end(), {{Op::ReadLine, ""}, {Op::Send, replies[3]}, {Op::Stall, ""}});
    LoopbackServer server(steps);
    PointAt(server);

    // Must exist before the pack, because the load runs in the pack's constructor and its reports
    // would be missed otherwise. The check at the end expects none.
    olk::LogFacility facility(&m_log, &LogCapture::Record, "test");
    LocalizationPack pack("unused.vfs", &m_config);
    server.Join();
    EXPECT_EQ(server.Received(), std::string("LOGIN tester ") + PASSWORD + " ZUN2 localization\n"
                                 "VERSION\nSHOW LANGUAGES\nGET PACKAGES \"English\"\nGET PACKAGES \"Deutsch\"\n");
    ASSERT_EQ(pack.GetLanguageCount(), 2);
    EXPECT_EQ(pack.GetCurrentLanguageName(), "English");

    olk::CWString text;
    EXPECT_TRUE(pack.Translate("App", "ID_TITLE", text));
    EXPECT_EQ(std::u16string(text.c_str()), u"ZUN: Tessarine v1.3");
    EXPECT_TRUE(pack.Translate("gui", "ID_EMPTY", text));
    // Count 0 yields an empty text that was found, which differs from a missing key, where
    // Translate returns false.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(pack.SelectLanguage(1), 1);
    EXPECT_TRUE(pack.Translate("gui", "ID_BACK", text));
    EXPECT_EQ(std::u16string(text.c_str()), u"Zur\u00FCck");
    EXPECT_TRUE(m_log.records.empty());
}

TEST_F(RemoteDataTest, ConfiguredLanguageSkipsTheLanguageQuery)
{
    std::vector<std::string> replies = LoginReplies();
    replies.push_back(Reply(Packages({{"gui", StrRes("ID_OK", u"Jawohl")}})));
    LoopbackServer server(LoopbackServer::Conversation(replies));
    PointAt(server);
    // Has to be set before the pack is built. The load then asks for this one language and leaves
    // out SHOW LANGUAGES, so the third scripted reply already holds packages.
    m_config.SetString("language", "Deutsch");
    LocalizationPack pack("unused.vfs", &m_config);
    server.Join();
    EXPECT_EQ(server.Received(), std::string("LOGIN tester ") + PASSWORD + " ZUN2 localization\n"
                                 "VERSION\nGET PACKAGES \"Deutsch\"\n");
    olk::CWString text;
    EXPECT_TRUE(pack.Translate("gui", "ID_OK", text));
    EXPECT_EQ(std::u16string(text.c_str()), u"Jawohl");
}

TEST_F(RemoteDataTest, AnotherVersionIsReportedAndRefused)
{
    LoopbackServer server(LoopbackServer::Conversation({Reply("OK"), Reply("1.1")}));
    PointAt(server);
    olk::LogFacility facility(&m_log, &LogCapture::Record, "test");
    LocalizationPack pack("unused.vfs", &m_config);   // a report inside the load returns: no exit
    EXPECT_EQ(pack.GetLanguageCount(), 0);
    ASSERT_EQ(m_log.records.size(), 1u);
    EXPECT_NE(m_log.records[0].find("Local version: 1.0, remote version: 1.1"), std::string::npos);
    // The report must name both versions but must not carry the login data.
    for (const std::string& record : m_log.records)
        EXPECT_EQ(record.find(PASSWORD), std::string::npos);
    olk::CWString text;
    EXPECT_FALSE(pack.Translate("gui", "ID_OK", text));
}

TEST_F(RemoteDataTest, BadServersLeaveNoRemoteData)
{
    struct Case { const char* name; std::vector<LoopbackServer::Step> steps; };
    std::string login = Reply("OK") + Reply("1.0");
    // Each server fails at a different step, from the greeting to the package data, and each must
    // end in -1. In the last case the record announces 400 bytes while its data decodes to two, so
    // the count must not be believed.
    const Case cases[] = {
        {"refuses the login", LoopbackServer::Conversation({"OK\nno\n"})},
        {"stalls after the greeting", {{Op::Send, "hello\n"}, {Op::Stall, ""}}},
        {"stalls mid-reply", {{Op::Send, "hello\n"}, {Op::ReadLine, ""}, {Op::Send, "RC: 1"}, {Op::Stall, ""}}},
        {"closes early", {{Op::Send, "hello\n"}, {Op::ReadLine, ""}, {Op::Close, ""}}},
        {"sends no greeting", {{Op::Close, ""}}},
        {"endless line", {{Op::Send, "hello\n"}, {Op::ReadLine, ""}, {Op::Endless, std::string(4096, 'x')}}},
        {"malformed languages", LoopbackServer::Conversation({Reply("OK"), Reply("1.0"), Reply("LANGUAGES array")})},
        {"bytea longer than its data",
         LoopbackServer::Conversation({Reply("OK"), Reply("1.0"),
                                       Reply("LANGUAGES array 1 LANGUAGE varchar L END_OF_LANGUAGES"),
                                       Reply("PACKAGES array 1 PACKAGE record NAME varchar p LIST_OF_STR_RES array 1 "
                                             "STR_RES record KEY varchar k LOCALE bytea 400 QQA= END_OF_STR_RES "
                                             "END_OF_LIST_OF_STR_RES END_OF_PACKAGE END_OF_PACKAGES")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.steps);
        PointAt(server, 300);
        LocalizationPack pack("", &m_config);
        EXPECT_EQ(pack.LoadRemote(), -1);
        olk::CWString text;
        EXPECT_FALSE(pack.Translate("p", "k", text));
        // A failed Translate still fills the text, with the key itself.
        EXPECT_EQ(std::u16string(text.c_str()), u"k");
    }
}

TEST_F(RemoteDataTest, LoginFieldsWithBlanksAreNeverSent)
{
    // The login line separates its fields by blanks and ends at the line feed, so "two words"
    // would push the password and the project one field further. Such a value is refused before a
    // byte is sent.
    const char* const bad[] = {"two words", "line\nbreak", "cr\r", "tab\t"};
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        LoopbackServer server(LoopbackServer::Conversation(LoginReplies()));
        PointAt(server, 300);
        m_config.SetString("RemoteDataAddr/User", value);
        EXPECT_EQ(ConnectRemoteData(m_config), nullptr);
        server.Join();
        EXPECT_EQ(server.Received(), "");
    }
    // An empty password is a field too: two blanks between the user and the project.
    LoopbackServer server(LoopbackServer::Conversation(LoginReplies()));
    PointAt(server);
    m_config.SetString("RemoteDataAddr/Passwd", "");
    // The returned client has already logged in and checked the version, as the two received lines
    // show.
    std::unique_ptr<NetClient> client = ConnectRemoteData(m_config);
    ASSERT_NE(client, nullptr);
    client->ShutdownSend();
    client->Close();
    client.reset();
    server.Join();
    EXPECT_EQ(server.Received(), "LOGIN tester  ZUN2 localization\nVERSION\n");
}

TEST_F(RemoteDataTest, RemoteDataIsOffUnlessAskedFor)
{
    LoopbackServer server(LoopbackServer::Conversation(LoginReplies()));
    PointAt(server);
    // Has an address but no useremotedata key, so the address alone must not turn remote loading
    // on. The second pack has the key set to false.
    ConfigFile plain;
    plain.SetString("RemoteDataAddr/Ip", "127.0.0.1");
    plain.SetInt("RemoteDataAddr/Port", server.GetPort());
    LocalizationPack pack("no-such-pack.vfs", &plain);   // loads locally, and finds nothing
    EXPECT_EQ(pack.GetLanguageCount(), 0);
    m_config.SetBool("useremotedata", false);
    LocalizationPack off("no-such-pack.vfs", &m_config);
    EXPECT_EQ(off.GetLanguageCount(), 0);
}

TEST_F(RemoteDataTest, StartWithoutWinsockGivesNoClient)
{
    StopWinsock();
    // Only the client depends on the started flag: this server is created after the stop, and
    // PointAt still requires it to listen.
    LoopbackServer server(LoopbackServer::Conversation(LoginReplies()));
    PointAt(server);
    EXPECT_EQ(ConnectRemoteData(m_config), nullptr);
}

TEST_F(RemoteDataTest, TheAddressIsNeverSaved)
{
    LoopbackServer server(LoopbackServer::Conversation(LoginReplies()));
    PointAt(server);
    std::unique_ptr<NetClient> client = ConnectRemoteData(m_config);
    ASSERT_NE(client, nullptr);
    client->Close();
    MDSTextOutStream out(false);
    m_config.Write(out);
    // The pointer may be null when nothing was written, and a std::string must not be built from a
    // null pointer.
    std::string written(out.MemoryText() != nullptr ? out.MemoryText() : "", out.MemoryTextLength());
    // Shows that the config really was written, so the two searches below cannot succeed just
    // because the output is empty.
    EXPECT_NE(written.find("useremotedata"), std::string::npos);
    EXPECT_EQ(written.find(PASSWORD), std::string::npos);
    EXPECT_EQ(written.find("RemoteDataAddr"), std::string::npos);
}

} // namespace
