# `make` builds build/qingtong, `make run` starts it in this directory, `make test` runs every test (also
# under AddressSanitizer and UndefinedBehaviorSanitizer), `make fuzz` runs each fuzz target for a while.
JOBS := $(shell nproc)
CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(2) >/dev/null

.PHONY: all run test fuzz clean
all:
	@scripts/setup.sh build
	@$(call CONFIGURE,build)
	@cmake --build build -j $(JOBS) -- --no-print-directory

run: all
	@./build/qingtong

test:
	@scripts/setup.sh test
	@$(call CONFIGURE,build,-DQINGTONG_TESTS=ON)
	@cmake --build build -j $(JOBS) -- --no-print-directory
	ctest --test-dir build --output-on-failure -j $(JOBS)
	@$(call CONFIGURE,build-sanitize,-DQINGTONG_TESTS=ON -DQINGTONG_SANITIZE=ON)
	@cmake --build build-sanitize -j $(JOBS) -- --no-print-directory
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-sanitize build-fuzz
