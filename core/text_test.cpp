/*
 * Fills a six-byte buffer, room for five characters, and checks both the answer and the terminated
 * text each helper leaves.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(BoundedText, CopyAppendAndFormatCutAndSaySo) {
  char small[6];
  EXPECT_TRUE(copyText(small, sizeof small, "abcde"));
  EXPECT_FALSE(copyText(small, sizeof small, "abcdefgh"));
  EXPECT_STREQ(small, "abcde");
  EXPECT_TRUE(copyText(small, sizeof small, "ab"));
  // "ab" plus "cdefg" needs seven characters; only "cde" fits after the two already there.
  EXPECT_FALSE(appendText(small, sizeof small, "cdefg"));
  EXPECT_STREQ(small, "abcde");
  EXPECT_FALSE(formatText(small, sizeof small, "%s-%d", "xyz", 123));
  EXPECT_STREQ(small, "xyz-1");
  EXPECT_TRUE(formatText(small, sizeof small, "%d", 42));
  EXPECT_STREQ(small, "42");
}
