// The temporary names of copies across file systems, shared by both sides
// of the platform layer (isUnfinishedCopyName in platform.h recognises
// them).
#pragma once

#include <string>

/// "~Nuvo7800-copy-<process>-<counter>.part": unique per process and try.
std::string unfinishedCopyName(unsigned long process, unsigned counter);

/// The folder part of a native path, with its separator ("" for a bare name).
std::string folderPartOf(const std::string& path);
