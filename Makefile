# shingo: thin wrapper around CMake.
#   make run    install what building and running need, build, start the program
#   make test   install what is missing, build, run every test
#   make build  build build/shingo, the unit tests and the benchmarks
#   make bench  optimised build and benchmarks
#   make test-windows  the Windows build's tests under Wine (part of make test)
#   make deb    the Debian package, build-deb/shingo_<version>_<arch>.deb
#   make windows  cross-build build-win32/shingo.exe and build-win64/shingo.exe
#   make web    the browser build in build-web/ (index.html, shingo.js,
#               shingo.wasm, the web font and its licence)
#   make web-serve  serve build-web/ on http://127.0.0.1:8017/
#   make windows-installer  build-win64/shingo-<version>-win64-setup.exe and
#                           the portable build-win64/shingo-<version>-win64-portable.zip

JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
# The 64-bit Windows build with the unit tests and the test-only switches
# (never shipped), for the tests under Wine.
WIN_TEST_BUILD ?= build-win64-testhooks
WINE_PREFIX_RUN = /usr/bin/python3 tests/windows/wineprefix.py

.PHONY: soak deps build run test test-unit test-asan test-desktop test-screenreader test-package deb bench windows clean \
        windows-test-build test-windows test-windows-unit windows-installer test-windows-installer \
        bench-windows bench-wayland bench-screenreader test-windows-pe test-windows-desktop screenshot-windows \
        web-deps web web-test-build web-serve test-web screenshot-web bench-web

# Each target installs the Debian packages it needs and no others
# (tools/install-deps.sh names the groups): `make run` on a fresh machine
# gets the compiler, CMake, the program's libraries and its font, and
# nothing that only a test needs.
INSTALL = @tools/install-deps.sh

deps:
	$(INSTALL) run

# The unit tests and the benchmarks with their floors are built too (the
# benchmarks never run), so that a change which breaks one fails here
# rather than in the next `make test` or `make bench`.
build:
	$(INSTALL) build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DSHINGO_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS)

# The program alone: a tree that `make build` configured is built as it
# is; a new one gets neither the tests nor the benchmarks, nor what they
# would need installed.
run: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=OFF -DSHINGO_BENCH=OFF
	cmake --build $(BUILD) -j$(JOBS)
	./$(BUILD)/shingo

test: build test-unit test-asan test-desktop test-screenreader test-windows test-package test-windows-installer test-web

test-unit: build
	$(INSTALL) unit
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over the X11 build: every
# unit test again (the headless ones and the X11 backend's own), then the
# desktop suite's core cases against the sanitized program and its
# accessibility module on a private X server, so that the X11 canvas, the
# descriptor watches, GLib's loop and the D-Bus client run under the
# sanitizers too, and some of them on headless sway for the Wayland module. Any report from any run of the program fails the step
# (tests/sanitizers/desktop.sh; the libraries' exit-time leaks and why
# they are not ours: tests/sanitizers/lsan.supp).
test-asan:
	$(INSTALL) build unit desktop
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSHINGO_SANITIZE=ON -DSHINGO_X11=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)
	timeout --kill-after=30 1800 tests/sanitizers/desktop.sh $(ASAN_BUILD)/shingo

# The desktop suite (tests/desktop/run.py): the program on a private X server
# (Xvfb) with a real window manager (openbox), driven and read as a user
# would; then its core cases on the other desktops the program meets:
# GNOME's window manager (mutter --x11), and an input method switched on
# (ibus with Mozc in hiragana: a GTK field is shown composing kana, then
# the keys and the roads out must do what they do without it), and
# headless sway's Xwayland; then the program on Wayland itself, on sway with
# no X server (the Wayland driver's keyboard, pointer and screen shown on a
# GTK text field first; the accessibility cases too), at output scale 1
# and 2, and with fcitx5 and Mozc
# as the compositor's input method; then the core cases with the program on
# Wayland under GNOME's compositor (mutter nested in an X server of its own),
# the title bar libdecor draws for it there, and that it never reaches the
# X server under mutter. The same cases run against
# the Windows program under Wine (test-windows-desktop);
# a skipped test fails the run.
test-desktop: build
	$(INSTALL) desktop
	tests/desktop/run.sh $(BUILD)/shingo
	tests/desktop/run.sh $(BUILD)/shingo --desktop mutter --core
	tests/desktop/run.sh $(BUILD)/shingo --input-method ibus InputMethod Keyboard Closing
	tests/desktop/run.sh $(BUILD)/shingo --desktop sway --core
	tests/desktop/run.sh $(BUILD)/shingo --desktop sway-wayland --core WaylandSeat Scaling SamePixels KeyRepeat \
	  Accessibility
	tests/desktop/run.sh $(BUILD)/shingo --desktop sway-wayland --scale 2 --core Accessibility.test_extents
	tests/desktop/run.sh $(BUILD)/shingo --desktop sway-wayland --input-method fcitx5 InputMethod Keyboard Closing
	tests/desktop/run.sh $(BUILD)/shingo --desktop mutter-wayland --core TitleBar WaylandAlone

