# The two entry points of a fresh checkout. Both install missing Debian packages first.
JOBS ?= $(shell nproc)
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_DIR ?= $(HOME)/.cache/ccache
# Debug information names the folder: without this, each checkout's cache is its own.
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 20G
# The test build's programs share precompiled Qt headers; ccache caches such compiles only so.
# Kept to the test builds: with time_macros a cached object keeps an earlier day's __DATE__,
# which the About window of `make run` shows as the build date.
TEST_SLOPPINESS = pch_defines,time_macros,include_file_mtime,include_file_ctime
test lint: export CCACHE_SLOPPINESS := $(TEST_SLOPPINESS)

.PHONY: deps build run demo test fuzz lint clean

deps:
	@bash scripts/deps.sh

build: deps
	cmake -S . -B build $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

# Starts the client on the user's data root; ARGS="-dir /tmp/try" gives a throw-away one.
run: build
	build/bin/vesk7 $(ARGS)

# Two clients chatting over a throw-away prosody on loopback (see README.md).
demo: build
	build/libexec/vesk_demo

# The test programs share precompiled Qt headers of some 230 MB, which every compiler loads
# whole: with up to four compilers at once that saves a quarter of their time, with eight it
# costs more than parsing the headers would (measured), so larger builds go without.
TEST_PCH_OFF = $(shell [ $(JOBS) -gt 4 ] && echo ON || echo OFF)
test: deps
	cmake -S . -B build-test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_TESTS=ON \
		-DCMAKE_DISABLE_PRECOMPILE_HEADERS=$(TEST_PCH_OFF)
	cmake --build build-test -j $(JOBS)
	cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs each for
# FUZZ_SECONDS, FUZZ_JOBS at a time; crashes are reported with the input that caused them
# (see fuzz/README.md).
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(shell echo $$(( ($$(nproc) + 1) / 2 )))
fuzz: deps
	cmake -S . -B build-fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all
	FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

# clazy (Qt's own analyser) over src/, tests/ and fuzz/ with the test build's compile commands;
# fails on any finding (see README.md). LINT_JOBS clazy processes at once.
LINT_JOBS ?= 4
# Its own configuration of the test build: one command per source file, no precompiled headers.
lint: deps
	cmake -S . -B build-lint $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_TESTS=ON \
		-DVESK_UNITY_BUILD=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON
	bash scripts/lint.sh build-lint $(LINT_JOBS)

clean:
	rm -rf build build-test build-fuzz build-lint
