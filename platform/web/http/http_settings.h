#pragma once
// What the HTTP door runs with: the port and the limits that keep strangers
// from holding it. Operators override them from the environment.
#include <cstddef>

struct HttpSettings {
  int port = 8077;
  int maxConnections = 10000;     // lowered at start to what the open-files limit allows
  int maxConnectionsPerAddress = 128;  // one client address holds no more of them
  // At the connection cap, one that has sent no byte for this long gives way first.
  int silentConnectionMs = 3000;
  std::size_t maxBodyBytes = 64 * 1024;
  int keepAliveIdleMs = 30000;    // a kept-alive connection idle longer is closed
  int requestDeadlineMs = 10000;  // a request's headers and body arrive within this
  // Requests handled at once; a create handler may block, so this stays well
  // above the sessions being created at once.
  int handlerThreads = 256;
  bool logRequests = true;

  // TRAMONDA_PORT, TRAMONDA_MAX_CONNECTIONS, TRAMONDA_MAX_CONNECTIONS_PER_ADDRESS,
  // TRAMONDA_SILENT_CONNECTION_MS, TRAMONDA_MAX_BODY_BYTES, TRAMONDA_KEEPALIVE_IDLE_MS,
  // TRAMONDA_REQUEST_DEADLINE_MS, TRAMONDA_HANDLER_THREADS, TRAMONDA_LOG_REQUESTS (0
  // silences the request log).
  void OverrideFromEnvironment();
};
