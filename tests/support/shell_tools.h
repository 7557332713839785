// Outside tools as the tests use them: whether one is installed, and the
// standard output of a shell command. Header only (the fuzz seed writer and
// the library check use it without the rest of the test support).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

/// True when the shell finds `tool`.
inline bool haveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

/// A text in single quotes for the shell (it must hold none itself).
inline std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

/// Standard output of a shell command, as bytes.
inline std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char block[65536];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) out.append(block, n);
  pclose(pipe);
  return out;
}
