// The banner and the usage screen.
#include <cstdio>

#include "app/driver.h"
#include "core/build_constants.h"
#include "platform/platform.h"

namespace {

// The usage screen's lines, printed in this order, one per line, before the pause. Each word is
// padded to eleven columns so the "=" signs line up.
constexpr const char* helpLines[] = {
    "rename     = Rename files",
    "move       = Move files",
    "scan       = Generate listing of all files [w/dirs]",
    "scannew    = Generate listing of unknown files [w/dirs]",
    "list       = Lists files you have/need without renaming [w/dirs]",
    "audit      = Various reports (audit1 audit2 etc)",
    "inplace    = Renames files in same dir, not making 'Ren' dir",
    "changes    = Log rename/move operations (- reverses)",
    "changesnew = Log rename/move operations that change a filename",
    "dirs       = Rename/move to dirs using Nuvoinfo.cfg info",
    "quiet      = Suppress most non-error messages",
    "sepX       = Replaces space in filenames with char X ('nosep' removes spaces)",
    "deep       = Adds more detail to SCAN + SCAN known files",
    "force63    = Force all filenames into Joliet CD format",
    "forcexbox  = Force all filenames into XBOX FATX format",
    "logmsgs    = Log all msgs to file",
};

// The words a help word lists beyond the screen above, which is the
// program's own and stays as it is.
constexpr const char* moreWords[] = {
    "dat=PATH   = Use a DAT file (or a ZIP holding one) instead of the built-in table",
    "report     = Also write 7800Report.csv, a row for every file and member looked at",
    "fixdat     = With list: also write 7800Miss.dat, a DAT of what is missing",
    "audit6     = Check the A78 header of every image found; findings in 7800Headers",
    "zip        = With rename, move, inplace or moveit: each known image as a TorrentZip",
    "preview    = With rename, move, inplace or moveit: say what the run would do, change nothing",
    "undo       = Take back the last run made in this folder",
    "purge      = With zip: remove packed sources for good instead of keeping them in 7800Trash",
    "--version  = Show the version and nothing else",
};

// Pads each file name to 13 columns with %-13s so the "=" signs line up. For example,
// "Nuvo7800.db" (11 characters) gets two spaces and "7800Miss" gets five.
void printLegend(FILE* stream) {
  std::fprintf(stream, "%-13s= database of scanned ROMs\n", "Nuvo7800.db");
  std::fprintf(stream, "%-13s= ROMs missing (if in rename/move/list mode)\n", "7800Miss");
  std::fprintf(stream, "%-13s= ROMS present (if in rename/move/list mode)\n", "7800Have");
  std::fprintf(stream, "%-13s= log of 'scan' and 'scannew'\n", "7800Scan");
  std::fprintf(stream, "%-13s= log of 'changes' and 'changesnew'\n", "7800Log");
  std::fprintf(stream, "%-13s= log of all program msgs\n", "7800Msgs");
  std::fprintf(stream, "%-13s= log of ZIP errors\n", "Nuvo_ZIP");
  std::fprintf(stream, "%-13s= log of RAR errors\n", "Nuvo_RAR");
}

// One line of standard input, ignored, and only when a person can be
// there: with input or output redirected (a pipe, a script, a service) the
// screen goes on at once, even while the input stays open.
void waitForEnter(FILE* stream) {
  char line[16];
  // The flush comes before the terminal check, so the prompt without a newline is written out
  // whether or not the wait follows.
  std::fflush(stream);
  if (!standardStreamsAreTerminals()) return;
  // A null from fgets (end of input or a read error) ends the wait as an Enter would.
  if (std::fgets(line, sizeof line, stdin) == nullptr) return;
}

}  // namespace

void printBanner(FILE* stream) {
  std::fprintf(stream, "%s: %s collection auditor and renamer V %s\n", programName, systemName, programVersion);
  std::fprintf(stream, "Keeps every cartridge image in its right name and place.\n");
}

void showUsage(FILE* stream, bool bannerToStdout) {
  // Only the banner can be sent to stdout while the rest goes to `stream`.
  printBanner(bannerToStdout ? stdout : stream);
  // Flushing stdout here puts the banner ahead of the usage text when both streams reach one
  // console.
  std::fflush(stdout);
  // %-8.8s pads or cuts the program name to exactly eight columns, so the tab after it always
  // starts from the same place. The trailing %s is filled with an empty string and adds nothing.
  // The second line ends without a newline; the next line supplies it and a blank line.
  std::fprintf(stream,
               "Usage: %-8.8s\t[rename|move|scan[d]|scannew[d]|list[d]|audit[1|2|3|4|5]%s\n"
               "\t\t[changes[-]][changesnew[-]][quiet][dirs|inplace][deep][sepX]",
               programName, "");
  std::fputs("\n\n", stream);
  for (const char* line : helpLines) std::fprintf(stream, "%s\n", line);
  std::fputs("Hit ENTER to continue ", stream);
  waitForEnter(stream);
  // This newline ends the prompt's line when no Enter was read, as with redirected streams.
  std::fputs("\n", stream);
  std::fputs("Several output files are created depending on selected options:\n", stream);
  std::fputs("\n", stream);
  printLegend(stream);
  std::fputs("\n", stream);
}

// Printed on its own, apart from showUsage. It has no banner and no pause, and ends with a blank
// line.
void showMoreWords(FILE* stream) {
  std::fputs("Words beyond the screen above:\n", stream);
  for (const char* line : moreWords) std::fprintf(stream, "%s\n", line);
  std::fputs("\n", stream);
}
