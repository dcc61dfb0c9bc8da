# The two commands of the README: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: run test deps build clean

deps:
	@tools/install-deps.sh

build: deps
	@tools/build.sh build

run: build
	@tools/run.sh

test: deps
	@tools/test.sh

clean:
	rm -rf build build-asan build-fuzz ui/dist
