# libarchive (7z and RAR reading) and libdeflate (whole-buffer inflate,
# CRC-32), as the same two targets on both builds:
#
#   Nuvo::LibArchive   include <archive.h>, <archive_entry.h>
#   Nuvo::LibLZMA      include <lzma.h> (the 7z reader decodes headers with it)
#   Nuvo::LibDeflate   include <libdeflate.h>
#
# libarchive is Debian's pinned source package, built as a static library by
# tools/archive-deps.sh on both systems (its top names the version and why),
# so that both programs decode archives alike. On Linux the others are
# Debian's liblzma-dev, libbz2-dev and libdeflate-dev, linked from their
# static archives (NUVO_STATIC_LIBRARIES, on by default); the Windows build
# links the ones the script cross-builds. `make windows` runs the script and
# passes its prefix as NUVO_DEPS_PREFIX; on Linux CMake runs it itself when
# no prefix is given (it returns at once when its cache holds the build).

if(WIN32)
  set(NUVO_DEPS_PREFIX "" CACHE PATH
      "Prefix (include/, lib/) of the static Windows libraries made by tools/archive-deps.sh windows")
  if(NOT NUVO_DEPS_PREFIX)
    message(FATAL_ERROR "NUVO_DEPS_PREFIX is not set: build the Windows program with `make windows`, "
                        "or pass -DNUVO_DEPS_PREFIX=$(bash tools/archive-deps.sh windows)")
  endif()
  foreach(file include/archive.h include/libdeflate.h
               lib/libarchive.a lib/liblzma.a lib/libbz2.a lib/libdeflate.a)
    if(NOT EXISTS "${NUVO_DEPS_PREFIX}/${file}")
      message(FATAL_ERROR "${NUVO_DEPS_PREFIX}/${file} is missing: run tools/archive-deps.sh windows again")
    endif()
  endforeach()

  foreach(lib lzma bz2)
    add_library(Nuvo::lib${lib} STATIC IMPORTED)
    set_target_properties(Nuvo::lib${lib} PROPERTIES
      IMPORTED_LOCATION "${NUVO_DEPS_PREFIX}/lib/lib${lib}.a")
  endforeach()

  # The headers declare DLL imports unless LIBARCHIVE_STATIC is defined.
  # libarchive was built against libz-mingw-w64-dev's static zlib, which is
  # ZLIB::ZLIB here too. Built without CNG, it needs no bcrypt; its other
  # system calls are in advapi32 and kernel32, which mingw links by default.
  add_library(Nuvo::LibArchive STATIC IMPORTED)
  set_target_properties(Nuvo::LibArchive PROPERTIES
    IMPORTED_LOCATION "${NUVO_DEPS_PREFIX}/lib/libarchive.a"
    INTERFACE_INCLUDE_DIRECTORIES "${NUVO_DEPS_PREFIX}/include"
    INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC
    INTERFACE_LINK_LIBRARIES "Nuvo::liblzma;Nuvo::libbz2;ZLIB::ZLIB")

  add_library(Nuvo::LibDeflate STATIC IMPORTED)
  set_target_properties(Nuvo::LibDeflate PROPERTIES
    IMPORTED_LOCATION "${NUVO_DEPS_PREFIX}/lib/libdeflate.a"
    INTERFACE_INCLUDE_DIRECTORIES "${NUVO_DEPS_PREFIX}/include")

  # lzma.h declares DLL imports unless LZMA_API_STATIC is defined.
  add_library(Nuvo::LibLZMA INTERFACE IMPORTED)
  set_target_properties(Nuvo::LibLZMA PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${NUVO_DEPS_PREFIX}/include"
    INTERFACE_COMPILE_DEFINITIONS LZMA_API_STATIC
    INTERFACE_LINK_LIBRARIES Nuvo::liblzma)
