# The two set-up commands: `make run` and `make test`. Each installs what is missing (Debian),
# configures, builds and runs.

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc)
DEBIAN_PACKAGES := cmake make g++ pkg-config libcli11-dev libgtest-dev libgmock-dev \
	libbenchmark-dev libsdl2-dev libsndfile1-dev libpng-dev libarchive-dev zlib1g-dev \
	console-setup-linux libx11-dev xvfb xauth scdoc \
	libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# `make install` puts the program, its demo song, the desktop entry, the icons and the manual
# page under $(DESTDIR)$(PREFIX).
PREFIX ?= /usr/local
DESTDIR ?=
# `make run` opens the window on the demo song; RUN_ARGS="song.mod" plays another.
RUN_ARGS ?=

.PHONY: all deps configure build program run test test-plain test-asan test-fuzz fuzz bench soak screenshot install clean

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

# The program and its demo song alone: what `make run` needs, without the tests.
program: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ondascope demo_song

# The demo plays through the emulated PC's stereo parallel-port DACs at 44,100 Hz.
DEMO_ARGS ?= --device lptstereo --rate 44100
run: program
	$(BUILD_DIR)/ondascope $(DEMO_ARGS) $(if $(RUN_ARGS),$(RUN_ARGS),$(BUILD_DIR)/demo.mod)

test-plain: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-asan: deps $(ASAN_DIR)/CMakeCache.txt
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Every fuzz target builds (with clang) and runs a few seconds on its seeds: a parser that
# stopped building or crashes on a known input fails the tests. `make fuzz` runs them longer.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS ?= 600
test-fuzz: deps
	@$(MAKE) --no-print-directory deps DEBIAN_PACKAGES="$(FUZZ_PACKAGES)"
	fuzz/run -j $(JOBS) 5

fuzz: deps
	@$(MAKE) --no-print-directory deps DEBIAN_PACKAGES="$(FUZZ_PACKAGES)"
	fuzz/run -j $(JOBS) $(FUZZ_SECONDS)

test: test-plain test-asan test-fuzz

install: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ondascope demo_song icons man_page
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The whole virtual screen while the demo song plays as `make run` plays it, as docs/panel.png,
# and the picture mode at the same moment, as docs/picture.png.
screenshot: program
	cd $(BUILD_DIR) && ./ondascope $(DEMO_ARGS) --script $(CURDIR)/tools/panel_screenshot.txt demo.mod
	cd $(BUILD_DIR) && ./ondascope $(DEMO_ARGS) --script $(CURDIR)/tools/picture_screenshot.txt demo.mod
	cp $(BUILD_DIR)/panel.png docs/panel.png
	cp $(BUILD_DIR)/picture.png docs/picture.png

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DONDASCOPE_BENCHMARKS=ON
	cmake --build build-bench -j $(JOBS) --target ondascope_bench
	build-bench/ondascope_bench

# Ten hours of machine time of a looped song on a card and on a timer-fed device, checked as
# they go (docs/performance.md); SOAK_MODULE names the song, SOAK_HOURS the length.
SOAK_MODULE ?= build-bench/demo.mod
SOAK_HOURS ?= 10
soak: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DONDASCOPE_BENCHMARKS=ON
	cmake --build build-bench -j $(JOBS) --target ondascope_soak demo_song
	build-bench/ondascope_soak --device sb16stereo --rate 44100 --hours $(SOAK_HOURS) $(SOAK_MODULE)
	build-bench/ondascope_soak --device lptstereo --rate 44100 --hours $(SOAK_HOURS) $(SOAK_MODULE)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) build-bench build-fuzz
