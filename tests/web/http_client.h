#pragma once
// A small HTTP/1.1 client over loopback for the tests: one connection, kept
// alive between requests, Content-Length bodies only (as the server sends).
#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct ClientResponse {
  int status = 0;                              // 0: the connection closed without an answer
  std::map<std::string, std::string> headers;  // names in lower case; a repeated one: its last
  std::vector<std::string> setCookies;         // every Set-Cookie, in order
  std::string body;
  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? "" : it->second;
  }
};

class HttpClient {
 public:
  // from: the loopback address to connect from ("127.0.0.2" is another client).
  explicit HttpClient(int port, std::string from = "127.0.0.1");
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  ClientResponse Send(const std::string& method, const std::string& target,
                      const std::vector<std::pair<std::string, std::string>>& headers = {},
                      const std::string& body = "");
  ClientResponse Get(const std::string& target,
                     const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    return Send("GET", target, headers);
  }
  // Sends raw bytes and reads one answer.
  ClientResponse Raw(const std::string& bytes);
  // Sends the bytes one at a time with a pause after each, as a slow client
  // would, until the server answers or closes; then reads that answer.
  // sent: how many bytes went out before.
  ClientResponse Trickle(const std::string& bytes, int pauseMs, std::size_t& sent);
  // Sends the start of a request and reads nothing (a client that is slow to send the rest).
  void SendPart(const std::string& bytes);
  // The server has answered or closed the connection that SendPart began.
  bool Answered() const;

 private:
  void Connect();
  ClientResponse Read();

  int port_;
  std::string from_;
  int fd_ = -1;
  std::string pending_;
};

// The text that deflate/gzip bodies decompress to (zlib's automatic header detection).
std::string Inflate(const std::string& compressed);
