#include "core/name_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every name reads back whole, as a view and NUL-terminated, also where
// names of two lists meet after one took in the other's block, and where
// names are empty.
TEST(NameList, NamesReadBackAcrossJoinedBlocks) {
  NameList first{"Alpha", ""};
  first.reserve(10, 100);
  first.push_back("Beta (Europe)");
  NameList second;
  second.push_back("");
  second.push_back("Gamma (USA, Europe)");
  const char* gamma = second.c_str(1);
  first.append(std::move(second));
  EXPECT_TRUE(second.empty());
  const std::vector<std::string> expected = {"Alpha", "", "Beta (Europe)", "", "Gamma (USA, Europe)"};
  ASSERT_EQ(first.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(first[i], expected[i]) << i;
    EXPECT_EQ(std::strcmp(first.c_str(i), expected[i].c_str()), 0) << i;
  }
  EXPECT_EQ(first.c_str(4), gamma);  // taken over, not copied
  first.push_back("Delta");
  EXPECT_EQ(first[5], "Delta");
  EXPECT_EQ(first[4], "Gamma (USA, Europe)");
  EXPECT_EQ(first, (NameList{"Alpha", "", "Beta (Europe)", "", "Gamma (USA, Europe)", "Delta"}));
  EXPECT_NE(first, (NameList{"Alpha", "", "Beta (Europe)", "", "Gamma (USA, Europe)", "Delt"}));
  EXPECT_THROW(first.at(6), std::out_of_range);
}

}  // namespace
