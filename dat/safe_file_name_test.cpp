#include "dat/safe_file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(SafeFileName, Cases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Kept as they are.
      {"Tom & Jerry's (1988) [!]", "Tom & Jerry's (1988) [!]"},
      {"Caf\xC3\xA9 \xE2\x9C\x93 \x7f", "Caf\xC3\xA9 \xE2\x9C\x93 \x7f"},
      {" leading blank.a78", " leading blank.a78"},
      {".hidden", ".hidden"},
      // Separators and the characters Windows forbids.
      {"a/b\\c", "a_b_c"},
      {"<>:\"|?*", "_______"},
      {"Title: Sub?", "Title_ Sub_"},
      {"tab\there\nnul\0end\x1f"s, "tab_here_nul_end_"},
      // Trailing dots and blanks.
      {"name. . ", "name"},
      {"name.a78.", "name.a78"},
      {"a?.", "a_"},
      // Never empty.
      {"", "_"},
      {"...", "_"},
      {" . ", "_"},
      {"..", "_"},
      // Device names, in any case, with or without extension.
      {"CON", "CON_"},
      {"con.txt", "con_.txt"},
      {"Nul.tar.gz", "Nul_.tar.gz"},
      {"aux.", "aux_"},
      {"PRN  ", "PRN_"},
      {"CON .txt", "CON_ .txt"},
      {"Com1.a78", "Com1_.a78"},
      {"LPT9", "LPT9_"},
      {"com0", "com0_"},
      {"COM\xC2\xB9.x", "COM\xC2\xB9_.x"},
      {"conout$", "conout$_"},
      {"CON/", "CON_"},
      // Near misses stay.
      {"CONSOLE", "CONSOLE"},
      {"COM10", "COM10"},
      {"COM", "COM"},
      {"xCON", "xCON"},
      {"CON_", "CON_"},
      {"LPT\xC2\xB4", "LPT\xC2\xB4"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(safeFileName(name), expected) << name;
    EXPECT_EQ(safeFileName(expected), expected) << "applied twice: " << name;
    EXPECT_EQ(isSafeFileName(name), name == expected) << name;
  }
}

// Long names are checked sixteen bytes at a time: every byte, at the edges
// of those pieces and at the end, is judged as the byte-wise renaming
// judges it.
TEST(SafeFileName, LongNamesAreCheckedLikeShortOnes) {
  for (int c = 0; c < 256; ++c) {
    for (std::size_t at : {0, 15, 16, 17, 31, 32, 39}) {
      std::string name(40, 'g');
      name[at] = static_cast<char>(c);
      EXPECT_EQ(isSafeFileName(name), safeFileName(name) == name) << "byte " << c << " at " << at;
    }
  }
}

}  // namespace
