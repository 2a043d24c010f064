/*
 * Starts the program's server module and keeps the process alive until SIGINT or SIGTERM arrives.
 * Initialize blocks both signals first, so every thread started later inherits the block and the
 * signals stay pending for Run instead of ending the process. CreateServerModule builds and starts
 * the registered module, and drops it on any failure. Run then takes one signal with sigwait,
 * destroys the module and, in a leak-checking build, asks for the leak report.
 */
#include "platform/web/app/application.h"

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "platform/web/app/registry.h"
#include "platform/web/app/server_module.h"

// Present only in a build with LeakSanitizer.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

// Read only in Run, after the server module has been destroyed.
bool ReportMemoryLeaksOnShutdown = false;
TApplication Application;

namespace {
// Initialize and Run use this same set, so sigwait waits for exactly the signals that were
// blocked.
sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}
}  // namespace

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

void TApplication::Initialize() {
  const sigset_t signals = StopSignals();
  // Threads inherit the mask when they are created, so a thread started before this call keeps the
  // default handling.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void TApplication::CreateServerModule() {
  try {
    // An empty registration is caught below, the same as any other start failure.
    if (!RegisteredClasses().serverModule) throw std::logic_error("no server module is registered");
    serverModule_ = RegisteredClasses().serverModule();
    serverModule_->Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the server cannot start: %s\n", e.what());
    // With the module gone, Run returns false at once.
    serverModule_.reset();
  }
}

bool TApplication::Run() {
  if (!serverModule_) return false;
  std::fprintf(stderr, "%s: serving on port %d\n", title_.c_str(), serverModule_->ActualPort());
  const sigset_t signals = StopSignals();
  int received = 0;
  // Blocks until SIGINT or SIGTERM is pending; which one it was is not used.
  sigwait(&signals, &received);
  std::fprintf(stderr, "%s: stopping\n", title_.c_str());
  serverModule_.reset();  // the web server stops, then every session ends
  // The weak symbol is null unless LeakSanitizer is linked in. The check runs after the reset, so
  // memory that the server and the sessions held is already freed.
  if (ReportMemoryLeaksOnShutdown && __lsan_do_leak_check) __lsan_do_leak_check();
  return true;
}
