#include "platform/rtl/ini_file.h"

#include <INIReader.h>

TIniFile::TIniFile(const std::string& path) : reader_(std::make_unique<INIReader>(path)) {}

TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  // A file that could not be opened reads as having no keys.
  if (reader_->ParseError() < 0) return defaultValue;
  return reader_->Get(section, key, defaultValue);
}
