#pragma once
// Read-only access to a Windows-style INI settings file. A missing or
// unreadable file reads as empty: every key gives its default. A key that is
// present with an empty value gives the empty text. Names ignore case.
#include <memory>
#include <string>

class INIReader;

class TIniFile {
 public:
  explicit TIniFile(const std::string& path);
  ~TIniFile();
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;

 private:
  std::unique_ptr<INIReader> reader_;
};
