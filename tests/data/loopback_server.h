#pragma once
// A private loopback Firebird server (loopback_server.sh, named by
// TRAMONDA_LOOPBACK_SCRIPT) in `dir`: started on construction, killed and
// removed on destruction (a server asked to stop may take longer than the
// script waits). Throws std::runtime_error when the script fails.
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

class LoopbackServer {
 public:
  // plainWire: the server does not encrypt the wire, so a proxy can read it.
  LoopbackServer(std::string dir, bool plainWire) : dir_(std::move(dir)) {
    Run("start");
    std::ifstream(dir_ + "/port") >> port_;
    if (plainWire) {
      std::ofstream(dir_ + "/firebird.conf", std::ios::app) << "WireCrypt = Disabled\n";
      Halt();
      Resume();
    }
  }
  ~LoopbackServer() {
    try {
      Halt();
      Run("stop");
    } catch (const std::runtime_error&) {
    }
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  const std::string& Port() const { return port_; }
  const std::string& Dir() const { return dir_; }
  void Halt() { Run("halt"); }  // SIGKILL, as a crash would
  void Resume() { Run("resume"); }

 private:
  void Run(const std::string& action) {
    const std::string command = "sh " TRAMONDA_LOOPBACK_SCRIPT " " + action + " " + dir_;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  }

  std::string dir_, port_;
};
