/*
 * Defines the one RunOptions record shared across the whole program.
 */
#include "core/run_options.h"

RunOptions runOptions;
