#include "tests/data/commit_cut_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace {

constexpr int kOpCommit = 30, kOpCommitRetaining = 50;
constexpr int kPollMs = 100;  // how soon a connection notices the proxy's end

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The client waits for the answer to a commit, so the commit's packet ends
// what it sent: the opcode, then the transaction's 16-bit handle, each as four
// big-endian bytes. Deferred packets may come before it in the same write.
bool EndsWithCommit(const unsigned char* data, ssize_t size) {
  if (size < 8) return false;
  const unsigned char* packet = data + size - 8;
  const bool commit = packet[0] == 0 && packet[1] == 0 && packet[2] == 0 &&
                      (packet[3] == kOpCommit || packet[3] == kOpCommitRetaining);
  return commit && packet[4] == 0 && packet[5] == 0;
}

bool SendAll(int socket, const unsigned char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= sent;
  }
  return true;
}

}  // namespace

CommitCutProxy::CommitCutProxy(int serverPort) : serverPort_(serverPort) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the proxy cannot listen");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

CommitCutProxy::~CommitCutProxy() {
  stop_ = true;
  acceptor_.join();
  ::close(listener_);
  std::lock_guard lock(mutex_);
  for (std::thread& connection : connections_) connection.join();
}

void CommitCutProxy::CutAtNextCommit(Cut how, bool refuseAfter) {
  refuseAfter_ = refuseAfter;
  armed_ = how;
}

void CommitCutProxy::Accept() {
  while (!stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kPollMs) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    if (refusing_) {
      ::close(client);
      continue;
    }
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, client] { Forward(client); });
  }
}

void CommitCutProxy::Forward(int client) {
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(serverPort_);
  if (server < 0 ||
      ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (server >= 0) ::close(server);
    ::close(client);
    return;
  }
  unsigned char buffer[65536];
  bool open = true, cutAfterCommit = false;
  while (open && !stop_) {
    pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(ends, 2, kPollMs) <= 0) continue;
    if (ends[0].revents) {
      const ssize_t size = ::recv(client, buffer, sizeof buffer, 0);
      if (size <= 0) break;
      Cut cut = Cut::None;
      if (EndsWithCommit(buffer, size)) cut = armed_.exchange(Cut::None);
      if (cut != Cut::BeforeCommit) open = SendAll(server, buffer, size);
      if (cut != Cut::None) {
        cutAfterCommit = cut == Cut::AfterCommit;
        if (refuseAfter_) refusing_ = true;
        ++cuts_;
        break;
      }
    }
    if (ends[1].revents) {
      const ssize_t size = ::recv(server, buffer, sizeof buffer, 0);
      open = size > 0 && SendAll(client, buffer, size);
    }
  }
  // The client learns at once. After a forwarded commit the server's side
  // stays open until the proxy ends, its answers dropped: the server finishes
  // the commit as if nothing had happened. Otherwise it gets the end after
  // what was sent (a close with its answer unread would reset it instead).
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
  if (!cutAfterCommit) ::shutdown(server, SHUT_WR);
  while (!stop_) {
    pollfd end{server, POLLIN, 0};
    if (::poll(&end, 1, kPollMs) > 0 && ::recv(server, buffer, sizeof buffer, 0) <= 0) break;
  }
  ::close(server);
}
