# kelvano: the two commands a newcomer needs.
#   make run    build and start kelvano in a window on the demo folder
#   make test   build and run every test, normally and under ASan + UBSan
# Both install the Debian packages they need when missing (apt-get; through
# sudo when not root).
#   make fuzz   build the fuzz targets (clang, libFuzzer) and run each for
#               FUZZ_SECONDS (default 180)
#   make monkey random keys through the whole program under the sanitizers,
#               MONKEY_KEYS keys (default 2000000) over MONKEY_SEEDS
#   make web    the web page in build-web/ (Emscripten): index.html,
#               kelvano.js, kelvano.wasm; serve the folder as it is
#   make bench-web  the page's load time, key-to-paint time and size in
#               headless Chromium (tools/bench_web.py)
#   make bench-road  the typical headless road against a numpy + matplotlib
#               script doing the same, side by side (BENCH_RUNS runs each)
#   make coverage  how often the sigmas cover the truth over COVERAGE_TRIALS
#               (default 1000) simulated measurements of each kind, as a table

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WEB_BUILD  ?= build-web
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
# Warnings are errors in the builds made here (and so in the tests and CI);
# WERROR=OFF for a compiler that warns about something new.
WERROR     ?= ON
FUZZ_SECONDS      ?= 180
FUZZ_TEST_SECONDS ?= 5
MONKEY_KEYS       ?= 2000000
MONKEY_SEEDS      ?= 1..40
BENCH_RUNS        ?= 21
COVERAGE_TRIALS   ?= 1000
# Where the road runs: a memory file system, so that the disk's flushes of
# the results files (which the script does not ask for) are left out; give
# BENCH_TMPDIR=/tmp for the road on the disk.
BENCH_TMPDIR      ?= $(if $(wildcard /dev/shm/.),/dev/shm,/tmp)

BUILD_DEPS = cmake make g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev \
             nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev console-setup-linux \
             libxrl-dev gettext lld
TEST_DEPS  = xvfb xauth xdotool imagemagick desktop-file-utils shared-mime-info python3 lintian
FUZZ_DEPS  = clang libclang-rt-14-dev llvm
WEB_DEPS   = emscripten
BENCH_DEPS = python3 python3-numpy python3-matplotlib time

.PHONY: run test build build-asan build-fuzz deps test-deps fuzz-deps web-deps fuzz monkey web bench-web install package \
        format clean bench-road coverage

define apt_install
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call apt_install,$(BUILD_DEPS))

test-deps: deps
	$(call apt_install,$(TEST_DEPS))

fuzz-deps: deps
	$(call apt_install,$(FUZZ_DEPS))

web-deps: deps
	$(call apt_install,$(WEB_DEPS))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANO_WERROR=$(WERROR) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKELVANO_SANITIZE=ON -DKELVANO_BENCHMARKS=OFF \
	  -DKELVANO_WERROR=$(WERROR) $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The fuzz targets: clang with libFuzzer, AddressSanitizer and UBSan.
build-fuzz: fuzz-deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANO_FUZZ=ON \
	  -DKELVANO_SANITIZE=ON -DKELVANO_TESTS=OFF -DKELVANO_BENCHMARKS=OFF -DKELVANO_WERROR=$(WERROR) \
	  $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# The page takes the fonts the native build converts.
web: build web-deps
	tools/build_web.sh $(BUILD) $(WEB_BUILD) $(JOBS)

bench-web: web
	$(call apt_install,chromium chromium-driver python3-selenium)
	/usr/bin/python3 tools/bench_web.py $(WEB_BUILD)

run: build
	$(BUILD)/kelvano --drive-c $(BUILD)/demo

SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Every test twice, then a short pass of each fuzz target on its corpus.
# (The short monkey pass is one of the tests.)
test: test-deps build build-asan build-fuzz
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	tests/fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_TEST_SECONDS)

# The coverage tests of tests/science/coverage_test.cpp with COVERAGE_TRIALS
# trials each (make test runs 200): their table, then gtest's verdict.
coverage: build
	@log=$(BUILD)/coverage.log; \
	KELVANO_COVERAGE_TRIALS=$(COVERAGE_TRIALS) $(BUILD)/tests/test_science \
	  --gtest_filter='Coverage.*' >$$log 2>&1; status=$$?; \
	grep '^|' $$log | awk '!seen[$$0]++'; \
	grep -E '^\[  (PASSED|FAILED) ' $$log; \
	[ $$status -eq 0 ] || echo "make coverage: the failures are in $$log"; \
	exit $$status

fuzz: build-fuzz
	tests/fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# MONKEY_KEYS in all over the seeds MONKEY_SEEDS, JOBS processes side by
# side, in the optimised build of the fuzz targets (ASan + UBSan).
monkey: build-fuzz
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target kelvano_monkey
	$(SANITIZER_ENV) tests/monkey/run_monkey.sh $(FUZZ_BUILD)/tests/monkey/kelvano_monkey \
	  $(MONKEY_SEEDS) $(MONKEY_KEYS) $(JOBS) $(FUZZ_BUILD)/monkey

# Debian's own python3, which has the numpy and matplotlib of the packages.
bench-road: build
	$(call apt_install,$(BENCH_DEPS))
	TMPDIR=$(BENCH_TMPDIR) /usr/bin/python3 tools/bench_road.py $(BUILD)/kelvano $(BUILD)/shipped-demo $(BENCH_RUNS)

install: build
	cmake --install $(BUILD)

# The Debian package, $(BUILD)/kelvano_<version>_<arch>.deb (CPack).
package: build
	cd $(BUILD) && cpack -G DEB

format:
	find app core files analysis science graphs toolkit vga setup platform tests tools bench web \
	  -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
