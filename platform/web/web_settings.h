#pragma once
// What the web server runs with: the server module's settings plus the
// deployment limits. Tests and operators override some from the environment.
#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/web/failed_sign_ins.h"

struct WebSettings {
  int port = 8077;
  std::string title;
  std::string customCss;  // one style element in every page
  std::string connectionErrorText = "Connection Error";
  std::string connectionRetryText = "Retrying...";
  std::filesystem::path resources;  // the client script, its style sheet and files/

  int sessionTimeoutMs = 600000;  // idle time before the timeout event
  int sessionManagerMs = 5000;    // period of the idle check
  int maxSessions = 2000;
  // At the cap, a session that never signed in gives way first once its page
  // sent nothing for this long; 0: it waits for the session timeout as any other.
  int signInIdleMs = 180000;
  // A session whose page sent nothing for this long ends; 0: none ever does.
  int sessionMaxIdleMs = 12 * 60 * 60 * 1000;
  // Sessions that never signed in, created or being created, that one client
  // address may hold; beyond it its own longest idle gives way. 0: no cap.
  int maxSignInSessionsPerAddress = 32;
  // Sessions in their create handler at once, shared fairly by address (its
  // wait before the first page holds no thread and no such place).
  int maxSessionsCreating = 100;
  // Requests of one session that wait their turn while another is served
  // (holding no thread); one more is answered busy at once. Its pictures
  // have a line of their own, as a browser asks for several at once.
  int sessionWaiting = 2;
  int sessionPicturesWaiting = 8;
  int maxConnections = 10000;     // lowered at start to what the open-files limit allows
  int maxConnectionsPerAddress = 128;  // one client address holds no more of them
  // At the connection cap, one that has sent no byte for this long gives way first.
  int silentConnectionMs = 3000;
  std::size_t maxBodyBytes = 64 * 1024;
  int keepAliveIdleMs = 30000;    // a kept-alive connection idle longer is closed
  int requestDeadlineMs = 10000;  // a request's headers and body arrive within this
  // Requests handled at once; a create handler may block, so this stays well
  // above maxSessionsCreating.
  int handlerThreads = 256;
  // How long an id given up at sign-in still gets the answer of that very event.
  int renewedIdReplayMs = 60000;
  bool logRequests = true;
  FailedSignInsSettings failedSignIns;

  // TRAMONDA_PORT, TRAMONDA_SESSION_TIMEOUT_MS, TRAMONDA_SESSION_MANAGER_MS,
  // TRAMONDA_MAX_SESSIONS, TRAMONDA_SIGN_IN_IDLE_MS, TRAMONDA_SESSION_MAX_IDLE_MS,
  // TRAMONDA_MAX_SIGN_IN_SESSIONS_PER_ADDRESS,
  // TRAMONDA_MAX_SESSIONS_CREATING, TRAMONDA_SESSION_WAITING,
  // TRAMONDA_SESSION_PICTURES_WAITING, TRAMONDA_MAX_CONNECTIONS,
  // TRAMONDA_MAX_CONNECTIONS_PER_ADDRESS, TRAMONDA_SILENT_CONNECTION_MS, TRAMONDA_MAX_BODY_BYTES,
  // TRAMONDA_KEEPALIVE_IDLE_MS, TRAMONDA_REQUEST_DEADLINE_MS, TRAMONDA_HANDLER_THREADS,
  // TRAMONDA_RESOURCES, TRAMONDA_LOG_REQUESTS (0 silences the request log), and
  // those of failedSignIns.
  void OverrideFromEnvironment();
};

// The resources folder of the source tree, for a program that names none.
std::filesystem::path DefaultResourcesFolder();
