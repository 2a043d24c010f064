// The digests against the standard's own test vectors.
#include "platform/web/sessions/digest.h"

#include <gtest/gtest.h>

TEST(Digest, MatchesTheStandardVectors) {
  EXPECT_EQ(Hex(Sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231, test case 2.
  EXPECT_EQ(Hex(HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_TRUE(SameDigest(Sha256("a"), Sha256("a")));
  EXPECT_FALSE(SameDigest(Sha256("a"), Sha256("b")));
}
