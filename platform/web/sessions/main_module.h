#pragma once
// The session data module's base: one instance per browser session, made by
// the framework from the registered class, destroyed when the session ends.
#include <functional>

class TUniSession;

class TUniGUIMainModule {
 public:
  TUniGUIMainModule() = default;
  virtual ~TUniGUIMainModule() = default;
  TUniGUIMainModule(const TUniGUIMainModule&) = delete;
  TUniGUIMainModule& operator=(const TUniGUIMainModule&) = delete;

  // Raised once, on the request that starts the session, with the session bound.
  std::function<void()> OnCreate;
  // Raised on the session manager's thread for an idle session (bound as the
  // thread's current session). The extension comes in as 0; a positive one
  // keeps a session that has served an event for that many more milliseconds.
  std::function<void(TUniGUIMainModule& module, TUniSession& session, int& extension)>
      OnSessionTimeout;
};
