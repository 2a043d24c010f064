/*
 * Scales PNG and JPEG pictures down to a width bound with libgd, choosing the reader and the
 * writer by the leading bytes through kCodecs. Any other format, and every failure along the way,
 * returns the input unchanged.
 */
#include "platform/web/pictures/thumbnail.h"

#include <gd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <string_view>

namespace {

constexpr int kJpegQuality = 85;

void* WritePng(gdImagePtr image, int* size) {
  // Without this, libgd drops the alpha channel when writing PNG, and transparency is lost.
  gdImageSaveAlpha(image, 1);
  return gdImagePngPtr(image, size);
}

void* WriteJpeg(gdImagePtr image, int* size) { return gdImageJpegPtr(image, size, kJpegQuality); }

struct Codec {
  std::string_view magic;
  gdImagePtr (*read)(int size, void* data);
  void* (*write)(gdImagePtr image, int* size);
};

const Codec kCodecs[] = {{"\x89PNG", gdImageCreateFromPngPtr, WritePng},
                         {"\xFF\xD8", gdImageCreateFromJpegPtr, WriteJpeg}};

using Image = std::unique_ptr<gdImage, decltype(&gdImageDestroy)>;

// A damaged picture is served as it came; libgd's complaints would only fill the log.
void SilenceLibgd() {
  static const bool silenced = (gdSetErrorMethod([](int, const char*, va_list) {}), true);
  (void)silenced;
}

}  // namespace

std::string Thumbnail(std::string bytes, int maxWidth) {
  const auto codec = std::find_if(std::begin(kCodecs), std::end(kCodecs),
                                  [&](const Codec& c) { return bytes.starts_with(c.magic); });
  // libgd takes the size as an int, so larger inputs are not read.
  if (codec == std::end(kCodecs) || maxWidth <= 0 || bytes.size() > INT_MAX) return bytes;
  SilenceLibgd();
  Image source(codec->read(static_cast<int>(bytes.size()), bytes.data()), gdImageDestroy);
  if (!source || gdImageSX(source.get()) <= maxWidth) return bytes;
  const double ratio = static_cast<double>(maxWidth) / gdImageSX(source.get());
  // The height keeps the width's ratio: 1600×1200 bounded to 400 gives a ratio of 0.25 and a
  // height of 300. A 4000×1 strip bounded to 100 rounds to 0 and is kept at 1.
  const int height = std::max(1, static_cast<int>(std::lround(gdImageSY(source.get()) * ratio)));
  // A filter over every source pixel: plain bilinear sampling shimmers when shrinking a lot.
  gdImageSetInterpolationMethod(source.get(), GD_TRIANGLE);
  Image scaled(gdImageScale(source.get(), maxWidth, height), gdImageDestroy);
  if (!scaled) return bytes;
  int size = 0;
  // The output buffer belongs to libgd and is released with gdFree.
  std::unique_ptr<void, decltype(&gdFree)> out(codec->write(scaled.get(), &size), gdFree);
  if (!out || size <= 0) return bytes;
  return std::string(static_cast<const char*>(out.get()), size);
}
