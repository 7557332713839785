// Bounded text helpers. Every write of text into a fixed-size buffer goes
// through these: they always terminate the target and never write past
// `size` bytes. Text that does not fit is cut, and the call says so, so each
// caller decides in one place whether a cut text is acceptable.
#pragma once

#include <cstddef>

#include "core/log.h"  // NUVO_PRINTF_FORMAT

/// Copies src into dst (size bytes). False when src had to be cut.
bool copyText(char* dst, std::size_t size, const char* src);

/// Appends src to the text in dst (size bytes). False when src had to be cut.
bool appendText(char* dst, std::size_t size, const char* src);

/// snprintf into dst. False when the result had to be cut.
bool formatText(char* dst, std::size_t size, const char* format, ...)
    __attribute__((format(NUVO_PRINTF_FORMAT, 3, 4)));

/// True when text contains part anywhere (plain, case-sensitive).
bool containsText(const char* text, const char* part);
