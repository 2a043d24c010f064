/*
 * Keeps one server-wide copy of each picture's source bytes and a bounded set of scaled forms, all
 * under one mutex. Source hands out shared copies that sources_ tracks by weak pointers, so bytes
 * are freed once no session holds them. Scaled looks its key up, scales outside the lock on a
 * miss, then files the result at the front of recent_ and evicts from the back until bytes_ fits
 * maxBytes_.
 */
#include "platform/web/pictures/picture_cache.h"

#include <algorithm>

#include "platform/rtl/environment.h"
#include "platform/web/pictures/picture_store.h"
#include "platform/web/pictures/thumbnail.h"

PictureCache::PictureCache(size_t maxBytes) : maxBytes_(maxBytes) {}

PictureCache& PictureCache::Shared() {
  // The bound is read once, in megabytes: 32 gives 32 << 20 = 33554432 bytes. A negative value is
  // clamped to 0, under which a scaled picture with any bytes is served but not kept.
  static PictureCache cache(
      static_cast<size_t>(std::max(0L, GetEnvironmentNumber("TRAMONDA_PICTURE_CACHE_MB", 32))) <<
      20);
  return cache;
}

std::shared_ptr<const std::string> PictureCache::Source(std::string_view contentKey,
                                                        std::string bytes) {
  std::lock_guard lock(mutex_);
  auto it = sources_.find(contentKey);
  if (it != sources_.end())
    if (auto kept = it->second.lock()) return kept;
  // Dead entries are swept only when a new source is added, so the map does not grow with sources
  // no session holds any more.
  std::erase_if(sources_, [](const auto& entry) { return entry.second.expired(); });
  auto source = std::make_shared<const std::string>(std::move(bytes));
  sources_.insert_or_assign(std::string(contentKey), source);
  return source;
}

std::shared_ptr<const ScaledPicture> PictureCache::Scaled(const std::string& key,
                                                          const std::string& source,
                                                          int maxWidth) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = scaled_.find(key); it != scaled_.end()) {
      // A hit moves its key to the front, so the back of recent_ is the least recently served.
      recent_.splice(recent_.begin(), recent_, it->second.recent);
      return it->second.picture;
    }
  }
  // Scaled outside the lock: two first requests at once may both scale, one is kept.
  auto picture = std::make_shared<ScaledPicture>();
  picture->bytes = Thumbnail(source, maxWidth);
  picture->contentType = PictureContentType(picture->bytes);
  std::lock_guard lock(mutex_);
  // Another request may have filed the same key while this one scaled; its copy is returned so the
  // cache holds one.
  if (auto it = scaled_.find(key); it != scaled_.end()) return it->second.picture;
  if (picture->bytes.size() > maxBytes_) return picture;  // served, not kept
  recent_.push_front(key);
  scaled_.emplace(key, Entry{picture, recent_.begin()});
  bytes_ += picture->bytes.size();
  // The new entry is at the front and no larger than maxBytes_, so eviction from the back stops
  // before reaching it.
  while (bytes_ > maxBytes_) {
    auto oldest = scaled_.find(recent_.back());
    bytes_ -= oldest->second.picture->bytes.size();
    scaled_.erase(oldest);
    recent_.pop_back();
  }
  return picture;
}

size_t PictureCache::ScaledBytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}
