# The two set-up commands of the README: `make run` and `make test`.
JOBS := $(shell nproc)

.PHONY: deps build run test test-sanitize test-tsan fuzz-smoke bench ci clean

deps:
	bash scripts/install-deps

build: deps
	cmake --preset default
	cmake --build build -j $(JOBS)

# Builds and opens the desktop application in its native workspace, with a
# hint to the example survey for a first import.
run: build
	@echo "First time? Import examples/wellbeing-survey.csv from the start page's \"Choose File…\"."
	./build/OrraStudio/orra-studio -OrraStudioLegacyNative

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Tests of the cloud suggestion service and of the Secret Service run Qt's
# network thread or GLib's D-Bus thread, which are not built for
# ThreadSanitizer: their hand-offs look like races, so they stay out.
TSAN_EXCLUDED := CloudAIService|QualAISuggestion|SecretService
# ASLR off: ThreadSanitizer's shadow memory needs a predictable address layout.
test-tsan: deps
	cmake --preset tsan
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/tsan.supp setarch $$(uname -m) -R ctest --test-dir build-tsan -LE ui -E '$(TSAN_EXCLUDED)' --output-on-failure -j $(JOBS)

fuzz-smoke: deps
	cmake --preset fuzz
	cmake --build build-fuzz -j $(JOBS)
	bash scripts/fuzz-smoke

bench: deps
	cmake --preset bench
	cmake --build build-bench -j $(JOBS)
	bash bench/run-import-bench

ci: test test-sanitize test-tsan fuzz-smoke

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-bench
