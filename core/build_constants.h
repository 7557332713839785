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
