# The commands of the README: `make run` and `make test`, each installing what is missing first,
# and `make install` / `make uninstall`.
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

.PHONY: run test deps build clean install uninstall

deps:
	@tools/install-deps.sh

build: deps
	@tools/build.sh build

run: build
	@tools/run.sh

test: deps
	@tools/test.sh

# The executable, its desktop entry and its icon under PREFIX (default ~/.local).
install: build
	@tools/install.sh install "$(PREFIX)"

uninstall:
	@tools/install.sh uninstall "$(PREFIX)"

clean:
	rm -rf build build-asan build-tsan build-fuzz ui/dist
