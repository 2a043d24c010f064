#include "platform/data/attachment_pool.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/rtl/environment.h"

namespace AttachmentPool {
namespace {

using Clock = std::chrono::steady_clock;
using Attachments = std::vector<std::unique_ptr<FirebirdAttachment>>;

struct Limits {
  size_t idle;
  Clock::duration age;
};

const Limits& Bounds() {
  static const Limits limits{
      static_cast<size_t>(std::max(0L, GetEnvironmentNumber("TRAMONDA_DB_POOL_IDLE", 64))),
      std::chrono::seconds(std::max(0L, GetEnvironmentNumber("TRAMONDA_DB_POOL_AGE_S", 1800)))};
  return limits;
}

bool TooOld(const FirebirdAttachment& attachment) {
  return Clock::now() - attachment.AttachedAt() >= Bounds().age;
}

// Never destroyed: the attachments left at exit are detached by the engine's exit handling.
std::mutex& poolMutex = *new std::mutex;
std::deque<std::unique_ptr<FirebirdAttachment>>& idle =
    *new std::deque<std::unique_ptr<FirebirdAttachment>>;  // the last given at the back

}  // namespace

std::unique_ptr<FirebirdAttachment> Take(const AttachmentParams& params) {
  for (;;) {
    std::unique_ptr<FirebirdAttachment> found;
    Attachments expired;  // detached outside the lock: a detach may wait on the engine
    {
      std::lock_guard lock(poolMutex);
      for (auto it = idle.end(); it != idle.begin();) {
        --it;
        if (TooOld(**it)) {
          expired.push_back(std::move(*it));
          it = idle.erase(it);
        } else if (!found && (*it)->Params() == params) {
          found = std::move(*it);
          it = idle.erase(it);
        }
      }
    }
    expired.clear();
    if (!found) return std::make_unique<FirebirdAttachment>(params);
    if (found->Alive()) return found;
  }
}

void Give(std::unique_ptr<FirebirdAttachment> attachment) {
  if (!attachment) return;
  if (attachment->Lost() || attachment->InTransaction() || TooOld(*attachment)) return;
  try {
    attachment->EndReadTransaction();
  } catch (const std::exception&) {  // it cannot be trusted to the next user
    return;
  }
  if (attachment->Lost()) return;
  std::unique_ptr<FirebirdAttachment> dropped;
  std::lock_guard lock(poolMutex);
  if (Bounds().idle == 0) return;
  if (idle.size() >= Bounds().idle) {
    dropped = std::move(idle.front());
    idle.pop_front();
  }
  idle.push_back(std::move(attachment));
}

void DetachIdle(std::string_view name) {
  Attachments detached;
  {
    std::lock_guard lock(poolMutex);
    for (auto it = idle.begin(); it != idle.end();)
      if (name.empty() || (*it)->Params().name == name) {
        detached.push_back(std::move(*it));
        it = idle.erase(it);
      } else {
        ++it;
      }
  }
}

size_t IdleCount() {
  std::lock_guard lock(poolMutex);
  return idle.size();
}

}  // namespace AttachmentPool
