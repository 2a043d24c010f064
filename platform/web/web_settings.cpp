/*
 * Replaces the server settings with values from TRAMONDA_ environment variables, each falling back
 * to its current value. Every integer passes through Number, which keeps it in range. The failed
 * sign-in settings read their own variables, and a non-empty variable replaces the resources
 * folder.
 */
#include "platform/web/web_settings.h"

#include "platform/rtl/environment.h"

namespace {
int Number(const char* name, long fallback) {
  const long value = GetEnvironmentNumber(name, fallback);
  // A value below 0 or above 1,000,000,000 keeps the fallback, so a variable set to -5 leaves the
  // current value and the int cast cannot overflow.
  return value >= 0 && value <= 1'000'000'000 ? static_cast<int>(value)
                                              : static_cast<int>(fallback);
}
}  // namespace

void WebSettings::OverrideFromEnvironment() {
  port = Number("TRAMONDA_PORT", port);
  sessionTimeoutMs = Number("TRAMONDA_SESSION_TIMEOUT_MS", sessionTimeoutMs);
  sessionManagerMs = Number("TRAMONDA_SESSION_MANAGER_MS", sessionManagerMs);
  maxSessions = Number("TRAMONDA_MAX_SESSIONS", maxSessions);
  signInIdleMs = Number("TRAMONDA_SIGN_IN_IDLE_MS", signInIdleMs);
  sessionMaxIdleMs = Number("TRAMONDA_SESSION_MAX_IDLE_MS", sessionMaxIdleMs);
  maxSignInSessionsPerAddress =
      Number("TRAMONDA_MAX_SIGN_IN_SESSIONS_PER_ADDRESS", maxSignInSessionsPerAddress);
  maxSessionsCreating = Number("TRAMONDA_MAX_SESSIONS_CREATING", maxSessionsCreating);
  sessionWaiting = Number("TRAMONDA_SESSION_WAITING", sessionWaiting);
  sessionPicturesWaiting = Number("TRAMONDA_SESSION_PICTURES_WAITING", sessionPicturesWaiting);
  maxConnections = Number("TRAMONDA_MAX_CONNECTIONS", maxConnections);
  maxConnectionsPerAddress =
      Number("TRAMONDA_MAX_CONNECTIONS_PER_ADDRESS", maxConnectionsPerAddress);
  silentConnectionMs = Number("TRAMONDA_SILENT_CONNECTION_MS", silentConnectionMs);
  // maxBodyBytes is a size_t, so it is cast to long for the fallback, and the int result converts
  // back on assignment.
  maxBodyBytes = Number("TRAMONDA_MAX_BODY_BYTES", static_cast<long>(maxBodyBytes));
  keepAliveIdleMs = Number("TRAMONDA_KEEPALIVE_IDLE_MS", keepAliveIdleMs);
  requestDeadlineMs = Number("TRAMONDA_REQUEST_DEADLINE_MS", requestDeadlineMs);
  handlerThreads = Number("TRAMONDA_HANDLER_THREADS", handlerThreads);
  // Any nonzero number turns the request log on and 0 turns it off; the current flag serves as the
  // fallback, as 1 or 0.
  logRequests = Number("TRAMONDA_LOG_REQUESTS", logRequests ? 1 : 0) != 0;
  failedSignIns.OverrideFromEnvironment();
  const std::string folder = GetEnvironmentVariable("TRAMONDA_RESOURCES", "");
  // An unset or empty variable leaves resources unchanged.
  if (!folder.empty()) resources = folder;
}

std::filesystem::path DefaultResourcesFolder() { return TRAMONDA_RESOURCES_DIR; }
