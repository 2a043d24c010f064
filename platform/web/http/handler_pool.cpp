#include "platform/web/http/handler_pool.h"

#include <algorithm>
#include <system_error>

HandlerPool::HandlerPool(int bound) : bound_(std::max(1, bound)) {}

HandlerPool::~HandlerPool() { Stop(); }

void HandlerPool::Run(std::function<void()> job) {
  std::function<void()> dropped;  // goes after the lock: what it holds may run more jobs
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  if (jobs_.size() > idle_ && static_cast<int>(threads_.size()) < bound_) {
    try {
      threads_.emplace_back([this] { Work(); });
      return;
    } catch (const std::system_error&) {  // no thread to be had
      if (threads_.empty()) {             // nobody would ever run it
        dropped = std::move(jobs_.back());
        jobs_.pop_back();
      }
    }
  }
  ready_.notify_one();
}

void HandlerPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void HandlerPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what it holds goes before the lock is taken again
    lock.lock();
  }
}
