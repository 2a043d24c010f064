#pragma once
// Pictures that a session's grids show, each served by its own URL of the
// session (cacheable: the URL names the picture's content and width bound).
// Each picture is scaled once and kept until the session ends. Session lock held.
#include <map>
#include <string>
#include <string_view>

struct StoredPicture {
  std::string bytes;
  std::string contentType;
};

class PictureStore {
 public:
  // The URL of the picture ("/m/pic/<key>") no wider than maxWidth pixels (0: as
  // it came); "" for no bytes.
  std::string Url(std::string bytes, int maxWidth);
  const StoredPicture* Find(std::string_view key) const;
  void Clear() { pictures_.clear(); }

 private:
  std::map<std::string, StoredPicture, std::less<>> pictures_;
};

// The picture's type from its first bytes (PNG, JPEG, GIF, BMP, WebP).
std::string PictureContentType(std::string_view bytes);
