# The two everyday commands: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/asan

.PHONY: run test deps build-release build-test bench fuzz clean

deps:
	bash scripts/install-deps.sh

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Started in run/ (git-ignored): the logs, Aktualne.txt and data files land there, not in the
# work tree. serwer.ini lies beside the program.
RUN_DIR := run
run: build-release
	mkdir -p $(RUN_DIR)
	cd $(RUN_DIR) && ../$(RELEASE_DIR)/src/app/serwer $(ARGS)

build-test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DSERWER_SANITIZE=ON -DSERWER_BUILD_BENCH=OFF
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The benchmarks (bench/README.md): Release build, every benchmark run, figures printed and kept
# in $(RELEASE_DIR)/bench/figures.txt.
bench: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DSERWER_BUILD_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target bench_all
	bash bench/run-benchmarks.sh $(RELEASE_DIR)/bench

# libFuzzer targets, each run for FUZZ_SECONDS; findings go to build/fuzz/findings/.
FUZZ_SECONDS ?= 600
FUZZ_DIR := build/fuzz
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSERWER_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# ThreadSanitizer over the tests of the parts that run on many threads: the log writer, the TCP
# server and its connections, TableLock and the saver, the connection handler, the history
# writer, the web view and the fault tests (tests/reliability). Qt and the benchmarks are left
# out. A race fails the run (exit 66).
TSAN_DIR := build/tsan
tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSERWER_TSAN=ON \
		-DSERWER_BUILD_APP=OFF -DSERWER_BUILD_BENCH=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS) \
		--target platform_tests register_tests connection_tests reliability_tests \
		history_tests web_tests
	cd $(TSAN_DIR)/tests && \
		./platform_tests --gtest_filter='AppendLog*:TcpServer*:ConnectionTest*' && \
		./register_tests --gtest_filter='TableLock*:CurrentStateSaver*:LoadWorkingTable*' && \
		./connection_tests && \
		./history_tests --gtest_filter='HistoryWriter*' && \
		./web_tests && \
		./reliability_tests

clean:
	rm -rf build
