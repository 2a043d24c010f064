/*
 * Chooses an encoding from Accept-Encoding, and compresses bodies with deflate streams kept per
 * thread and per kind, each reset before each body. CompressedForms sits on top and compresses one
 * body once per kind, then hands every later caller the stored result.
 */
#include "platform/web/http/compressor.h"

#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/rtl/upper_case.h"
#include "platform/web/http/http_message.h"

namespace {

// A deflate stream kept for the thread's life and reset between responses.
class ReusedStream {
 public:
  explicit ReusedStream(int windowBits) {
    // Fastest level at memory level 8; a stream that cannot start throws, and its thread gets no
    // compressor of that kind.
    if (deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("zlib: cannot start a compressor");
  }
  ~ReusedStream() { deflateEnd(&stream_); }
  ReusedStream(const ReusedStream&) = delete;
  ReusedStream& operator=(const ReusedStream&) = delete;

  std::string Compress(std::string_view body) {
    deflateReset(&stream_);
    // The output is sized to deflateBound, so one Z_FINISH call ends the stream; if it does not
    // end, the call throws.
    std::string out(deflateBound(&stream_, body.size()), '\0');
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream_.avail_in = static_cast<uInt>(body.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out.data());
    stream_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
      throw std::runtime_error("zlib: compression failed");
    // total_out counts from the reset above, so it is this body's length alone.
    out.resize(stream_.total_out);
    return out;
  }

 private:
  z_stream stream_{};
};

}  // namespace

// Items are split on commas and their names trimmed of spaces and compared without case. A q of
// zero or less refuses an item, so "gzip;q=0, deflate" gives Deflate.
ContentEncoding ChooseEncoding(std::string_view accept) {
  bool gzip = false, deflate = false;
  while (!accept.empty()) {
    const size_t comma = accept.find(',');
    std::string_view item = accept.substr(0, comma);
    accept = comma == std::string_view::npos ? std::string_view{} : accept.substr(comma + 1);
    const size_t semi = item.find(';');
    std::string_view name = item.substr(0, semi);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    bool refused = false;
    if (semi != std::string_view::npos) {
      const std::string params(item.substr(semi + 1));
      const size_t q = params.find("q=");
      // A q value that is not a number reads as 0 and also refuses the item.
      refused = q != std::string::npos && std::strtod(params.c_str() + q + 2, nullptr) <= 0.0;
    }
    if (refused) continue;
    if (EqualsIgnoreCase(name, "gzip")) gzip = true;
    if (EqualsIgnoreCase(name, "deflate")) deflate = true;
  }
  return gzip      ? ContentEncoding::Gzip
         : deflate ? ContentEncoding::Deflate
                   : ContentEncoding::Identity;
}

std::string Compress(std::string_view body, ContentEncoding encoding) {
  // Made on first use: a thread that only ever sends gzip keeps one stream.
  thread_local std::unique_ptr<ReusedStream> gzip, deflate;
  switch (encoding) {
    case ContentEncoding::Gzip:
      // 15 + 16 window bits make zlib write a gzip header; 15 alone writes the zlib wrapper used
      // for "deflate".
      if (!gzip) gzip = std::make_unique<ReusedStream>(15 + 16);
      return gzip->Compress(body);
    case ContentEncoding::Deflate:
      if (!deflate) deflate = std::make_unique<ReusedStream>(15);
      return deflate->Compress(body);
    case ContentEncoding::Identity:
      break;
  }
  return std::string(body);
}

// The body is read only on the first call per kind; later calls return the stored form whatever
// body they pass. Any encoding other than Deflate gets the gzip form.
const std::string& CompressedForms::Get(std::string_view body, ContentEncoding encoding) {
  if (encoding == ContentEncoding::Deflate) {
    std::call_once(deflateOnce_, [&] { deflate_ = Compress(body, encoding); });
    return deflate_;
  }
  std::call_once(gzipOnce_, [&] { gzip_ = Compress(body, ContentEncoding::Gzip); });
  return gzip_;
}

// The token for the Content-Encoding header.
const char* EncodingName(ContentEncoding encoding) {
  switch (encoding) {
    case ContentEncoding::Gzip:
      return "gzip";
    case ContentEncoding::Deflate:
      return "deflate";
    case ContentEncoding::Identity:
      break;
  }
  return "identity";
}
