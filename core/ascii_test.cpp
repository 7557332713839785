#include "core/ascii.h"

#include <gtest/gtest.h>

namespace {

// Only A-Z and a-z are letters and change case: the bounds around them, and
// bytes above 127 that a Latin-1 locale would call letters, stay as they are.
TEST(Ascii, OnlyTheAsciiLettersChangeCase) {
  const struct { char byte, upper, lower; bool letter; } cases[] = {
      {'a', 'A', 'a', true},   {'z', 'Z', 'z', true},   {'A', 'A', 'a', true},   {'Z', 'Z', 'z', true},
      {'`', '`', '`', false},  {'{', '{', '{', false},  {'@', '@', '@', false},  {'[', '[', '[', false},
      {'0', '0', '0', false},  {'_', '_', '_', false},  {'\xE9', '\xE9', '\xE9', false},
      {'\xC9', '\xC9', '\xC9', false}, {'\0', '\0', '\0', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
    EXPECT_EQ(asciiUpper(c.byte), c.upper);
    EXPECT_EQ(asciiLower(c.byte), c.lower);
    EXPECT_EQ(asciiIsLetter(c.byte), c.letter);
  }
}

}  // namespace
