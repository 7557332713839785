// UTF-8 inside the program, UTF-16 at the system: the conversions every
// Win32 file of the platform layer makes. Only *_win32.cpp files include
// this header.
//
// A name going to the system must be valid UTF-8, and a name coming back
// valid UTF-16: a name that cannot be said exactly is refused, never
// guessed at, since a guess could name another file. Text that is only
// shown to a person (the console, a message box) takes U+FFFD for what
// cannot be converted.
#pragma once

#include <cstddef>
#include <string>

/// A UTF-8 name or path as UTF-16, for one system call:
///
///   WideName path(name);
///   if (!path) return false;
///   ... CreateFileW(path.get(), ...) ...
///
/// False for a null name and for one that is not valid UTF-8; the thread's
/// last error then says so (ERROR_INVALID_PARAMETER,
/// ERROR_NO_UNICODE_TRANSLATION), for callers that report GetLastError.
class WideName {
 public:
  explicit WideName(const char* name);
  explicit operator bool() const { return valid_; }
  const wchar_t* get() const { return text_.c_str(); }

 private:
  std::wstring text_;
  bool valid_ = false;
};

/// UTF-16 text from the system (`length` units, no terminator needed) as
/// UTF-8. False, with *utf8 unchanged, for text that is not valid UTF-16
/// (a lone surrogate).
bool utf8FromWide(const wchar_t* text, std::size_t length, std::string* utf8);

/// The same into a caller's buffer of `size` bytes, terminator included.
/// False when the text is not valid UTF-16 or does not fit: never cut.
bool utf8FromWideInto(const wchar_t* text, std::size_t length, char* buffer, std::size_t size);

/// UTF-8 text to show a person, as UTF-16; bytes that are not UTF-8 become
/// U+FFFD. Never fails.
std::wstring wideForDisplay(const char* text, std::size_t length);
