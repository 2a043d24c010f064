#include "platform/data/attachment_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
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

struct Idle {
  std::unique_ptr<FirebirdAttachment> attachment;
  Owner owner;  // who gave it
};

// Never destroyed: the attachments left at exit are detached by the engine's exit handling.
std::mutex& poolMutex = *new std::mutex;
std::deque<Idle>& idle = *new std::deque<Idle>;  // the last given at the back

// Takes out the idle attachment `owner` gave, else the last given with these
// parameters; the expired ones go to `expired`.
std::optional<Idle> Find(const AttachmentParams& params, Owner owner, Attachments& expired) {
  std::lock_guard lock(poolMutex);
  for (Idle& i : idle)
    if (TooOld(*i.attachment)) expired.push_back(std::move(i.attachment));
  std::erase_if(idle, [](const Idle& i) { return !i.attachment; });
  auto chosen = idle.end();
  for (auto it = idle.begin(); it != idle.end(); ++it)
    if (it->attachment->Params() == params && (chosen == idle.end() || chosen->owner != owner))
      chosen = it;
  if (chosen == idle.end()) return std::nullopt;
  Idle found = std::move(*chosen);
  idle.erase(chosen);
  return found;
}

}  // namespace

Owner NewOwner() {
  static std::atomic<Owner> last{0};
  return ++last;
}

std::unique_ptr<FirebirdAttachment> Take(const AttachmentParams& params, Owner owner) {
  for (;;) {
    Attachments expired;  // detached outside the lock: a detach may wait on the engine
    std::optional<Idle> found = Find(params, owner, expired);
    expired.clear();
    if (!found) return std::make_unique<FirebirdAttachment>(params);
    std::unique_ptr<FirebirdAttachment>& attachment = found->attachment;
    if (found->owner != owner) {
      try {
        attachment->EndReadTransaction();
      } catch (const std::exception&) {  // it cannot be trusted to the next user
        continue;
      }
    }
    if (attachment->Alive()) return std::move(attachment);
  }
}

void Give(std::unique_ptr<FirebirdAttachment> attachment, Owner owner) {
  if (!attachment) return;
  if (attachment->Lost() || attachment->InTransaction() || TooOld(*attachment)) return;
  std::unique_ptr<FirebirdAttachment> dropped;
  std::lock_guard lock(poolMutex);
  if (Bounds().idle == 0) return;
  if (idle.size() >= Bounds().idle) {
    dropped = std::move(idle.front().attachment);
    idle.pop_front();
  }
  idle.push_back({std::move(attachment), owner});
}

void DetachIdle(std::string_view name) {
  Attachments detached;
  {
    std::lock_guard lock(poolMutex);
    for (auto it = idle.begin(); it != idle.end();)
      if (name.empty() || it->attachment->Params().name == name) {
        detached.push_back(std::move(it->attachment));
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
