#include "scan/scanner.h"

#include "core/build_constants.h"
#include "core/log.h"

Scanner::~Scanner() { closeOutputFile(scanLog, run.folders, scanLogName); }
