#pragma once
// A TCP proxy on 127.0.0.1 in front of a Firebird server, for tests. It
// forwards every connection both ways and, when armed, cuts the connection
// that sends the next commit (op_commit or op_commit_retaining): right after
// forwarding it (the server commits, its answer is lost; the server's side is
// kept open until the proxy ends) or instead of forwarding it (the commit
// never arrives; the server sees the connection end and rolls back). While it refuses, new
// connections are closed at once, as if the server were down. It reads the packets, so the server
// must not encrypt the wire (WireCrypt = Disabled).
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class CommitCutProxy {
 public:
  explicit CommitCutProxy(int serverPort);
  ~CommitCutProxy();  // ends every connection
  CommitCutProxy(const CommitCutProxy&) = delete;
  CommitCutProxy& operator=(const CommitCutProxy&) = delete;

  int Port() const { return port_; }

  enum class Cut { None, AfterCommit, BeforeCommit };
  // Arms the cut for the next commit; refuseAfter: from that cut on, refuse.
  void CutAtNextCommit(Cut how, bool refuseAfter = false);
  void Refuse(bool refuse) { refusing_ = refuse; }
  int Cuts() const { return cuts_; }

 private:
  void Accept();
  void Forward(int client);

  const int serverPort_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<Cut> armed_{Cut::None};
  std::atomic<bool> refuseAfter_{false}, refusing_{false}, stop_{false};
  std::atomic<int> cuts_{0};
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};
