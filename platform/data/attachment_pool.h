#pragma once
// Attachments kept between one connection's Close and the next Open of a
// connection with the same parameters, so that closing and opening costs no
// detach and attach, and the statements prepared on an attachment stay
// prepared. An attachment is taken in only without a transaction (its kept
// read transaction ended), and is checked alive with the engine's ping before
// it is handed out again; a dead one is dropped and another one taken or made.
// Bounds, from the environment: TRAMONDA_DB_POOL_IDLE idle attachments at most
// (default 64; the oldest idle one goes first), TRAMONDA_DB_POOL_AGE_S seconds
// since an attachment was made (default 1800; an older one is detached when
// it comes back or is found idle). Thread-safe.
#include <memory>
#include <string_view>

#include "platform/data/firebird_attachment.h"

namespace AttachmentPool {

// An idle attachment with these parameters that still answers, else a new one.
std::unique_ptr<FirebirdAttachment> Take(const AttachmentParams& params);
// Keeps the attachment for the next Take, or detaches it (lost, in a
// transaction, too old, or its read transaction cannot be ended).
void Give(std::unique_ptr<FirebirdAttachment> attachment);
// Detaches the idle attachments whose attachment string is `name` (a database
// about to be removed); every idle one when `name` is empty.
void DetachIdle(std::string_view name = {});
// Idle attachments kept now.
size_t IdleCount();

}  // namespace AttachmentPool
