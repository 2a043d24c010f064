#pragma once
// Response compression with zlib: one reused compressor per thread and kind
// (a fresh one per response costs several times more).
#include <mutex>
#include <string>
#include <string_view>

enum class ContentEncoding { Identity, Gzip, Deflate };

// The encoding to answer with for an Accept-Encoding header: gzip before
// deflate, neither when refused with q=0 or not named.
ContentEncoding ChooseEncoding(std::string_view acceptEncoding);

// The body compressed in that encoding ("gzip" or zlib "deflate").
std::string Compress(std::string_view body, ContentEncoding encoding);

const char* EncodingName(ContentEncoding encoding);

// A body's compressed forms, each made at its first need and kept (a file
// served again and again). Thread-safe.
class CompressedForms {
 public:
  const std::string& Get(std::string_view body, ContentEncoding encoding);

 private:
  std::once_flag gzipOnce_, deflateOnce_;
  std::string gzip_, deflate_;
};
