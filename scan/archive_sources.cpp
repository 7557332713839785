#include "scan/archive_sources.h"

// Archives are passed over until their readers are in place.
void loadZipArchive(const char*) {}
void loadRarArchive(const char*) {}
