# The two set-up commands: `make run` and `make test`. Each installs what is missing (Debian),
# configures, builds and runs.

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
WEB_DIR ?= build-web
RELEASE_DIR ?= build-release
JOBS ?= $(shell nproc)
DEBIAN_PACKAGES := cmake make g++ pkg-config libcli11-dev libgtest-dev libgmock-dev \
	libbenchmark-dev libsdl2-dev libsndfile1-dev libpng-dev libarchive-dev zlib1g-dev \
	console-setup-linux libx11-dev xvfb xauth scdoc \
	libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# `make install` builds a Release program of its own and puts it, its demo song, the desktop
# entry, the icons, the manual page and the documentation under $(DESTDIR)$(PREFIX).
PREFIX ?= /usr/local
DESTDIR ?=
# `make run` opens the window on the demo song; RUN_ARGS="song.mod" plays another.
RUN_ARGS ?=

.PHONY: all deps configure build program run test test-plain test-asan test-fuzz test-web fuzz bench soak \
	screenshot install web web-serve clean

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

# What is installed: optimised, without debugging information, and without the tests.
$(RELEASE_DIR)/CMakeCache.txt:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DONDASCOPE_TESTS=OFF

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

# Each run ends with the notes of the tests that skipped (tools/run_ctest.sh).
test-plain: build
	tools/run_ctest.sh $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-asan: deps $(ASAN_DIR)/CMakeCache.txt
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  tools/run_ctest.sh $(ASAN_DIR) --output-on-failure -j $(JOBS)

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

# The four runs go ahead whatever the one before gave; one line at the end sums them up, and
# the exit code is 0 only when all four passed.
test:
	@rm -f $(BUILD_DIR)/test-counts.txt $(ASAN_DIR)/test-counts.txt build-fuzz/test-counts.txt \
	  $(WEB_DIR)/test-counts.txt
	@status=0; \
	$(MAKE) --no-print-directory test-plain || status=1; \
	$(MAKE) --no-print-directory test-asan || status=1; \
	$(MAKE) --no-print-directory test-fuzz || status=1; \
	$(MAKE) --no-print-directory test-web || status=1; \
	echo; \
	tools/test_summary.sh plain=$(BUILD_DIR) sanitizer=$(ASAN_DIR) fuzz=build-fuzz \
	  browser=$(WEB_DIR) || status=1; \
	exit $$status

# The browser version: build-web/index.html with the program as WebAssembly (docs/web.md).
# Emscripten needs node-acorn; Chromium runs the browser test.
WEB_PACKAGES := emscripten node-acorn chromium
WEB_PORT ?= 8030
web: configure
	@$(MAKE) --no-print-directory deps DEBIAN_PACKAGES="$(WEB_PACKAGES)"
	tools/web_build.sh $(BUILD_DIR) $(WEB_DIR) $(JOBS)

web-serve: web
	@echo "Ondascope at http://localhost:$(WEB_PORT)/ (?demo starts the demo song at once)"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB_DIR) $(WEB_PORT)

# The page in headless Chromium, against the native program's screenshot of the same moment.
test-web: program
	@$(MAKE) --no-print-directory deps DEBIAN_PACKAGES="$(WEB_PACKAGES)" || true
	tests/web/run_browser_test.sh $(BUILD_DIR) $(WEB_DIR) $(JOBS)

install: deps $(RELEASE_DIR)/CMakeCache.txt
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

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
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(RELEASE_DIR) $(WEB_DIR) build-bench build-fuzz
