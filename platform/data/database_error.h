#pragma once
// Every failure of the database layer. ClassName() is "EDatabaseError" for the
// layer's own refusals (a closed query asked to insert, an unknown field, ...)
// and "EFirebirdError" for what the database refused, with its own message text.
// PublicText(): a line of our own that may be shown to anyone (no database
// text); empty for most failures.
#include <stdexcept>
#include <string>

class EDatabaseError : public std::runtime_error {
 public:
  EDatabaseError(std::string className, std::string message, std::string publicText = {});
  const std::string& ClassName() const { return className_; }
  const std::string& Message() const { return message_; }
  const std::string& PublicText() const { return publicText_; }

 private:
  std::string className_;
  std::string message_;
  std::string publicText_;
};
