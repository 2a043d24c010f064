/*
 * Lets the environment replace the session settings, one variable per field, before they are used.
 */
#include "platform/web/sessions/session_settings.h"

#include "platform/rtl/environment.h"

void SessionSettings::OverrideFromEnvironment() {
  // Each call gets the field's own value alongside its variable's name.
  sessionTimeoutMs = GetEnvironmentLimit("TRAMONDA_SESSION_TIMEOUT_MS", sessionTimeoutMs);
  sessionManagerMs = GetEnvironmentLimit("TRAMONDA_SESSION_MANAGER_MS", sessionManagerMs);
  maxSessions = GetEnvironmentLimit("TRAMONDA_MAX_SESSIONS", maxSessions);
  signInIdleMs = GetEnvironmentLimit("TRAMONDA_SIGN_IN_IDLE_MS", signInIdleMs);
  sessionMaxIdleMs = GetEnvironmentLimit("TRAMONDA_SESSION_MAX_IDLE_MS", sessionMaxIdleMs);
  maxSignInSessionsPerAddress = GetEnvironmentLimit("TRAMONDA_MAX_SIGN_IN_SESSIONS_PER_ADDRESS",
                                                    maxSignInSessionsPerAddress);
  maxSessionsCreating = GetEnvironmentLimit("TRAMONDA_MAX_SESSIONS_CREATING", maxSessionsCreating);
  sessionWaiting = GetEnvironmentLimit("TRAMONDA_SESSION_WAITING", sessionWaiting);
  sessionPicturesWaiting =
      GetEnvironmentLimit("TRAMONDA_SESSION_PICTURES_WAITING", sessionPicturesWaiting);
  // The failed sign-ins read their own variables; renewedIdReplayMs has no variable here and keeps
  // its value.
  failedSignIns.OverrideFromEnvironment();
}
