#pragma once
// Pictures that a session's grids show, each served by its own URL of the
// session (cacheable: the URL names the picture's content and width bound);
// only a session that showed a picture serves it. The bytes are the server's
// one copy (picture_cache.h); a picture is scaled at its first request, not
// while the list is answered. Session lock held.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/web/pictures/picture_cache.h"

struct StoredPicture {
  std::shared_ptr<const std::string> source;
  int maxWidth = 0;  // the width bound (pixels; 0: none)
};

class PictureStore {
 public:
  // The URL of the picture ("/m/pic/<key>") no wider than maxWidth pixels (0: as
  // it came); "" for no bytes.
  std::string Url(std::string bytes, int maxWidth);
  // The picture served at that key, scaled on its first request; nullptr for none.
  std::shared_ptr<const ScaledPicture> Find(std::string_view key);
  void Clear() { pictures_.clear(); }

 private:
  std::map<std::string, StoredPicture, std::less<>> pictures_;
};

// The picture's type from its first bytes (PNG, JPEG, GIF, BMP, WebP).
std::string PictureContentType(std::string_view bytes);
