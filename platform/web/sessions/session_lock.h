#pragma once
// The session lock: held for every whole request and by the session manager;
// no other code locks a session. While held, the session is the thread's
// current session (UniSession()).
#include <mutex>

class TUniSession;

class TSessionLock {
 public:
  explicit TSessionLock(TUniSession& session);             // waits for the session
  TSessionLock(TUniSession& session, std::try_to_lock_t);  // takes it only when free
  ~TSessionLock();
  TSessionLock(const TSessionLock&) = delete;
  TSessionLock& operator=(const TSessionLock&) = delete;

  bool OwnsLock() const { return lock_.owns_lock(); }

 private:
  void Bind();

  TUniSession& session_;
  std::unique_lock<std::mutex> lock_;
  TUniSession* previous_ = nullptr;
};

// The session that the calling thread serves; throws std::logic_error on a
// thread that serves none.
TUniSession& UniSession();
// The same, or nullptr.
TUniSession* CurrentSession();
