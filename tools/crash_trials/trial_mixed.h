// Crash trials of tidy runs over archives they must keep (an image with a
// text, damaged directories), and of two runs started together on one
// state folder.
#pragma once

#include <random>
#include <string>

/// Runs `trials` of each ("rename zip mixed", "two runs together", or only
/// `onlyMode` when given) over `files` files; prints the counts and the
/// first failure's problems; gives the number of failed trials.
int runMixedTrials(int trials, int files, std::mt19937* rng, const std::string& onlyMode);
