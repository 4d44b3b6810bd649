# The two set-up commands of the README: `make run` and `make test`.
JOBS := $(shell nproc)

.PHONY: deps build run test build-sanitize test-sanitize build-tsan test-tsan build-fuzz fuzz-smoke bench ci clean

deps:
	bash scripts/install-deps

build: deps
	cmake --preset default
	cmake --build build -j $(JOBS)

# The workspace `make run` opens; the desktop entry and D-Bus service it
# registers pass the same argument.
RUN_WORKSPACE_ARGUMENT := -OrraStudioLegacyNative

# Builds, registers the built program with the desktop (menu entry and its
# actions, D-Bus service, .vorrafield type) in $XDG_DATA_HOME, and opens it
# through its launcher (which brings a running window forward instead), with
# a hint to the example survey for a first import.
run: build
	bash scripts/register-desktop build/OrraStudio/orra-studio $(RUN_WORKSPACE_ARGUMENT)
	@echo "First time? Import examples/wellbeing-survey.csv from the start page's \"Choose File…\"."
	./build/OrraStudio/orra-studio $(RUN_WORKSPACE_ARGUMENT)

# Every test stage has one limit, the same for each of its tests; no test
# sets a time limit of its own, so a slow machine only makes a stage slower.
# Many tests spend their time waiting on the programs, servers and pages they
# start: two more run at once than there are processors, to keep them busy.
TEST_JOBS := $(shell echo $$(( $(JOBS) + 2 )))
test: build
	ctest --test-dir build --output-on-failure --timeout 900 -j $(TEST_JOBS)

# The sanitizer trees build only the test binaries (target orra-tests) and run
# each binary as shards (see the presets); a shard that hangs is stopped.
build-sanitize: deps
	cmake --preset sanitize
	cmake --build build-sanitize --target orra-tests -j $(JOBS)

test-sanitize: build-sanitize
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-sanitize --output-on-failure --timeout 900 -j $(JOBS)

# The ThreadSanitizer tree leaves out the screens (label ui) and the Secret
# Service test, whose GLib D-Bus thread is not built for ThreadSanitizer; the
# preset's test filter leaves out the other tests it cannot judge.
# ASLR off: ThreadSanitizer's shadow memory needs a predictable address layout.
build-tsan: deps
	cmake --preset tsan
	cmake --build build-tsan --target orra-tests -j $(JOBS)

test-tsan: build-tsan
	TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/tsan.supp setarch $$(uname -m) -R \
	  ctest --test-dir build-tsan -LE ui -E "SecretService|BridgeKeychain" --output-on-failure --timeout 900 -j $(JOBS)

build-fuzz: deps
	cmake --preset fuzz
	cmake --build build-fuzz --target orra-fuzz -j $(JOBS)

fuzz-smoke: build-fuzz
	bash scripts/fuzz-smoke

bench: deps
	cmake --preset bench
	cmake --build build-bench -j $(JOBS)
	bash bench/run-import-bench
	bash bench/run-prepare-bench

ci: test test-sanitize test-tsan fuzz-smoke

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-bench
