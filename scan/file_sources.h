// Sources for files that are not ZIP or RAR archives: plain image files and
// gzip files holding one image. Each loads the candidate into the
// ImageBuffer, sets archiveExtension and hands it to identifyImage.
#pragma once

#include <cstdint>

/// A plain file whose name ends in imageExtension; others are ignored.
void loadPlainFile(const char* name, std::uint32_t size);

/// A gzip file; its size is taken from the trailer before anything is
/// decompressed.
void loadGzipFile(const char* name);