# Debian's Orca reading the program (and a GTK 3 reference window) on a
# private X server and session bus; what it says is compared with a table.
# Then the same with both on Wayland (headless sway; Orca itself needs an X
# display to start, sway's Xwayland, as under GNOME on Wayland).
test-screenreader: build
	$(INSTALL) desktop screenreader
	timeout --kill-after=30 900 /usr/bin/python3 tests/screenreader/test_orca.py $(BUILD)/shingo
	timeout --kill-after=30 900 /usr/bin/python3 tests/screenreader/test_orca.py --wayland $(BUILD)/shingo

# Long runs of the real program on a private X server: random input, then
# automatic stepping at 1 ms, SOAK_SECONDS each. Bounded: both stop by
# themselves, then the program must answer, not have grown, and close with
# status 0.
SOAK_SECONDS ?= 60
soak: build
	$(INSTALL) desktop
	SHINGO_SOAK_SECONDS=$(SOAK_SECONDS) tests/desktop/run.sh $(BUILD)/shingo Soak

# The Windows build under Wine, each suite in a fresh prefix of its own
# that is removed afterwards (tests/windows/wineprefix.py).
windows-test-build:
	$(INSTALL) windows
	cmake -S . -B $(WIN_TEST_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DSHINGO_TEST_HOOKS=ON -DSHINGO_X11=OFF \
	  -DSHINGO_BENCH=ON
	cmake --build $(WIN_TEST_BUILD) -j$(JOBS)

test-windows: test-windows-pe test-windows-unit test-windows-desktop

# Both programs read back with a PE reader (the 32-bit one cannot run here);
# the test build too, which must carry the mark the shipped ones must not.
test-windows-pe: windows windows-test-build
	/usr/bin/python3 tests/windows/check_pe.py --i386 build-win32/shingo.exe --amd64 build-win64/shingo.exe
	/usr/bin/python3 tests/windows/check_pe.py --test-build --amd64 $(WIN_TEST_BUILD)/shingo.exe

# The library's unit tests, cross-built, run by ctest through Wine. Now and
# then Wine cannot give a test program its first window at all: the program
# waits Wine's ten seconds for the desktop's owner and gets none ("cannot
# create the timer window", once in some thousands of test programs, with
# the desktop held by wineprefix.py's keep_desktop). So a test that fails is
# run once more and passes only if that run passes; both runs stay in the
# output, and a failure of ours that comes twice still fails the step.
test-windows-unit: windows-test-build
	$(INSTALL) unit
	$(WINE_PREFIX_RUN) --timeout 1200 -- ctest --test-dir $(WIN_TEST_BUILD) --output-on-failure -j$(JOBS) \
	  --repeat until-pass:2

# The desktop suite against build-win64/shingo.exe under Wine on a private
# Xvfb with openbox, the same cases as on X11 (tests/desktop/run.py); the
# test build gives the error box's refused timer, the show-state launcher
# and the font probe.
WIN_DESKTOP_RUN = /usr/bin/python3 tests/desktop/run.py --platform windows --program build-win64/shingo.exe \
	--hooks-program $(WIN_TEST_BUILD)/shingo.exe --launcher $(WIN_TEST_BUILD)/showstate.exe

test-windows-desktop: windows windows-test-build
	$(INSTALL) desktop
	timeout --kill-after=30 2400 $(WIN_DESKTOP_RUN)

# docs/screenshot-wine.png: the 64-bit program under Wine, as the suite sees it.
screenshot-windows: windows windows-test-build
	$(INSTALL) desktop
	$(WIN_DESKTOP_RUN) --screenshot docs/screenshot-wine.png

# The Debian package, built by dpkg-buildpackage from a copy of the source
# in build-deb/ (the checkout stays clean) and checked with lintian.
deb:
	$(INSTALL) package
	tools/build-deb.sh build-deb

# The package as a user meets it: validators, install trees, lintian, and a
# real apt-get install, start from the menu entry and purge (as root).
test-package: build deb
	$(INSTALL) package desktop
	tests/packaging/run.sh build-deb $(BUILD)

# An optimised build in build-bench/, then the benchmarks on a private Xvfb;
# they print the table and write it to docs/benchmarks.md.
bench:
	@started=$$(date +%s.%N) && \
	tools/install-bench-deps.sh && \
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSHINGO_BENCH=ON && \
	cmake --build build-bench -j$(JOBS) && \
	/usr/bin/python3 bench/run.py --build build-bench --started $$started
	$(MAKE) bench-wayland
	$(MAKE) bench-windows
	$(MAKE) bench-web
	$(MAKE) bench-screenreader

# The program on Wayland (headless sway) beside a bare wl_shm client of our
# own: start-up to the first frame, and the compositor's CPU while the lamps
# step at 1 and at 16 ms; written to docs/benchmarks-wayland.md.
bench-wayland:
	tools/install-bench-deps.sh
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSHINGO_BENCH=ON
	cmake --build build-bench -j$(JOBS)
	timeout --kill-after=30 1200 /usr/bin/python3 bench/wayland/run.py --build build-bench

# The Windows timer at 1, 2, 5 and 10 ms under Wine, beside a bare loop on a
# high-resolution waitable timer and the ordinary SetTimer, in the same run;
# written to docs/benchmarks-windows.md.
bench-windows:
	$(INSTALL) windows desktop
	cmake -S . -B build-win64-bench -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSHINGO_BENCH=ON -DSHINGO_X11=OFF
	cmake --build build-win64-bench -j$(JOBS)
	/usr/bin/python3 bench/windows/timers.py --build build-win64-bench

# The Windows program, cross-built with Debian's mingw-w64 (the -posix
# compilers, statically linked) for 32-bit (i686) and 64-bit (x86_64)
# Windows; Wine runs the 64-bit one here.
windows:
	$(INSTALL) windows
	for arch in i686:win32 x86_64:win64; do \
	  cmake -S . -B build-$${arch#*:} -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-$${arch%%:*}.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DSHINGO_X11=OFF -DBUILD_TESTING=OFF -DSHINGO_TEST_HOOKS=OFF && \
	  cmake --build build-$${arch#*:} -j$(JOBS) --target shingo || exit 1; \
	done

# The 64-bit program packed for users: an NSIS installer (silent with /S)
# and a portable .zip holding the .exe alone.
windows-installer: windows
	$(INSTALL) windows-installer
	tools/build-windows-installer.sh build-win64

# The installer under Wine in a throw-away prefix: silent install, the
# shortcut, the Uninstall key, start and close, silent uninstall.
test-windows-installer: windows-installer
	$(INSTALL) desktop
	timeout 900 /usr/bin/python3 tests/packaging/test_windows_installer.py build-win64

# The browser build: Debian's Emscripten (run with Debian's Node.js modules
# on its path, whichever Node.js runs it) compiles the program to
# WebAssembly in $(WEB_TREE); the page's files go to $(WEB_SITE), ready to
# be served as they are. The test build refuses every timer, for the error
# box; its page is $(WEB_TEST_TREE)/site.
WEB_TREE ?= build-web-cmake
WEB_SITE ?= build-web
WEB_TEST_TREE ?= build-web-testhooks
WEB_PORT ?= 8017
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
WEB_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=MinSizeRel -DSHINGO_X11=OFF -DBUILD_TESTING=OFF \
	-DPython3_EXECUTABLE=/usr/bin/python3

web-deps:
	$(INSTALL) run
	@tools/install-web-deps.sh

web: web-deps
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_TREE) $(WEB_CMAKE_FLAGS) -DSHINGO_TEST_HOOKS=OFF \
	  -DSHINGO_WEB_OUTPUT=$(CURDIR)/$(WEB_SITE)
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_TREE) -j$(JOBS)

web-test-build: web-deps
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_TEST_TREE) $(WEB_CMAKE_FLAGS) -DSHINGO_TEST_HOOKS=ON \
	  -DSHINGO_WEB_OUTPUT=$(CURDIR)/$(WEB_TEST_TREE)/site
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_TEST_TREE) -j$(JOBS)