elseif(NUVO_STATIC_LIBRARIES)
  # The pinned libarchive, built by tools/archive-deps.sh (run here, at every
  # configure, so that a change of its pins reaches the build: with its cache
  # filled it only checks and prints the prefix). NUVO_DEPS_PREFIX names a
  # prefix built elsewhere instead.
  set(NUVO_DEPS_PREFIX "" CACHE PATH
      "Prefix (include/, lib/) of the static libarchive made by tools/archive-deps.sh linux (empty: run it)")
  set(nuvo_deps_prefix "${NUVO_DEPS_PREFIX}")
  if(NOT nuvo_deps_prefix)
    message(STATUS "Pinned libarchive: bash tools/archive-deps.sh linux")
    execute_process(COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/archive-deps.sh linux
                    OUTPUT_VARIABLE nuvo_deps_prefix OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE nuvo_deps_status)
    if(NOT nuvo_deps_status EQUAL 0)
      message(FATAL_ERROR "tools/archive-deps.sh linux failed (its messages are above); "
                          "or configure with -DNUVO_STATIC_LIBRARIES=OFF to link the system's shared libraries")
    endif()
  endif()
  foreach(file include/archive.h include/archive_entry.h lib/libarchive.a)
    if(NOT EXISTS "${nuvo_deps_prefix}/${file}")
      message(FATAL_ERROR "${nuvo_deps_prefix}/${file} is missing: run tools/archive-deps.sh linux again")
    endif()
  endforeach()
  # Debian's -dev packages ship static archives beside the shared ones. A run
  # that loads libarchive's shared library loads a dozen more with it (XML,
  # ICU, ACL, crypto, zstd...), none of which reading archives needs; linking
  # the archives takes only what is used, and the loader's work at every
  # start was a fifth of the time of listing one small archive.
  foreach(lib lzma bz2 deflate)
    find_library(NUVO_STATIC_${lib} NAMES lib${lib}.a)
    if(NOT NUVO_STATIC_${lib})
      message(FATAL_ERROR "lib${lib}.a not found: install the -dev package (liblzma-dev, "
                          "libbz2-dev, libdeflate-dev), or configure with -DNUVO_STATIC_LIBRARIES=OFF")
    endif()
  endforeach()
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h)
  find_path(LIBLZMA_INCLUDE_DIR lzma.h)
  add_library(Nuvo::liblzma STATIC IMPORTED)
  set_target_properties(Nuvo::liblzma PROPERTIES IMPORTED_LOCATION "${NUVO_STATIC_lzma}")
  add_library(Nuvo::libbz2 STATIC IMPORTED)
  set_target_properties(Nuvo::libbz2 PROPERTIES IMPORTED_LOCATION "${NUVO_STATIC_bz2}")
  # Its include folder comes before the system's, whose archive.h (of
  # libarchive-dev, if installed) is of another version.
  add_library(Nuvo::LibArchive STATIC IMPORTED)
  set_target_properties(Nuvo::LibArchive PROPERTIES
    IMPORTED_LOCATION "${nuvo_deps_prefix}/lib/libarchive.a"
    INTERFACE_INCLUDE_DIRECTORIES "${nuvo_deps_prefix}/include"
    INTERFACE_LINK_LIBRARIES "Nuvo::liblzma;Nuvo::libbz2;ZLIB::ZLIB")
  add_library(Nuvo::LibLZMA INTERFACE IMPORTED)
  set_target_properties(Nuvo::LibLZMA PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${LIBLZMA_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES Nuvo::liblzma)
  add_library(Nuvo::LibDeflate STATIC IMPORTED)
  set_target_properties(Nuvo::LibDeflate PROPERTIES
    IMPORTED_LOCATION "${NUVO_STATIC_deflate}"
    INTERFACE_INCLUDE_DIRECTORIES "${LIBDEFLATE_INCLUDE_DIR}")
else()
  find_package(LibArchive REQUIRED)
  find_package(LibLZMA REQUIRED)
  add_library(Nuvo::LibLZMA INTERFACE IMPORTED)
  set_target_properties(Nuvo::LibLZMA PROPERTIES INTERFACE_LINK_LIBRARIES LibLZMA::LibLZMA)
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h)
  find_library(LIBDEFLATE_LIBRARY NAMES deflate)
  if(NOT LIBDEFLATE_INCLUDE_DIR OR NOT LIBDEFLATE_LIBRARY)
    message(FATAL_ERROR "libdeflate not found (install libdeflate-dev)")
  endif()

  # FindLibArchive makes LibArchive::LibArchive only from CMake 3.17 on.
  add_library(Nuvo::LibArchive INTERFACE IMPORTED)
  set_target_properties(Nuvo::LibArchive PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${LibArchive_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${LibArchive_LIBRARIES}")

  add_library(Nuvo::LibDeflate UNKNOWN IMPORTED)
  set_target_properties(Nuvo::LibDeflate PROPERTIES
    IMPORTED_LOCATION "${LIBDEFLATE_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LIBDEFLATE_INCLUDE_DIR}")
endif()
