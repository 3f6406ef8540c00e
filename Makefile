# The two commands a fresh machine needs: `make run` and `make test`.
# Each installs what is missing, builds and does its job.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_GEN := -G Ninja

.PHONY: deps run test bench fuzz release testbuild clean format

deps:
	@scripts/install-deps

release: deps
	@cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON >/dev/null
	@cmake --build build/release -j $(JOBS)

run: release
	@if [ -x build/release/app/varnel ]; then build/release/app/varnel; \
	 else build/release/cli/varnel-batch --help; fi

testbuild: deps
	@cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_SANITIZE=ON >/dev/null
	@cmake --build build/test -j $(JOBS)

# Sanitizer reports end the process with a failure, so ctest reports them.
test: testbuild
	@cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: release
	@scripts/run-bench build/release

fuzz: deps
	@CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVARNEL_FUZZ=ON -DVARNEL_TESTS=OFF -DVARNEL_APP=OFF >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
