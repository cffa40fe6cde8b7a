# `make` builds build/qingtong, `make run` starts it in this directory, `make check` runs the Linux
# program's tests (the edit loop), `make test` runs every test (also under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows program's under Wine), `make fuzz` runs each fuzz target for a while,
# `make install PREFIX=...` installs the program (stripped) and its manual page, `make lint` runs clang-tidy,
# `make screenshots` draws the main menu and the listing from the built program into build/screenshots,
# `make windows` cross-compiles build-windows/qingtong.exe with mingw-w64 and its release archive
# build-windows/qingtong-VERSION-windows-x86_64.zip (`make windows-zip` names the archive alone), `make deb`
# builds build-deb/qingtong_VERSION_amd64.deb with CPack, `make bench` measures an optimised build against the floors of bench/ and writes its figures under
# build-bench. Nothing in the tree changes unless asked for with PUBLISH=1: then the screenshots go to docs/
# and the bench figures into bench/RESULTS.md and the README.
JOBS := $(shell nproc)
# WERROR=ON (as CI sets it) makes every compiler warning an error.
WERROR ?= OFF
CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQINGTONG_WERROR=$(WERROR) $(2) >/dev/null
# How long `make fuzz` runs each fuzz target, in seconds; `make test` runs each for 5.
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
# Builds the fuzz targets with clang in build-fuzz and runs each for $(1) seconds on its seed corpus.
FUZZ = $(call CONFIGURE,build-fuzz,-DCMAKE_CXX_COMPILER=clang++ -DQINGTONG_FUZZ=ON -DQINGTONG_FUZZ_SECONDS=$(1)) && \
	cmake --build build-fuzz -j $(JOBS) -- --no-print-directory && \
	ctest --test-dir build-fuzz --output-on-failure -j $(JOBS) $(2)

WINDOWS = scripts/setup.sh windows && \
	$(call CONFIGURE,build-windows,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake) && \
	cmake --build build-windows -j $(JOBS) -- --no-print-directory
DEB = scripts/setup.sh deb && $(call CONFIGURE,build-deb,-DQINGTONG_DEB=ON) && \
	cmake --build build-deb -j $(JOBS) -- --no-print-directory && \
	(cd build-deb && cpack -G DEB >/dev/null)

.PHONY: all run check test lint fuzz install screenshots bench clean windows windows-zip deb
all:
	@scripts/setup.sh build
	@$(call CONFIGURE,build)
	@cmake --build build -j $(JOBS) -- --no-print-directory

run: all
	@./build/qingtong

# The edit loop: the Linux program and its tests, in seconds; `make test` runs them with everything else.
check:
	@scripts/setup.sh check
	@$(call CONFIGURE,build,-DQINGTONG_TESTS=ON)
	@cmake --build build -j $(JOBS) -- --no-print-directory
	ctest --test-dir build --output-on-failure -j $(JOBS) -E '^(windows\.|debian_package$$)'

# The Windows program and the Debian package are built first: the tests run them too.
test:
	@scripts/setup.sh test
	@$(WINDOWS)
	@$(DEB)
	@$(call CONFIGURE,build,-DQINGTONG_TESTS=ON -DQINGTONG_BENCH=ON \
	  -DQINGTONG_WINDOWS_PROGRAM=$(CURDIR)/build-windows/qingtong.exe -DQINGTONG_DEB_PACKAGE_DIR=$(CURDIR)/build-deb)
	@cmake --build build -j $(JOBS) -- --no-print-directory
	ctest --test-dir build --output-on-failure -j $(JOBS)
	@$(call CONFIGURE,build-sanitize,-DQINGTONG_TESTS=ON -DQINGTONG_SANITIZE=ON)
	@cmake --build build-sanitize -j $(JOBS) -- --no-print-directory
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)
	@$(call FUZZ,5)

# clang-tidy over every source, with the checks of .clang-tidy: the Windows files with the commands of the
# Windows build, clang targeting mingw-w64 with the C++ headers of Debian's posix-threads mingw-w64 GCC.
# clang knows no GBK execution charset, so it reads the builds' commands without it (the literals are then
# UTF-8, which no check looks at).
MINGW_CXX_HEADERS = /usr/lib/gcc/x86_64-w64-mingw32/$(shell x86_64-w64-mingw32-g++-posix -dumpversion 2>/dev/null)/include/c++
WINDOWS_TIDY = --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-isystem$(MINGW_CXX_HEADERS) \
	--extra-arg=-isystem$(MINGW_CXX_HEADERS)/x86_64-w64-mingw32
lint:
	@scripts/setup.sh lint
	@$(call CONFIGURE,build)
	@$(call CONFIGURE,build-windows,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
	@mkdir -p build/lint build/lint-windows
	@sed 's/ -fexec-charset=GBK//g' build/compile_commands.json >build/lint/compile_commands.json
	@sed 's/ -fexec-charset=GBK//g' build-windows/compile_commands.json >build/lint-windows/compile_commands.json
	@find src -name '*.cpp' ! -name '*_windows.cpp' | sort | xargs -P $(JOBS) -n 4 clang-tidy -p build/lint --quiet
	@find src -name '*_windows.cpp' | sort | xargs -P $(JOBS) -n 1 clang-tidy -p build/lint-windows --quiet $(WINDOWS_TIDY)
	@echo "lint: clean"

windows:
	@$(WINDOWS)

windows-zip:
	@$(WINDOWS)
	@ls build-windows/qingtong-*-windows-x86_64.zip

deb:
	@$(DEB)
	@ls build-deb/qingtong_*_amd64.deb

fuzz:
	@scripts/setup.sh test
	@$(call FUZZ,$(FUZZ_SECONDS),--verbose)

install: all
	cmake --install build --prefix $(PREFIX) --strip

screenshots: all
	@scripts/setup.sh docs
	@docs/screenshots.sh build/qingtong $(if $(PUBLISH),docs,build/screenshots)

bench:
	@scripts/setup.sh bench
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQINGTONG_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS) -- --no-print-directory
	./build-bench/bench/qingtong_bench $(if $(PUBLISH),--publish)

clean:
	rm -rf build build-sanitize build-fuzz build-bench build-windows build-deb
