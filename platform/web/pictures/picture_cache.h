#pragma once
// The grids' pictures, kept once for the whole server under their content
// key: the source bytes while any session shows them, the scaled forms within
// a memory bound (TRAMONDA_PICTURE_CACHE_MB, default 32; the least recently
// served go first, and are scaled again from the source when asked for
// again). Thread-safe.
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct ScaledPicture {
  std::string bytes;
  std::string contentType;
};

class PictureCache {
 public:
  explicit PictureCache(size_t maxBytes);
  static PictureCache& Shared();

  // The one copy of these source bytes (by content) that sessions keep.
  std::shared_ptr<const std::string> Source(std::string_view contentKey, std::string bytes);
  // The picture under `key` scaled from `source` no wider than maxWidth pixels,
  // scaled at its first request.
  std::shared_ptr<const ScaledPicture> Scaled(const std::string& key, const std::string& source,
                                              int maxWidth);
  size_t ScaledBytes() const;

 private:
  struct Entry {
    std::shared_ptr<const ScaledPicture> picture;
    std::list<std::string>::iterator recent;
  };
  const size_t maxBytes_;
  mutable std::mutex mutex_;
  std::map<std::string, std::weak_ptr<const std::string>, std::less<>> sources_;
  std::unordered_map<std::string, Entry> scaled_;
  std::list<std::string> recent_;  // the most recently served first
  size_t bytes_ = 0;
};
