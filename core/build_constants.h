// The names the program is built with. Output file and folder names are
// made from them (systemCode + "Miss", programName + ".db").
#pragma once

constexpr const char* programName = "Nuvo7800";   // family word "Nuvo" + systemCode
constexpr const char* familyWord = "Nuvo";
constexpr const char* systemCode = "7800";
constexpr const char* systemName = "Atari 7800";
constexpr const char* romWord = "ROMS";
constexpr const char* programVersion = "1.00";

/// The info configuration's file name.
constexpr const char* infoFileName = "NuvoInfo.cfg";

/// Output folders and the scan log: systemCode followed by a word.
constexpr const char* scanLogName = "7800Scan";
constexpr const char* dupesDirName = "7800Dupes";
/// Where a "zip" run keeps the sources it packed, so that undo can bring
/// them back; beside the rename folder.
constexpr const char* trashDirName = "7800Trash";
constexpr const char* renDirName = "7800Ren";

/// True when `text` begins with systemCode: the output names above are made
/// from it, and must change with it.
constexpr bool beginsWithSystemCode(const char* text) {
  for (const char* code = systemCode; *code != '\0'; ++code, ++text) {
    if (*text != *code) return false;
  }
  return true;
}
static_assert(beginsWithSystemCode(scanLogName) && beginsWithSystemCode(dupesDirName) &&
                  beginsWithSystemCode(renDirName),
              "output names follow systemCode");
