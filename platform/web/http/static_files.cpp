/*
 * Serves files from one root folder and keeps each response in memory once it has been read. Find
 * decodes the path with DecodePath and checks every segment. It then looks in kept_ before
 * touching the disk. A file that is read gets its ContentTypeOf type, a cache header and an empty
 * CompressedForms holder, and is stored under the decoded path.
 */
#include "platform/web/http/static_files.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/web/http/compressor.h"

StaticFiles::StaticFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::string> DecodePath(std::string_view path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // An escape needs two more characters: in "a%4" the % sits at 1 and 1 + 2 reaches the size,
      // so it is refused.
      if (i + 2 >= path.size()) return std::nullopt;
      const std::string hex(path.substr(i + 1, 2));
      if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
          !std::isxdigit(static_cast<unsigned char>(hex[1])))
        return std::nullopt;
      c = static_cast<char>(std::stoi(hex, nullptr, 16));
      i += 2;
    }
    // This catches a raw NUL as well as %00.
    if (c == '\0') return std::nullopt;
    out += c;
  }
  return out;
}

std::optional<HttpResponse> StaticFiles::Find(std::string_view relativePath) const {
  // The checks run on the decoded text, so %2e%2e or %2f cannot slip a ".." or an extra separator
  // past them.
  const auto decoded = DecodePath(relativePath);
  if (!decoded || decoded->empty() || decoded->front() == '/' ||
      decoded->find('\\') != std::string::npos)
    return std::nullopt;
  std::string_view rest = *decoded;
  while (!rest.empty()) {  // every segment a plain, visible name
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    // An empty segment, as in "a//b", or one starting with a dot (".", "..", hidden names) is
    // refused.
    if (segment.empty() || segment.front() == '.') return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  {
    std::lock_guard lock(mutex_);
    if (auto kept = kept_.find(*decoded); kept != kept_.end()) return kept->second;
  }
  const std::filesystem::path file = root_ / *decoded;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  HttpResponse r;
  r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  r.contentType = ContentTypeOf(*decoded);
  r.compressible = !r.contentType.starts_with("image/") || r.contentType == "image/svg+xml";
  r.headers.emplace_back("Cache-Control", "public, max-age=3600");
  r.compressedForms = std::make_shared<CompressedForms>();
  std::lock_guard lock(mutex_);
  // If another thread stored this path first, emplace keeps that entry and this returns it.
  return kept_.emplace(*decoded, std::move(r)).first->second;
}

std::string ContentTypeOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  // "LOGO.PNG" gives "png" after lowering, while a name without a dot falls through to
  // octet-stream.
  std::string ext = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
  if (ext == "css") return "text/css; charset=utf-8";
  if (ext == "js") return "application/javascript; charset=utf-8";
  if (ext == "json") return "application/json";
  if (ext == "txt") return "text/plain; charset=utf-8";
  if (ext == "gif") return "image/gif";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "ico") return "image/x-icon";
  if (ext == "woff2") return "font/woff2";
  return "application/octet-stream";
}
