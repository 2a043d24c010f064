#pragma once
// Attachments kept between one connection's Close and the next Open of a
// connection with the same parameters, so that closing and opening costs no
// detach and attach, and the statements prepared on an attachment stay
// prepared. An attachment is taken in only without a transaction of its own,
// and is checked alive with the engine's ping before it is handed out again;
// a dead one is dropped and another one taken or made.
// A connection gets back the attachment it gave, when that one is idle, with
// its read-only read-committed read transaction: a statement in it sees what
// it would in a new one, and starting a transaction costs a synchronous disk
// write in SuperClassic. An attachment that goes to another connection has
// that read transaction ended first, so nothing of one connection's passes on.
// Bounds, from the environment: TRAMONDA_DB_POOL_IDLE idle attachments at most
// (default 64; the oldest idle one goes first), TRAMONDA_DB_POOL_AGE_S seconds
// since an attachment was made (default 1800; an older one is detached when
// it comes back or is found idle). Thread-safe.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/data/firebird_attachment.h"

namespace AttachmentPool {

// Who gives and takes attachments: one number per connection, never reused.
using Owner = uint64_t;
Owner NewOwner();

// The idle attachment `owner` gave, else another idle one with these
// parameters that still answers (its read transaction ended), else a new one.
std::unique_ptr<FirebirdAttachment> Take(const AttachmentParams& params, Owner owner);
// Keeps the attachment for the next Take, or detaches it (lost, in a
// transaction, or too old).
void Give(std::unique_ptr<FirebirdAttachment> attachment, Owner owner);
// Detaches the idle attachments whose attachment string is `name` (a database
// about to be removed); every idle one when `name` is empty.
void DetachIdle(std::string_view name = {});
// Idle attachments kept now.
size_t IdleCount();

}  // namespace AttachmentPool
