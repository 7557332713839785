// Win32 paths: "\" separates ("/" is taken too), and the two fixed places of
// the program are on drives C and h.
#include "platform.h"

const char pathSeparator[] = "\\";

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string textFallbackFolder() { return "C:\\"; }

std::string collectFolder() { return "h:\\temp\\"; }
