/*
 * Chooses the error text that a session's browser is shown, and logs a failure before sign-in with
 * its time, address and database class.
 */
#include "platform/web/app/error_text.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cstdio>
#include <ctime>

#include "platform/data/database_error.h"
#include "platform/web/sessions/session.h"

namespace {
// One line of the log: no line breaks, no control characters, cut.
std::string LogLine(std::string_view text) {
  std::string line;
  // Bytes below 0x20, such as newlines and tabs, become spaces so one failure stays on one log
  // line.
  for (char c : text.substr(0, 500)) line += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  return line;
}
}  // namespace

std::string ErrorText(const TUniSession& session, const std::exception& failure) {
  // A signed-in session gets the full text, and nothing is logged.
  if (session.SignedIn()) return failure.what();
  const auto* database = dynamic_cast<const EDatabaseError*>(&failure);
  std::fprintf(stderr, "%s\n",
               fmt::format("{:%Y-%m-%d %H:%M:%S} error before sign-in: address {}: {}{}",
                           fmt::localtime(std::time(nullptr)), LogLine(session.RequestAddress()),
                           database ? database->ClassName() + ": " : "", LogLine(failure.what()))
                   .c_str());
  // A database error with an empty public text falls back to the fixed line.
  if (database && !database->PublicText().empty()) return database->PublicText();
  return kErrorBeforeSignIn;
}
