#pragma once
// Files served from one folder: a request path is decoded and refused unless
// it stays inside the folder (no "..", no absolute or hidden names). A file is
// read at its first request and kept in memory with its compressed forms for
// the life of the object (the folder is part of the deployment). Thread-safe.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web/http/http_message.h"

class StaticFiles {
 public:
  explicit StaticFiles(std::filesystem::path root);

  // The file at the relative path ("loading/03.gif") as a cacheable response,
  // or nothing when it is missing or the path would leave the folder.
  std::optional<HttpResponse> Find(std::string_view relativePath) const;

 private:
  std::filesystem::path root_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, HttpResponse, std::less<>> kept_;  // by decoded path
};

// The content type for a file name's extension.
std::string ContentTypeOf(std::string_view fileName);
// %xx escapes decoded; nothing when an escape is malformed or decodes to NUL.
std::optional<std::string> DecodePath(std::string_view path);
