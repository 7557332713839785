#include "dat/safe_file_name.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/ascii.h"
#include "core/device_names.h"
#include "dat/byte_scan.h"

namespace {

// What no file name may hold besides the bytes below 32.
constexpr ByteStops<9> forbiddenStops{false, {'/', '\\', '<', '>', ':', '"', '|', '?', '*'}};

// Every game name of a large DAT is checked, sixteen bytes at a time.
bool hasForbiddenByte(std::string_view name) {
  return holdsByteStop(reinterpret_cast<const unsigned char*>(name.data()), name.size(), forbiddenStops);
}

}  // namespace

std::string safeFileName(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    if (forbiddenStops.stopsAt(static_cast<unsigned char>(c))) c = safeNameReplacement;
  }
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  if (safe.empty()) return std::string(1, safeNameReplacement);
  std::size_t device = windowsDeviceNameLength(safe);
  if (device != 0) safe.insert(device, 1, safeNameReplacement);
  return safe;
}

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  if (hasForbiddenByte(name)) return false;
  return windowsDeviceNameLength(name) == 0;
}

