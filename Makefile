# Thin wrapper around CMake so that the everyday commands are short.
BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
FUZZ_SECONDS ?= 60
TRIALS     ?= 100

.PHONY: all build run test sanitize-test windows windows-test fuzz bench crash-trials install clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Builds, makes a small demo collection and runs the program's main job on it.
run: build
	sh tools/demo.sh $(BUILD)/nuvo7800

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UBSan.
sanitize-test:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNUVO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# Cross-build of the Windows program with mingw-w64.
windows:
	cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DNUVO_TESTS=OFF
	cmake --build build-win -j $(JOBS)

# The end-to-end tests against the Windows program under wine.
windows-test: windows build
	. tools/wine-env.sh && NUVO_EXE=$(CURDIR)/build-win/nuvo7800.exe NUVO_RUNNER=wine \
	  $(BUILD)/e2e_tests --gtest_brief=1

fuzz:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVO_FUZZ=ON -DNUVO_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	build-fuzz/fuzz_seeds fuzz/seeds
	sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	sh bench/run.sh $(BUILD)/nuvo7800

# Kills rename and inplace runs at random moments (TRIALS per mode) over a
# generated collection of 3000 files and checks that nothing was lost.
crash-trials: build
	$(BUILD)/crash_trials $(BUILD)/nuvo7800 $(TRIALS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf build build-asan build-win build-fuzz
