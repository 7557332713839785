// The seed writer behind `make seeds` (and `make fuzz`): each fuzz target
// NAME starts from the inputs written into SEEDS/NAME. Every seed is made
// here from code, the same on every run, so the folders can be written
// again at any time.
#pragma once

#include <string>
#include <utility>
#include <vector>

/// The seeds of one target: file name and bytes.
using Seeds = std::vector<std::pair<std::string, std::string>>;

/// ZIP archives with stored, deflated and described members and a comment.
Seeds zipSeeds();

/// Small RAR archives of every feature of the 2.0 method (LZ, audio with
/// one to four channels, a solid stream), each with a stored member too.
Seeds rarSeeds();
