/*
 * Checks the built-in table's layout: its first and last entries, CRC and text lookups including
 * misses, counters zeroed by initKnownRomArrays, distinct CRCs, display names in byte order,
 * annotation stripping and the stop at 127.
 */
#include "romdb/known_roms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(KnownRoms, TableOrderAndLookups) {
  initKnownRomArrays();
  EXPECT_STREQ(KnownRomTable[0], "6ddfb54c 3D Asteroids (19xx) (Atari) (Prototype) [a1]");
  EXPECT_STREQ(KnownRomTable[knownRomCount - 1], "75fc124f Xevious (1987) (Atari)");
  EXPECT_EQ(findKnownRom(0x75fc124f), knownRomCount - 1);
  EXPECT_EQ(findKnownRom(0x020efe25), 14);  // a leading zero digit
  EXPECT_EQ(findKnownRom(0), -1);
  EXPECT_EQ(findKnownRom(0x12345678), -1);
  EXPECT_EQ(findKnownRomByText("d98bc2f8"), 17);
  // Seven digits are refused even though they begin entry 17's text.
  EXPECT_EQ(findKnownRomByText("d98bc2f"), -1);
  EXPECT_EQ(findKnownRomByText(nullptr), -1);
  for (int i = 0; i < knownRomCount; ++i) {
    EXPECT_EQ(haveCount[i], 0);
    EXPECT_EQ(runCount[i], 0);
    for (int j = 0; j < i; ++j) EXPECT_NE(knownCrc[i], knownCrc[j]);
    // Byte order, a name that begins a longer one sorting after it.
    if (i > 0) {
      std::string before = std::string(displayName(i - 1)) + "\x7f";
      EXPECT_LT(before, std::string(displayName(i)) + "\x7f") << i;
    }
  }
}

TEST(KnownRoms, DisplayNameDropsAnnotations) {
  EXPECT_STREQ(displayName(2), "Ace of Aces (1988) (Atari) (PAL)");
  EXPECT_STREQ(displayName(38), "F-18 Hornet (1988) (Absolute) [!]");
  EXPECT_STREQ(displayName(17), "Color Selector Demo (2003) (PD)");
  EXPECT_STREQ(fullName(2), "Ace of Aces (1988) (Atari) (PAL){Issue: Flickering}");
}

TEST(KnownRoms, CountersStopAt127) {
  std::int32_t counter = 126;
  raiseCount(&counter);
  // The second raise finds 127 and leaves it; this holds only while no DAT table is active, since
  // a DAT run's counters go on.
  raiseCount(&counter);
  EXPECT_EQ(counter, 127);
}