# Serves the page with the headers that make it cross-origin isolated.
web-serve: web
	/usr/bin/python3 tools/web-serve.py --directory $(WEB_SITE) --port $(WEB_PORT)

# The browser suite: Debian's chromium, headless, driven by playwright-core.
test-web: web web-test-build
	node tests/web/timer_worker.js classlib/backends/web/js/runtime.js
	timeout --kill-after=30 900 node tests/web/run.js --site $(WEB_SITE) --hooks-site $(WEB_TEST_TREE)/site

# What a screen reader adds to a key press: Orca running and not, beside a
# GTK 3 window; written to docs/benchmarks-screenreader.md.
bench-screenreader: build
	$(INSTALL) desktop screenreader
	timeout --kill-after=30 1200 /usr/bin/python3 bench/screenreader/key_latency.py $(BUILD)/shingo \
	  --out docs/benchmarks-screenreader.md

# The browser build's sizes, first frame and steps at 1 ms on each kind of
# host, in each engine, beside their floors from the same run; written to
# docs/benchmarks-web.md.
bench-web: web
	timeout --kill-after=30 1800 node bench/web/run.js --site $(WEB_SITE)

# docs/screenshot-web.png: the page as the suite sees it.
screenshot-web: web web-test-build
	node tests/web/run.js --site $(WEB_SITE) --hooks-site $(WEB_TEST_TREE)/site --screenshot docs/screenshot-web.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench $(WIN_TEST_BUILD) build-deb build-win32 build-win64 build-win64-bench \
	  $(WEB_TREE) $(WEB_SITE) $(WEB_TEST_TREE)
