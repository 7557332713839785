/*
 * Checks the audit reports against the built-in table using InfoTest's options, folders,
 * configuration and table. audit() captures standard output around runAudits, so each case
 * compares exactly what was printed.
 */
#include "info/audit_reports.h"

#include <fstream>
#include <sstream>
#include <string>

#include "core/log.h"
#include "info/info_test_folder.h"

namespace {

class AuditTest : public InfoTest {
 protected:
  std::string audit() {
    testing::internal::CaptureStdout();
    {
      // The log lives only in this scope, so it is destroyed before the captured output is taken.
      MessageLog log(options.quiet, options.logMessages, folders);
      runAudits(options, folders.info, config, table);
    }
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(AuditTest, JolietLengthsOfTheBuiltInTable) {
  options.auditReport1 = true;
  EXPECT_EQ(audit(), "Joliet CD filename length errors:\nNo errors found\n");
}

TEST_F(AuditTest, UnmatchedWithoutInfoFileTriesToReadIt) {
  options.auditReport2 = true;
  EXPECT_EQ(audit(), "Unmatched listings in NuvoInfo.cfg\n"
                     "Cannot open " + std::string(folders.info) + "NuvoInfo.cfg, Using Default Settings\n"
                     "NuvoInfo.cfg not found or no entries for [A7800]\n");
}

TEST_F(AuditTest, UnmatchedListsFullNames) {
  options.auditReport2 = true;
  // None of these patterns matches the entries expected below, whose full names keep their braces
  // text.
  readConfig("[A7800]\n(Atari:A\n(Froggo):F\n(PD):PD\n(Activision):Act\n(PAL):PAL\n");
  EXPECT_EQ(audit(),
            "Unmatched listings in NuvoInfo.cfg\n"
            "F-18 Hornet (1988) (Absolute) [!]{Issue: Hangs After Game Starts}\n"
            "F-18 Hornet (1988) (Absolute) [b1]{Issue: Hangs After Game Starts}\n"
            "F-18 Hornet (1988) (Absolute) [b2]{Issue: Hangs After Game Starts}\n"
            "Kung Fu Master (1989) (Absolute) [!]\n"
            "Pete Rose Baseball (1989) (Absolute) [!]\n"
            "Super Skateboardin' (1989) (Absolute) [!]\n"
            "Title Match Pro Wrestling (1989) (Absolute) [!]\n"
            "Tomcat - The F-14 (1989) (Absolute) [!]\n"
            "\n");
  // The configuration is marked unloaded before the second read; its single pattern "*" matches
  // every entry, so only the none-found line follows the heading.
  config.loaded = false;
  readConfig("[A7800]\n*:All\n");
  EXPECT_EQ(audit(), "Unmatched listings in NuvoInfo.cfg\n[None found]\n");
}

TEST_F(AuditTest, BracketGroups) {
  // In "Close) rest" the stray close prints a line end, and then " rest" is printed too, because a
  // depth of -1 is still nonzero.
  const struct {
    const char* name;
    const char* printed;
    int depth;
  } cases[] = {
      {"Asteroids (1987) (Atari)", "(1987)\n(Atari)\n", 0},
      {"((a))", "((a)\n)\n", 0},
      {"No brackets", "", 0},
      {"Open (end", "(end", 1},
      {"Close) rest", "\n rest", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    int depth = printBracketGroups(c.name, '(', ')', options.quiet);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(depth, c.depth);
  }
}

TEST_F(AuditTest, ReportsRunInOrderOverTheTable) {
  options.auditReport3 = true;
  std::string parentheses = audit();
  EXPECT_EQ(parentheses.rfind("(19xx)\n(Atari)\n(Prototype)\n(19xx)\n(Atari)\n(Prototype)\n(1988)\n", 0), 0u);
  EXPECT_EQ(parentheses.find("unmatched"), std::string::npos);
  options.auditReport3 = false;
  options.auditReport4 = true;
  std::string squares = audit();
  EXPECT_EQ(squares.rfind("[a1]\n[!]\n[!]\n[!]\n[b1]\n[b2]\n[a1]\n[!]\n", 0), 0u);
  EXPECT_EQ(squares.find("unmatched"), std::string::npos);
  options.auditReport1 = true;
  options.auditReport3 = true;
  // With reports 1, 3 and 4 on, the output must be the Joliet report followed by the two bracket
  // outputs captured alone, which shows the fixed order.
  EXPECT_EQ(audit(), "Joliet CD filename length errors:\nNo errors found\n" + parentheses + squares);
}

TEST_F(AuditTest, QuietKeepsBracketGroupsOutOfTheMessageLog) {
  copyText(folders.start, sizeof folders.start, folder_.path().c_str());
  options.quiet = true;
  options.logMessages = true;
  options.auditReport1 = true;
  options.auditReport3 = true;
  options.auditReport4 = true;
  // Quiet keeps everything off standard output, and the bracket groups stay out of the message log
  // file, leaving only the Joliet report there.
  EXPECT_EQ(audit(), "");
  std::ifstream log(folder_ / "7800Msgs.txt");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(text.str(), "Joliet CD filename length errors:\nNo errors found\n");
}

}  // namespace
