# Thin wrapper around CMake so that the everyday commands are short.
BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
FUZZ_SECONDS ?= 60
# WERROR=ON turns every compiler warning into an error (CI builds so).
WERROR     ?= OFF
CMAKE_FLAGS = -DNUVO_WERROR=$(WERROR)
TRIALS     ?= 100
RACE_SECONDS ?= 10

.PHONY: all build run test sanitize-test windows windows-test fuzz seeds bench crash-trials race-trials install clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program and the demo-collection maker only (no tests, no
# GoogleTest needed), makes a small demo collection and runs the program's
# main job on it.
run:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target nuvo7800 make_collection
	sh tools/demo.sh $(BUILD)/nuvo7800

# ctest's summary names skipped tests without their reasons; the list after
# it gives each one's reason.
test: build
	cd $(BUILD) && status=0 && ctest --output-on-failure --no-tests=error -j $(JOBS) || status=$$?; \
	  sh $(CURDIR)/tools/skipped-tests.sh Testing/Temporary/LastTest.log; exit $$status

# The same tests built with AddressSanitizer and UBSan.
sanitize-test:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNUVO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && status=0 && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --no-tests=error -j $(JOBS) || status=$$?; \
	  sh $(CURDIR)/tools/skipped-tests.sh Testing/Temporary/LastTest.log; exit $$status

# Cross-build of the Windows program with mingw-w64. tools/archive-deps.sh
# prints the prefix of the static libraries it links besides zlib, building
# them first when its cache lacks them (NUVO_DEPS_CACHE moves the cache).
windows:
	prefix=$$(NUVO_DEPS_JOBS=$(JOBS) bash tools/archive-deps.sh windows) && \
	cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DNUVO_TESTS=OFF \
	  -DNUVO_DEPS_PREFIX="$$prefix" $(CMAKE_FLAGS)
	cmake --build build-win -j $(JOBS)

# The end-to-end tests against the Windows program under wine, after a check
# that it needs no DLL beyond Windows' own; then the archive libraries it
# links, against archives of outside 7z tools.
windows-test: windows build
	sh tools/windows-imports.sh build-win/nuvo7800.exe build-win/library_check.exe
	. tools/wine-env.sh && NUVO_EXE=$(CURDIR)/build-win/nuvo7800.exe NUVO_RUNNER=wine \
	  $(BUILD)/e2e_tests --gtest_brief=1 && \
	  NUVO_LIBRARY_CHECK=$(CURDIR)/build-win/library_check.exe NUVO_RUNNER=wine \
	  $(BUILD)/library_check_tests --gtest_brief=1

# Writes the seed inputs of every fuzz target into fuzz/seeds. The ZIP, RAR
# and DAT seeds are kept in git (the archive damage tests read them too);
# writing them again changes nothing unless their makers changed. The 7z
# seeds come from the outside 7z writers and are not kept.
seeds:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target fuzz_seeds
	$(BUILD)/fuzz_seeds fuzz/seeds
	sh fuzz/sevenzip_seeds.sh fuzz/seeds/sevenzip

fuzz:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVO_FUZZ=ON -DNUVO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	build-fuzz/fuzz_seeds fuzz/seeds
	sh fuzz/sevenzip_seeds.sh fuzz/seeds/sevenzip
	sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	sh bench/run.sh $(BUILD)/nuvo7800

# Kills rename, inplace (also over scrambled names) and DAT rename runs at
# random moments (TRIALS per mode) over a generated collection of 3000 files
# and checks that no file and no ownership record was lost. Builds only the
# program and the trials.
crash-trials:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target nuvo7800 crash_trials
	$(BUILD)/crash_trials $(BUILD)/nuvo7800 $(TRIALS)

# Runs listd, rename and moveit again and again (RACE_SECONDS per mode)
# while another thread swaps a sub-folder for a link out of the tree and
# exchanges names of image files; checks every run. Not part of make test.
race-trials:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target nuvo7800 race_trials
	$(BUILD)/race_trials $(BUILD)/nuvo7800 $(RACE_SECONDS)

# The program and its manual page only: no test programs, no GoogleTest.
install:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target nuvo7800
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf build build-asan build-win build-fuzz
