#pragma once
// The process's application object: it owns the server module and runs
// until the operator stops the process (SIGINT or SIGTERM).
#include <memory>
#include <string>

class TUniGUIServerModule;

// Asks for the list of memory still allocated when the process ends (in a
// build with the leak report switched on).
extern bool ReportMemoryLeaksOnShutdown;

class TApplication {
 public:
  TApplication();
  ~TApplication();
  // Call first: every thread made afterwards leaves SIGINT and SIGTERM to Run().
  void Initialize();
  // Makes and starts the registered server module, owned by the application;
  // a failure to start is reported on standard error.
  void CreateServerModule();
  const std::string& Title() const { return title_; }
  void Title(std::string title) { title_ = std::move(title); }
  // Waits for SIGINT or SIGTERM, then stops the server and ends every session;
  // false at once when the server did not start.
  bool Run();

 private:
  std::string title_;
  std::unique_ptr<TUniGUIServerModule> serverModule_;
};

extern TApplication Application;
