/*
 * Names pictures by a hash of their content and serves them per session. Url files a session entry
 * holding the cache's shared source bytes and returns its URL. Find hands that entry to the shared
 * cache, which scales it on its first request.
 */
#include "platform/web/pictures/picture_store.h"

#include <cstdint>
#include <cstdio>

namespace {
// 64-bit FNV-1a with the length: names a picture by its content.
std::string KeyOf(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char key[40];
  // The hash as 16 hex digits, followed by the length in hex: a 1000-byte picture's key ends in
  // 3e8.
  std::snprintf(key, sizeof key, "%016llx%zx", static_cast<unsigned long long>(hash), bytes.size());
  return key;
}
}  // namespace

std::string PictureContentType(std::string_view b) {
  if (b.starts_with("\x89PNG")) return "image/png";
  if (b.starts_with("\xFF\xD8")) return "image/jpeg";
  if (b.starts_with("GIF8")) return "image/gif";
  if (b.starts_with("BM")) return "image/bmp";
  // The size test keeps substr(8, 4) within the bytes.
  if (b.size() > 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
  return "application/octet-stream";
}

std::string PictureStore::Url(std::string bytes, int maxWidth) {
  if (bytes.empty()) return {};
  const std::string content = KeyOf(bytes);
  // The width is part of the key, so one content at two bounds is scaled and cached separately.
  std::string key = content + "-" + std::to_string(maxWidth);
  // Checking first leaves the cache untouched for a picture this session already has.
  if (!pictures_.contains(key))
    pictures_.emplace(
        key, StoredPicture{PictureCache::Shared().Source(content, std::move(bytes)), maxWidth});
  return "/m/pic/" + key;
}

std::shared_ptr<const ScaledPicture> PictureStore::Find(std::string_view key) {
  auto it = pictures_.find(key);
  if (it == pictures_.end()) return nullptr;
  return PictureCache::Shared().Scaled(it->first, *it->second.source, it->second.maxWidth);
}
