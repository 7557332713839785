/*
 * Checks extension matching against dotted lists, and where a name's extension is cut, including
 * hidden, empty and dot-ended names.
 */
#include "core/file_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(HasExtension, ListsOfExtensionsIgnoringCase) {
  // ".1.078" holds two extensions, so "Game.1" matches but "Game.10" does not; an empty list
  // matches nothing, while a lone "." matches even the empty name.
  const struct { const char* list; const char* name; bool expected; } cases[] = {
      {".a78", "Game.A78", true},      {".a78", "Game.a78.bak", false}, {".1.078", "Game.1", true},
      {".1.078", "GAME.078", true},    {".1.078", "Game.10", false},    {".", "anything", true},
      {".", "", true},                 {".zip", "game.a78.zip", true},  {".zip", "zip", false},
      {".gz", "x.tar.gz", true},       {".a78", ".a78", true},          {".bin.a78", "g.BIN", true},
      {"", "Game.a78", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasExtension(c.list, c.name), c.expected) << c.list << " " << c.name;
}

TEST(CutAtLastDot, WhereTheExtensionBegins) {
  const struct { const char* name; const char* stem; const char* extension; } cases[] = {
      {"My.Game.a78", "My.Game", ".a78"}, {".hidden", ".hidden", "."}, {"Game", "Game", "."},
      {".hidden.a78", ".hidden", ".a78"}, {"Game.", "Game", "."},      {"", "", "."},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    // The stem is the name cut at cutAtLastDot: "Game." cuts at 4 to "Game", and its extension
    // from that dot is just ".".
    EXPECT_EQ(name.substr(0, cutAtLastDot(c.name)), c.stem) << c.name;
    EXPECT_STREQ(extensionOf(c.name), c.extension) << c.name;
  }
}
