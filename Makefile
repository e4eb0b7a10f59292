# The two commands of the README.
#   make run   installs what is missing, builds, starts the demo API and the client on it
#   make test  installs what is missing, builds and runs every test in the normal and the
#              sanitizer build, the normal build's tests again in random order, in parallel, and
#              once more with the date moved to the last minute of a year five years ahead, then
#              the screen tour
#   make tour  builds, opens every screen and dialog of each role in a real X11 window at 1200 x 800
#              and at 800 x 600, saves them in build/tour/<size>/ and fails on any finding
#   make fuzz  builds the fuzz targets of the readers (clang) and runs each for FUZZ_SECONDS
JOBS ?= $(shell nproc)

.PHONY: run test setup build build-asan test-default test-shuffled test-dated test-asan tour bench package fuzz

setup:
	@./scripts/setup.sh

build: setup
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

build-asan: setup
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

run: build
	./scripts/run-demo.sh build/default/bin

test-default: build
	ctest --preset default -j $(JOBS)

test-asan: build-asan
	ctest --preset asan -j $(JOBS)

# The normal tree's suites once more, in random order and four at a time on whatever cores there
# are: a test that depends on the order of the suites or on an idle machine fails here. Nothing is
# retried.
test-shuffled: build
	ctest --preset default --schedule-random -j 4

# The normal tree's suites once more on another calendar: the system's date moved five years ahead
# to the last minute of a year, the clock running from there (Debian's faketime), so a test or a
# screen that reads the date past the product's wall clock fails here. A suite that cannot run on
# a moved clock for a reason outside the product goes into DATED_EXCLUDE (a ctest regular
# expression) with its reason beside it; none needs to today.
DATED_YEAR ?= $(shell expr $$(date +%Y) + 5)
DATED_AT ?= @$(DATED_YEAR)-12-31 23:59:00
DATED_EXCLUDE ?=
test-dated: build
	faketime -f '$(DATED_AT)' ctest --preset default -j $(JOBS) $(if $(DATED_EXCLUDE),-E '$(DATED_EXCLUDE)')

# The screen tour on the real xcb platform under Xvfb, once on a screen that holds the designed
# 1200 x 800 window and once on an 800 x 600 one (the window is fitted to what the screen offers).
# Both sizes run even when the first has findings; the target fails when either had any.
TOUR_SCREENS ?= 1220x820 800x600
tour: build
	@status=0; \
	for screen in $(TOUR_SCREENS); do \
		xvfb-run -a -s "-screen 0 $${screen}x24" env QT_QPA_PLATFORM=xcb \
			./build/default/bin/fieldora_tour --out build/tour || status=1; \
	done; \
	exit $$status

# Every tree is tested even when an earlier one failed, so one run shows every failure; the
# command fails when any of them did.
test: setup
	@status=0; \
	$(MAKE) --no-print-directory test-default || status=1; \
	$(MAKE) --no-print-directory test-shuffled || status=1; \
	$(MAKE) --no-print-directory test-dated || status=1; \
	$(MAKE) --no-print-directory test-asan || status=1; \
	$(MAKE) --no-print-directory tour || status=1; \
	exit $$status

bench: build
	./build/default/bin/bench_parse
	./build/default/bin/bench_ui
	./build/default/bin/bench_registry
	./build/default/bin/bench_requests
	./build/default/bin/bench_first_opening
	./build/default/bin/bench_pictures
	./build/default/bin/bench_outbox
	./build/default/bin/bench_picture_scroll
	./build/default/bin/bench_hostile

# The Debian packages of the client and of the demo API, in build/default/packages.
package: build
	cd build/default && cpack -G DEB -B packages
	@ls build/default/packages/*.deb

# Every reader of server or stored bytes under libFuzzer, FUZZ_SECONDS (default 60) each, one after
# the other; findings in build/fuzz/findings/<target>/.
fuzz:
	@FIELDORA_EXTRA_PACKAGES="clang libclang-rt-14-dev" ./scripts/setup.sh
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	./fuzz/run.sh
