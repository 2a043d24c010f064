#pragma once
// What the sessions run with: their periods, their caps and the record of
// failed sign-ins. Tests and operators override some from the environment.
#include "platform/web/sessions/failed_sign_ins.h"

struct SessionSettings {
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
  // How long an id given up at sign-in still gets the answer of that very event.
  int renewedIdReplayMs = 60000;
  FailedSignInsSettings failedSignIns;

  // TRAMONDA_SESSION_TIMEOUT_MS, TRAMONDA_SESSION_MANAGER_MS, TRAMONDA_MAX_SESSIONS,
  // TRAMONDA_SIGN_IN_IDLE_MS, TRAMONDA_SESSION_MAX_IDLE_MS,
  // TRAMONDA_MAX_SIGN_IN_SESSIONS_PER_ADDRESS, TRAMONDA_MAX_SESSIONS_CREATING,
  // TRAMONDA_SESSION_WAITING, TRAMONDA_SESSION_PICTURES_WAITING, and those of
  // failedSignIns.
  void OverrideFromEnvironment();
};
