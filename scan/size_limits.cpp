// The size limits that the sources read by, apart from identification
// itself: a source links without identification's code, as the gzip fuzz
// target does when it puts a check of its own in identification's place.
#include "romdb/dat_table.h"
#include "scan/identify.h"

std::size_t candidateSizeLimit() { return datTableActive() ? datLargestFile : largestCandidateSize; }

std::size_t imageSizeLimit() { return datTableActive() ? datLargestFile : largestImageSize; }
