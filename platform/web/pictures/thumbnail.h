#pragma once
// Pictures made no wider than a list needs, with libgd.
#include <string>

// The picture scaled down (never up) to at most maxWidth pixels wide, keeping
// its aspect and format (PNG with its transparency, JPEG); bytes that are
// narrow enough or that libgd cannot read come back as they came.
std::string Thumbnail(std::string bytes, int maxWidth);
