#pragma once
// Number pictures as the screens use them: "#,###,##0.00" and ",0.00" give a
// thousands separator, at least one digit before the decimal separator and
// exactly as many decimals as the picture has after its point, rounded half
// away from zero, with the regional separators of FormatSettings().
#include <string>
#include <string_view>

#include "platform/rtl/format_settings.h"

std::string FormatFloat(std::string_view picture, double value);
std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& settings);

// The shortest general form of a number: 2, 12.5, 0.1 (regional decimal separator).
std::string FloatToStr(double value);
