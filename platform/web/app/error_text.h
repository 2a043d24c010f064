#pragma once
// What the error display shows of a failure that no handler caught: its text
// to a signed-in session; to one that has not signed in, a fixed line (a
// database's text tells a stranger about the schema), or the database
// layer's own line fit for anyone's eyes, the failure itself logged on
// standard error.
#include <exception>
#include <string>

class TUniSession;

inline constexpr const char* kErrorBeforeSignIn = "Ocorreu um erro no servidor. Tente de novo.";

std::string ErrorText(const TUniSession& session, const std::exception& failure);
