#pragma once

#include <memory>
#include <string>

class ConfigFile;
class Loader;
class NetClient;

// The conversation with the remote-data server over a NetClient: a greeting line, then requests of
// one line each, every reply exactly two lines ("RC: <code>" and a payload line of keyword text).
// Everything the server sends is untrusted: a bad, short or missing reply means no remote data.
// Nothing here logs a request (the login line holds the password).

// Sends the request line and receives the reply: the code of "RC: %d" (0 when the first line does
// not match, or nothing came); line is replaced by the payload line (empty when none came).
int Exchange(NetClient& client, std::string& line);

// A keyword loader over the reply's payload when its code is not 0; otherwise none.
std::unique_ptr<Loader> Query(NetClient& client, std::string& line);

// A connected client that has logged in and agreed on the protocol version, made from the
// struct "RemoteDataAddr" of the configuration (Ip, Port, User, Passwd, Project; the struct is never
// saved); none at the first failed step. A login field holding a blank or a line break is refused
// before anything is sent; another protocol version than "1.0" is reported and refused.
std::unique_ptr<NetClient> ConnectRemoteData(ConfigFile& config);

namespace remotedata {

constexpr const char* ADDRESS_STRUCT = "RemoteDataAddr";
constexpr const char* DEFAULT_PASSWORD = "plomb";
// The setting that holds the password of a remote address given without one.
constexpr const char* REMOTE_PASSWORD_KEY = "remotepassword";
constexpr int DEFAULT_PORT = 4444;
constexpr const char* PROTOCOL_VERSION = "1.0";

} // namespace remotedata
