#pragma once
// Threads for the web server's request handlers, started as requests need
// them, up to a bound; beyond it a request waits for a thread to come free.
// A handler may block (a session being created waits) without holding up the
// requests that other threads can take. Thread-safe.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class HandlerPool {
 public:
  explicit HandlerPool(int bound);
  ~HandlerPool();  // Stop()
  HandlerPool(const HandlerPool&) = delete;
  HandlerPool& operator=(const HandlerPool&) = delete;

  // Runs the job on a thread of the pool. When no thread at all can be had,
  // the job is dropped unrun (with what it holds).
  void Run(std::function<void()> job);
  // Ends the threads once they have run every job given.
  void Stop();

 private:
  void Work();

  const int bound_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  std::size_t idle_ = 0;                    // guarded by mutex_
  bool stopping_ = false;                   // guarded by mutex_
  std::vector<std::thread> threads_;
};
