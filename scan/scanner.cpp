/*
 * The destructor settles the pending image first, then closes the scan log.
 */
#include "scan/scanner.h"

#include "core/build_constants.h"
#include "core/log.h"
#include "scan/identify.h"

Scanner::~Scanner() {
  settlePendingImage(*this);
  closeOutputFile(scanLog, run.folders, scanLogName);
}

void Scanner::finishPending() { settlePendingImage(*this); }
