#include "libvorrel/core/RemoteData.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/NetClient.h"
#include "olk/LogFacility.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int DEFAULT_TIMEOUT_MS = NetClient::DEFAULT_TIMEOUT_MS;

// Login fields go into one line of blank-separated words: a blank or a line break inside one would
// change the request the server reads.
bool IsLoginField(const char* text)
{
    return std::strpbrk(text, " \t\r\n\v\f") == nullptr;
}

} // namespace

int Exchange(NetClient& client, std::string& line)
{
    std::string request;
    request.swap(line);
    if (!client.SendLine(request.c_str()))
        return 0;
    if (!client.ReceiveLine(line))
        return 0;   // no status line: no payload is waited for, the conversation is over
    int code = 0;
    if (std::sscanf(line.c_str(), "RC: %d", &code) != 1)
        code = 0;
    // The payload line is received whatever the code, so the next request meets its own reply.
    if (!client.ReceiveLine(line))
        line.clear();
    return code;
}

std::unique_ptr<Loader> Query(NetClient& client, std::string& line)
{
    if (Exchange(client, line) == 0)
        return nullptr;
    return std::make_unique<TextLoader>(line.c_str());
}

std::unique_ptr<NetClient> ConnectRemoteData(ConfigFile& config)
{
    using namespace remotedata;
    ConfigFile* address = config.GetStruct(ADDRESS_STRUCT, true);
    if (address == nullptr)
        return nullptr;
    address->SetNoSave(true);   // the address holds the password
    address->SetNoAutoSave(true);
    std::string ip = address->GetString("Ip", "");
    int port = address->GetInt("Port", DEFAULT_PORT);
    std::string user = address->GetString("User", "");
    std::string password = address->GetString("Passwd", DEFAULT_PASSWORD);
    std::string project = address->GetString("Project", "");
    int timeoutMs = address->GetInt("Timeout", DEFAULT_TIMEOUT_MS);
    if (!IsLoginField(user.c_str()) || !IsLoginField(password.c_str()) || !IsLoginField(project.c_str())
        || port <= 0 || port > 65535)
        return nullptr;

    auto client = std::make_unique<NetClient>();
    client->SetTimeout(timeoutMs);
    if (!client->Start() || !client->Connect(ip.c_str(), static_cast<uint16_t>(port)))
        return nullptr;
    std::string line;
    if (!client->ReceiveLine(line))   // the server's greeting
        return nullptr;

    line = "LOGIN " + user + " " + password + " " + project + " localization\n";
    int code = Exchange(*client, line);
    line.assign(line.size(), '\0');   // no copy of the password stays behind
    if (code == 0)
        return nullptr;

    line = "VERSION\n";
    if (Exchange(*client, line) == 0)
        return nullptr;
    if (line != PROTOCOL_VERSION) {
        // The server is outside input: the report is logged and returns, and the pack loads nothing.
        olk::CAssertReturnScope returning;
        OLK_REPORT("Unable to connect to remote databaze, version of loacalizaiton module doesn't "
                   "match\nLocal version: %s, remote version: %s",
                   PROTOCOL_VERSION, line.c_str());
        return nullptr;
    }
    return client;
}
