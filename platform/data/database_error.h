#pragma once
// Every failure of the database layer. ClassName() is "EDatabaseError" for the
// layer's own refusals (a closed query asked to insert, an unknown field, ...)
// and "EFirebirdError" for what the database refused, with its own message text.
#include <stdexcept>
#include <string>

class EDatabaseError : public std::runtime_error {
 public:
  EDatabaseError(std::string className, std::string message);
  const std::string& ClassName() const { return className_; }
  const std::string& Message() const { return message_; }

 private:
  std::string className_;
  std::string message_;
};
