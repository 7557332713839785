// Identification: the one place where a candidate in the scanner's image
// buffer is accepted or rejected as an image, its CRC-32 computed, the image
// handed to the run's step (rename, list or collect, chosen by the driver)
// and the scan log written.
#pragma once

#include <cstddef>

#include "scan/scanner.h"

/// Checks and identifies the first `size` bytes of the image buffer, found
/// as `source` says, hands it to the step and writes its scan log line in
/// scan runs. The table's rules decide what is an image: against the
/// built-in table it needs the A78 header and one of the eight sizes, and
/// its data's CRC-32 is looked up; against a DAT the CRC-32 and size of the
/// data behind a header, then of the whole file, are looked up, so a file
/// without the header is known when its whole content is an entry.
void identifyImage(Scanner& scanner, std::size_t size, const ImageSource& source);

/// Finishes the identification of an image whose hashes were computed
/// beside the walk: its row, step, messages and scan log line come out as
/// they would have at once. Called by the next identification, before any
/// message, and at the walk's end; does nothing when no image waits.
void settlePendingImage(Scanner& scanner);
