# A thin front over scripts/ and CMake. `make run` and `make test` are the two
# commands of the README's quick start.

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CTEST_JOBS ?= $(JOBS)
CMAKE      ?= cmake
SIM        ?=
FUZZ_SECONDS ?= 60
SOAK_SECONDS ?= 600
# `make run` starts the viewer in the folder make was called from (the shell's
# PWD, which make -C leaves as it was), so snapshots land there and not in a
# build tree that `make clean` deletes.
RUN_DIR    ?= $(or $(PWD),$(CURDIR))

SOURCES = $(shell git ls-files '*.cpp' '*.h' '*.hpp' '*.c' 2>/dev/null)

# The builds under make (cmake --build runs make again) print no "Entering
# directory" lines, and a build with nothing to do prints nothing: each file
# built still shows, the targets already up to date do not.
MAKEFLAGS += --no-print-directory

.PHONY: all deps build run test release clang thread-safety package bench asan tsan fuzz soak format check-format lint lint-fix clean

all: build

deps:
	@scripts/install-deps

# Configure and build one tree: $(call build-tree,DIR,CMAKE-ARGS)
define build-tree
	$(CMAKE) -S . -B $(1) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVARNEL_WERROR=ON -DCMAKE_TARGET_MESSAGES=OFF $(2) >/dev/null
	$(CMAKE) --build $(1) -j $(JOBS)
endef

# The default tree builds the benchmarks too (without running them), so that
# they keep compiling and the lint sees them.
build: deps
	$(call build-tree,$(BUILD),-DVARNEL_BUILD_BENCH=ON)

# The display is checked first, so that without one nothing is installed or built.
run:
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "varnel: no display to show its windows on (DISPLAY is not set); run it from a desktop session"; \
	  exit 1; \
	fi
	@$(MAKE) build
	cd '$(RUN_DIR)' && MV3D_SIM='$(SIM)' '$(abspath $(BUILD))/app/varnel'

# One step after the other, each named as it starts.
test: build
	@echo "make test: format check (clang-format)"
	@$(MAKE) check-format
	@echo "make test: lint (clang-tidy, a few minutes)"
	@$(MAKE) lint
	@echo "make test: the suites (unit, gui, e2e)"
	ctest --test-dir $(BUILD) --output-on-failure -j $(CTEST_JOBS)

# How a packager builds it: g++ with full optimisation and clang++, tests
# included; their unit and gui suites run too, since another optimiser or
# compiler finds other faults.
release: BUILD_TYPE = Release
release: deps
	$(call build-tree,build-gcc-release,)
	ctest --test-dir build-gcc-release --output-on-failure -j $(CTEST_JOBS) -L 'unit|gui'

# The clang tree also runs clang's thread-safety analysis of the lock
# annotations (platform/sync/): a finding fails the build.
clang: deps
	$(call build-tree,build-clang,-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVARNEL_THREAD_SAFETY=ON)
	ctest --test-dir build-clang --output-on-failure -j $(CTEST_JOBS) -L 'unit|gui'

thread-safety: clang

# The Debian package of the build tree, $(BUILD)/package/varnel_<version>_<arch>.deb,
# then lintian on it: its errors and warnings fail the target, and so does a note
# that a binary lacks the distribution's hardening or stripping; other notes show.
package: build
	rm -f $(BUILD)/package/*.deb
	$(CMAKE) --build $(BUILD) --target package
	@status=0; lintian --fail-on warning --display-info $(BUILD)/package/*.deb >$(BUILD)/lintian.log || status=$$?; \
	  cat $(BUILD)/lintian.log; \
	  if grep -qE 'hardening-|binary-has-unneeded-section|unstripped-binary' $(BUILD)/lintian.log; then \
	    echo "make package: a binary lacks the distribution's hardening or stripping"; exit 1; \
	  fi; \
	  exit $$status

# The release tree holds the program and the benchmarks; the test suites are
# left out of it.
bench: BUILD_TYPE = Release
bench: deps
	$(call build-tree,build-release,-DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_BENCH=ON)
	scripts/bench build-release docs/PERFORMANCE.md

asan: deps
	$(call build-tree,build-asan,-DVARNEL_SANITIZE=address)
	ctest --test-dir build-asan --output-on-failure -j $(CTEST_JOBS)

tsan: deps
	$(call build-tree,build-tsan,-DVARNEL_SANITIZE=thread)
	ctest --test-dir build-tsan --output-on-failure -j $(CTEST_JOBS) -L 'unit|gui'

# Each fuzzing target for FUZZ_SECONDS on a scratch copy of its corpus, then its
# kept regression inputs (clang, build-fuzz).
fuzz: deps
	scripts/fuzz $(FUZZ_SECONDS) build-fuzz

# The program under a display for SOAK_SECONDS at full speed, a snapshot every 30 s.
soak: build
	scripts/soak $(SOAK_SECONDS) $(BUILD)/app/varnel

format:
	clang-format -i $(SOURCES)

check-format:
	@clang-format --dry-run -Werror $(SOURCES)

# clang-tidy with the tree's .clang-tidy files (naming per folder, braces
# everywhere) over the build tree's compile_commands.json: any finding fails.
lint: build
	@scripts/lint $(BUILD)

# clang-tidy's own fixes over the whole tree, then clang-format; what it
# cannot fix is left for `make lint` to report.
lint-fix: build
	@scripts/lint $(BUILD) --fix

clean:
	rm -rf build build-release build-gcc-release build-clang build-asan build-tsan build-fuzz
