# SPDX-FileCopyrightText: 2026 Korvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   make run    install what is missing, build, start the station
#   make test   install what is missing, build, run every test
#   make bench  build and run the benchmarks
PRESET ?= release
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench format clean

all: build

setup:
	@bash scripts/setup-debian.sh

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

bench: build
	@bash scripts/bench.sh $(BUILD)

format:
	@git ls-files '*.c' '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build
