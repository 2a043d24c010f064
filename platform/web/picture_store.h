#pragma once
// Pictures that a session's grids show, each served by its own URL of the
// session (cacheable: the URL names the picture's content). Each owner (a
// grid) replaces its pictures when it renders again. Session lock held.
#include <map>
#include <string>
#include <string_view>

struct StoredPicture {
  std::string bytes;
  std::string contentType;
};

class PictureStore {
 public:
  // The URL of the picture ("/m/pic/<key>"), kept for the owner; "" for no bytes.
  std::string Url(const void* owner, std::string bytes);
  void Release(const void* owner);
  const StoredPicture* Find(std::string_view key) const;
  void Clear() { byOwner_.clear(); }

 private:
  std::map<const void*, std::map<std::string, StoredPicture, std::less<>>> byOwner_;
};

// The picture's type from its first bytes (PNG, JPEG, GIF, BMP, WebP).
std::string PictureContentType(std::string_view bytes);
