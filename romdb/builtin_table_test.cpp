/*
 * Tests the built-in table of known images: its first and last entries, CRC lookups, unique CRCs
 * and the byte order of display names, the dropping of annotations from names, and counters that
 * run past 127.
 */
#include "romdb/builtin_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(BuiltInTable, TableOrderAndLookups) {
  BuiltInTable table;
  EXPECT_STREQ(KnownRomTable[0], "6ddfb54c 3D Asteroids (19xx) (Atari) (Prototype) [a1]");
  EXPECT_STREQ(KnownRomTable[knownRomCount - 1], "75fc124f Xevious (1987) (Atari)");
  EXPECT_EQ(table.entryCount(), knownRomCount);
  EXPECT_EQ(table.find(0x75fc124f), knownRomCount - 1);
  EXPECT_EQ(table.find(0x020efe25), 14);  // a leading zero digit
  EXPECT_EQ(table.find(0), -1);
  EXPECT_EQ(table.find(0x12345678), -1);
  std::vector<int> none;
  // The built-in table matches no whole files, so even a known CRC with a file size finds nothing.
  table.findWholeFile(0x75fc124f, 16512, &none);
  EXPECT_TRUE(none.empty());
  for (int i = 0; i < knownRomCount; ++i) {
    EXPECT_EQ(table.haveCount(i), 0);
    EXPECT_EQ(table.runCount(i), 0);
    for (int j = 0; j < i; ++j) EXPECT_NE(table.entryCrc(i), table.entryCrc(j));
    // Byte order, a name that begins a longer one sorting after it.
    if (i > 0) {
      // Appending "\x7f" to both names makes a name that begins a longer one compare after it,
      // since 0x7f is above every printable character.
      std::string before = std::string(table.displayName(i - 1)) + "\x7f";
      EXPECT_LT(before, std::string(table.displayName(i)) + "\x7f") << i;
    }
  }
}

TEST(BuiltInTable, DisplayNameDropsAnnotations) {
  BuiltInTable table;
  EXPECT_STREQ(table.displayName(2), "Ace of Aces (1988) (Atari) (PAL)");
  EXPECT_STREQ(table.displayName(38), "F-18 Hornet (1988) (Absolute) [!]");
  EXPECT_STREQ(table.displayName(17), "Color Selector Demo (2003) (PD)");
  EXPECT_STREQ(table.fullName(2), "Ace of Aces (1988) (Atari) (PAL){Issue: Flickering}");
  // The unclosed "{d" drops everything after it, so both blanks around "<b>" stay.
  EXPECT_EQ(withoutAnnotations("A <b> C {d"), "A  C ");
}

TEST(BuiltInTable, CountersGoPast127) {
  BuiltInTable table;
  // countFound raises both counters, while markOwned below raises only the have count.
  for (int i = 0; i < 307; ++i) table.countFound(5);
  EXPECT_EQ(table.haveCount(5), 307);
  EXPECT_EQ(table.runCount(5), 307);
  table.markOwned(6);
  EXPECT_EQ(table.haveCount(6), 1);
  EXPECT_EQ(table.runCount(6), 0);
}
