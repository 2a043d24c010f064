#pragma once
// Pictures that a session's grids show, each served by its own URL of the
// session (cacheable: the URL names the picture's content and width bound).
// A picture is scaled at its first request, not while the list is answered,
// and kept so until the session ends. Session lock held.
#include <map>
#include <string>
#include <string_view>

struct StoredPicture {
  std::string bytes;
  std::string contentType;  // empty until the first request has scaled the bytes
  int maxWidth = 0;         // the width bound (pixels; 0: none)
};

class PictureStore {
 public:
  // The URL of the picture ("/m/pic/<key>") no wider than maxWidth pixels (0: as
  // it came); "" for no bytes.
  std::string Url(std::string bytes, int maxWidth);
  // The picture served at that key, scaled on its first request; nullptr for none.
  const StoredPicture* Find(std::string_view key);
  void Clear() { pictures_.clear(); }

 private:
  std::map<std::string, StoredPicture, std::less<>> pictures_;
};

// The picture's type from its first bytes (PNG, JPEG, GIF, BMP, WebP).
std::string PictureContentType(std::string_view bytes);
