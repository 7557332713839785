/*
 * Checks that ImageBuffer grows only when asked for more than its capacity, and keeps its block
 * through a failed reservation.
 */
#include "core/image_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ImageBuffer, GrowsNeverShrinksAndKeepsTheOldBlockOnFailure) {
  ImageBuffer buffer;
  ASSERT_TRUE(buffer.reserve(walkBufferSize));
  EXPECT_EQ(buffer.capacity(), walkBufferSize);
  // Writing the last spare byte shows that capacity plus imageBufferSpare bytes are usable.
  buffer.data()[walkBufferSize + imageBufferSpare - 1] = 1;  // the spare bytes are there
  unsigned char* block = buffer.data();
  EXPECT_TRUE(buffer.reserve(1000));
  EXPECT_EQ(buffer.data(), block);
  EXPECT_EQ(buffer.capacity(), walkBufferSize);
  ASSERT_TRUE(buffer.reserve(300000));
  EXPECT_EQ(buffer.capacity(), 300000u);

  block = buffer.data();
  testing::internal::CaptureStdout();
  // SIZE_MAX - 10 leaves no room for the spare and alignment bytes, so reserve fails without
  // calling malloc.
  EXPECT_FALSE(buffer.reserve(SIZE_MAX - 10));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Oops. No memory! Trying to shutdown\n");
  EXPECT_EQ(buffer.data(), block);
  EXPECT_EQ(buffer.capacity(), 300000u);
  buffer.release();
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.capacity(), 0u);
}
