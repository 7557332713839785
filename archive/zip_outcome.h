// How the ZIP reader's modules end a call: the status returned, and the
// problem the caller is to report.
#pragma once

#include "archive/zip_reader.h"

/// A call that worked (Ok, or End of the directory): nothing to report.
inline ZipStatus zipSucceeded(ZipProblem* problem, ZipStatus status = ZipStatus::Ok) {
  if (problem != nullptr) *problem = ZipProblem();
  return status;
}

/// A call that failed with `message` (null: nothing to report) and `hint`.
inline ZipStatus zipFailed(ZipProblem* problem, ZipStatus status, const char* message, ZipHint hint) {
  if (problem != nullptr) *problem = ZipProblem{message, hint};
  return status;
}
