/*
 * Replaces each HttpSettings field with what GetEnvironmentLimit returns for its TRAMONDA_
 * variable, passing the field's current value along.
 */
#include "platform/web/http/http_settings.h"

#include "platform/rtl/environment.h"

void HttpSettings::OverrideFromEnvironment() {
  port = GetEnvironmentLimit("TRAMONDA_PORT", port);
  maxConnections = GetEnvironmentLimit("TRAMONDA_MAX_CONNECTIONS", maxConnections);
  maxConnectionsPerAddress =
      GetEnvironmentLimit("TRAMONDA_MAX_CONNECTIONS_PER_ADDRESS", maxConnectionsPerAddress);
  silentConnectionMs = GetEnvironmentLimit("TRAMONDA_SILENT_CONNECTION_MS", silentConnectionMs);
  // The size_t limit passes through int in both directions, since the lookup takes and returns
  // int.
  maxBodyBytes = GetEnvironmentLimit("TRAMONDA_MAX_BODY_BYTES", static_cast<int>(maxBodyBytes));
  keepAliveIdleMs = GetEnvironmentLimit("TRAMONDA_KEEPALIVE_IDLE_MS", keepAliveIdleMs);
  requestDeadlineMs = GetEnvironmentLimit("TRAMONDA_REQUEST_DEADLINE_MS", requestDeadlineMs);
  handlerThreads = GetEnvironmentLimit("TRAMONDA_HANDLER_THREADS", handlerThreads);
  // The flag travels as 1 or 0, and any nonzero result turns the request log on.
  logRequests = GetEnvironmentLimit("TRAMONDA_LOG_REQUESTS", logRequests ? 1 : 0) != 0;
}
