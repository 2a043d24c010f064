// The pool's bounds, set small before the pool reads them (two idle
// attachments, five seconds of age): the most recently given attachments are
// kept, and one older than its age is made again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/data/attachment_pool.h"
#include "platform/data/connection.h"
#include "tests/data/killed_attachment.h"
#include "tests/data/scratch_database.h"

namespace {

const bool bounded = (setenv("TRAMONDA_DB_POOL_IDLE", "2", 1),
                      setenv("TRAMONDA_DB_POOL_AGE_S", "5", 1), true);

TEST(AttachmentPoolBounds, KeepsTheNewestIdleAttachmentsAndMakesOldOnesAgain) {
  ScratchDatabase database{"create table t (id integer)"};
  std::vector<std::unique_ptr<TFDConnection>> sessions;
  std::vector<int> ids;
  for (int i = 0; i < 4; ++i) {
    sessions.push_back(std::make_unique<TFDConnection>());
    database.Configure(*sessions.back());
    ids.push_back(AttachmentId(*sessions.back()));
  }
  for (auto& session : sessions) session->Close();
  EXPECT_EQ(AttachmentPool::IdleCount(), 2u);
  std::set<int> taken;
  for (auto& session : sessions) {
    session->Open();
    taken.insert(AttachmentId(*session));
  }
  EXPECT_TRUE(taken.contains(ids[2]) && taken.contains(ids[3]));  // the last two given back
  EXPECT_FALSE(taken.contains(ids[0]) || taken.contains(ids[1]));

  TFDConnection& session = *sessions.front();
  const int young = AttachmentId(session);
  std::this_thread::sleep_for(std::chrono::milliseconds(5100));
  session.Close();  // too old to be kept
  EXPECT_EQ(AttachmentPool::IdleCount(), 0u);
  session.Open();
  EXPECT_NE(AttachmentId(session), young);
}

}  // namespace
