#include "core/image_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/run_options.h"

TEST(ImageBuffer, GrowsNeverShrinksAndKeepsTheOldBlockOnFailure) {
  runOptions = RunOptions{};
  ASSERT_TRUE(reserveImageBuffer(walkBufferSize));
  EXPECT_EQ(imageBuffer.capacity, walkBufferSize);
  imageBuffer.data[walkBufferSize + imageBufferSpare - 1] = 1;  // the spare bytes are there
  unsigned char* block = imageBuffer.data;
  EXPECT_TRUE(reserveImageBuffer(1000));
  EXPECT_EQ(imageBuffer.data, block);
  EXPECT_EQ(imageBuffer.capacity, walkBufferSize);
  ASSERT_TRUE(reserveImageBuffer(300000));
  EXPECT_EQ(imageBuffer.capacity, 300000u);

  block = imageBuffer.data;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(reserveImageBuffer(SIZE_MAX - 10));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Oops. No memory! Trying to shutdown\n");
  EXPECT_EQ(imageBuffer.data, block);
  EXPECT_EQ(imageBuffer.capacity, 300000u);
  releaseImageBuffer();
  EXPECT_EQ(imageBuffer.data, nullptr);
  EXPECT_EQ(imageBuffer.capacity, 0u);
}
