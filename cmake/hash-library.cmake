# nettle, for the hashes a DAT lists besides the CRC (SHA-1, MD5, SHA-256):
#
#   Nuvo::Nettle   include <nettle/sha1.h>, <nettle/md5.h>, <nettle/sha2.h>
#
# On Linux it is Debian's nettle-dev, linked from its static archive when
# NUVO_STATIC_LIBRARIES is on (the shared one otherwise). The Windows build
# links the static library that tools/windows-deps.sh cross-builds into the
# prefix it passes as NUVO_DEPS_PREFIX.

if(WIN32)
  foreach(file include/nettle/sha1.h lib/libnettle.a)
    if(NOT EXISTS "${NUVO_DEPS_PREFIX}/${file}")
      message(FATAL_ERROR "${NUVO_DEPS_PREFIX}/${file} is missing: run tools/windows-deps.sh again")
    endif()
  endforeach()
  set(NUVO_NETTLE_LIBRARY "${NUVO_DEPS_PREFIX}/lib/libnettle.a")
  set(NUVO_NETTLE_INCLUDE_DIR "${NUVO_DEPS_PREFIX}/include")
else()
  if(NUVO_STATIC_LIBRARIES)
    find_library(NUVO_NETTLE_LIBRARY NAMES libnettle.a)
  else()
    find_library(NUVO_NETTLE_LIBRARY NAMES nettle)
  endif()
  find_path(NUVO_NETTLE_INCLUDE_DIR nettle/sha1.h)
  if(NOT NUVO_NETTLE_LIBRARY OR NOT NUVO_NETTLE_INCLUDE_DIR)
    message(FATAL_ERROR "nettle not found (install nettle-dev)")
  endif()
endif()
add_library(Nuvo::Nettle UNKNOWN IMPORTED)
set_target_properties(Nuvo::Nettle PROPERTIES
  IMPORTED_LOCATION "${NUVO_NETTLE_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${NUVO_NETTLE_INCLUDE_DIR}")
