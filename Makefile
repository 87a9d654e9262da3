# Top-level entry points. Every target installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# Compiles at once: two more than the cores, as ninja's own default (a
# compile waits on its files now and then).
BUILD_JOBS ?= $(shell echo $$(($(JOBS) + 2)))
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench bench-quick format sanitize-address sanitize-thread fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(BUILD_JOBS)

# Starts the generator. ICMP echo needs a raw or ping socket; to allow raw
# sockets without running the GUI as root, grant the built program the
# capability once:  sudo setcap cap_net_raw+ep $(BUILD)/bin/NetvolleyV2Zentrel
run: build
	@XDG_CONFIG_DIRS="$(CURDIR)/$(BUILD)/etc-xdg:$${XDG_CONFIG_DIRS:-/etc/xdg}" $(BUILD)/bin/NetvolleyV2Zentrel $(ARGS)

# Tests run at once (ctest -j). Most of a test's time is spent waiting on
# timers, sockets and other processes: two at once per core keep the cores
# busy.
TEST_JOBS ?= $(shell echo $$((2 * $(JOBS))))
test: build
	@cd $(BUILD) && ctest -j $(TEST_JOBS) --output-on-failure --timeout 600

bench: deps
	@cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNV_BENCH=ON -DNV_BUILD_GUI=OFF >/dev/null
	@cmake --build $(BUILD)-bench -j $(BUILD_JOBS) --target nv_bench_all
	@cd $(BUILD)-bench && ctest -j $(JOBS) --output-on-failure -L bench
	@scripts/run-bench $(BUILD)-bench

# The benchmarks once, briefly, in the test build (CI): they keep working and
# measure something; unoptimised, their figures are not judged (make bench
# gives those). Only the benchmark programs are compiled on top of the build.
bench-quick: build
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DNV_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(BUILD_JOBS) --target nv_bench_all
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure -L bench
	@BENCH_QUICK=1 scripts/run-bench $(BUILD)

# Engine, statistics and RPC tests under the sanitizers (no GUI); the
# command editing pages under the address sanitizer. The Sanitize build type:
# line tables and assertions kept, -O1 (unoptimised under the address
# sanitizer, which compiles quicker; see CMakeLists.txt). One address
# sanitizer build serves both, so the libraries they share are compiled once.
SAN_TESTS = nv_tests_engine nv_tests_statistics nv_tests_rpc
sanitize-address: deps
	@cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DNV_SANITIZE=address >/dev/null
	@cmake --build $(BUILD)-asan -j $(BUILD_JOBS) --target $(SAN_TESTS) tool_editing_tests
	@cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure -L 'engine|statistics|rpc' --timeout 900
	@# The command editing pages load records from scenario files: their tests
	@# (hostile records among them) run under the sanitizers too.
	@cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
	  bin/tool_editing_tests

sanitize-thread: deps
	@cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DNV_BUILD_GUI=OFF -DNV_SANITIZE=thread >/dev/null
	@cmake --build $(BUILD)-tsan -j $(BUILD_JOBS) --target $(SAN_TESTS)
	@cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest -j $(JOBS) --output-on-failure -L 'engine|statistics|rpc' --timeout 900

# Every libFuzzer target, FUZZ_SECONDS each.
FUZZ_SECONDS ?= 20
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DNV_BUILD_GUI=OFF -DNV_BENCH=ON -DNV_FUZZ=ON >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(BUILD_JOBS) --target nv_fuzz_all
	@JOBS=$(JOBS) scripts/run-fuzz $(BUILD)-fuzz/fuzz-bin $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz $(BUILD)-bench
