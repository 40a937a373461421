# The two set-up commands: `make run` and `make test`. Each installs what is missing (Debian),
# configures, builds and runs.

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc)
DEBIAN_PACKAGES := cmake make g++ pkg-config libcli11-dev libgtest-dev libgmock-dev \
	libbenchmark-dev libsdl2-dev libsndfile1-dev libpng-dev \
	console-setup-linux
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
RUN_ARGS ?=

.PHONY: all deps configure build run test test-plain test-asan bench screenshot clean

all: build

deps:
	@missing=""; for p in $(DEBIAN_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	fi

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_DIR)/CMakeCache.txt:
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DONDASCOPE_SANITIZE=ON

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Until the window exists, `make run` plays the demo song (or the module in RUN_ARGS) into a WAV
# file through the emulated PC's stereo parallel-port DACs.
DEMO_WAV ?= $(BUILD_DIR)/demo.wav
run: build
	$(BUILD_DIR)/ondascope --render $(DEMO_WAV) --device lptstereo --rate 44100 $(RUN_ARGS)
	@echo "Played into $(DEMO_WAV) (16-bit stereo, 48 kHz): listen with any audio player."

test-plain: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-asan: deps $(ASAN_DIR)/CMakeCache.txt
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-plain test-asan

# The whole virtual screen with the demo song loaded, as $(BUILD_DIR)/panel.png.
screenshot: build
	cd $(BUILD_DIR) && ./ondascope --script $(CURDIR)/tools/panel_screenshot.txt demo.mod

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DONDASCOPE_BENCHMARKS=ON
	cmake --build build-bench -j $(JOBS) --target ondascope_bench
	build-bench/ondascope_bench

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) build-bench build-fuzz
