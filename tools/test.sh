#!/usr/bin/env bash
# Runs every suite: native unit and integration tests, gui tests under Xvfb with a window manager,
# the page tests, the format and lint checks, clang-tidy, the fuzz corpus replay and the address and
# thread sanitizer builds of the unit and integration tests.
# Ends with one line "N passed, N failed" over all suites; exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-$(nproc)}
logs=build/test-logs
mkdir -p "$logs"

passed=0
failed=0
broken=0

# Adds the counts of one ctest log ("N% tests passed, F tests failed out of T").
count_ctest() {
  local log=$1 line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    grep -q 'No tests were found' "$log" && return 0
    broken=1
    return 0
  fi
  fails=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + total - fails))
  failed=$((failed + fails))
}

# Each step's name, and the wall time of the one before it.
step_started=$SECONDS
step_name=""
step() {
  [ -n "$step_name" ] && echo "-- $step_name: $((SECONDS - step_started)) s"
  step_name=$*
  step_started=$SECONDS
  [ -n "$step_name" ] && echo "== $step_name"
}

step "native build"
if ! tools/build.sh build >"$logs/build.log" 2>&1; then
  cat "$logs/build.log"; broken=1
else
  step "unit and integration tests"
  (cd build && ctest -L 'unit|integration' -j"$JOBS" --output-on-failure --timeout 300) 2>&1 | tee "$logs/ctest.log" | tail -n 40
  count_ctest "$logs/ctest.log"

  if [ -n "$(cd build && ctest -N -L gui 2>/dev/null | grep -E 'Total Tests: [1-9]')" ]; then
    step "gui tests"
    # Into a file, not a pipe: a daemon of the private display or bus that outlives the run
    # would hold a pipe open and keep the step waiting.
    tools/gui-run.sh bash -c 'cd build && ctest -L gui --output-on-failure --timeout 300' >"$logs/gui.log" 2>&1 </dev/null
    tail -n 40 "$logs/gui.log"
    count_ctest "$logs/gui.log"
  fi
fi

if [ -f ui/package.json ]; then
  step "page tests"
  if (cd ui && npx vue-tsc --noEmit) >"$logs/vue-tsc.log" 2>&1; then
    passed=$((passed + 1))
  else
    cat "$logs/vue-tsc.log"; failed=$((failed + 1))
  fi
  (cd ui && npx vitest run --reporter=default --reporter=json --outputFile=../build/test-logs/vitest.json) >"$logs/vitest.log" 2>&1
  tail -n 30 "$logs/vitest.log"
  if [ -f "$logs/vitest.json" ]; then
    read -r vp vf < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["numPassedTests"], d["numFailedTests"] + (0 if d.get("success", True) or d["numFailedTests"] else 1))' "$logs/vitest.json")
    passed=$((passed + vp)); failed=$((failed + vf))
  else
    broken=1
  fi
fi

step "format and lint"
# Layout is checked, never argued in review: clang-format on our C++, Prettier and ESLint on the pages.
if git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format-14 --dry-run --Werror >"$logs/clang-format.log" 2>&1; then
  passed=$((passed + 1))
else
  head -n 40 "$logs/clang-format.log"; failed=$((failed + 1))
fi
if [ -f ui/package.json ]; then
  for check in "prettier --check ." "eslint --max-warnings 0 ."; do
    name=${check%% *}
    if (cd ui && npx --no-install $check) >"$logs/$name.log" 2>&1; then
      passed=$((passed + 1))
    else
      tail -n 40 "$logs/$name.log"; failed=$((failed + 1))
    fi
  done
  # The canary: the same lint on deliberate floating promises alone must report each file by the
  # rule's name, or the type-aware rules were never switched on.
  (cd ui && npx --no-install eslint --no-ignore --format json lint-canary) >"$logs/eslint-canary.json" 2>"$logs/eslint-canary.log"
  if python3 - "$logs/eslint-canary.json" <<'PY' >>"$logs/eslint-canary.log" 2>&1; then
import json, sys
rule = "@typescript-eslint/no-floating-promises"
try:
    files = json.load(open(sys.argv[1]))
except ValueError:
    sys.exit("no lint report")
missed = [f["filePath"] for f in files if not any(m.get("ruleId") == rule for m in f["messages"])]
for path in missed:
    print(f"{path}: not reported by {rule}")
sys.exit(1 if missed or not files else 0)
PY
    passed=$((passed + 1))
  else
    echo "The lint canary was not caught:"; tail -n 40 "$logs/eslint-canary.log"; failed=$((failed + 1))
  fi
fi

step "clang-tidy"
# The checks of .clang-tidy over every .cpp of src/, through the native build's compile commands;
# then the canary alone, whose use after move must be reported. Colours are dropped for the logs.
tidy() {
  run-clang-tidy-14 -p build -j"$JOBS" -quiet "$@" 2>&1 | sed 's/\x1b\[[0-9;]*m//g'
}
if [ -f build/compile_commands.json ]; then
  tidy "^$PWD/src/.*\.cpp\$" >"$logs/clang-tidy.log"
  status=$?
  checked=$(grep -c '^clang-tidy-14 ' "$logs/clang-tidy.log")
  echo "clang-tidy checked $checked files"
  if [ "$status" -eq 0 ] && [ "$checked" -gt 0 ]; then
    passed=$((passed + 1))
  else
    grep -E -A3 ': (error|warning): ' "$logs/clang-tidy.log" | head -n 60; failed=$((failed + 1))
  fi
  if ! tidy "^$PWD/tests/tidy_canary/.*\.cpp\$" >"$logs/clang-tidy-canary.log" && \
     grep -q '\[bugprone-use-after-move' "$logs/clang-tidy-canary.log"; then
    passed=$((passed + 1))
  else
    echo "The clang-tidy canary's use after move went unreported:"
    tail -n 20 "$logs/clang-tidy-canary.log"; failed=$((failed + 1))
  fi
else
  broken=1
fi

step "fuzz corpus replay"
if tools/build.sh build-fuzz -DTSL_CORE_ONLY=ON -DTSL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 >"$logs/fuzz-build.log" 2>&1; then
  for target in build-fuzz/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target" _fuzz)
    for dir in fuzz/corpus/"$name" fuzz/crashes/"$name"; do
      [ -d "$dir" ] || continue
      [ -n "$(ls -A "$dir")" ] || continue
      if "$target" -runs=0 "$dir" >"$logs/fuzz-$name.log" 2>&1 && \
         find "$dir" -type f -print0 | xargs -0 -r "$target" >>"$logs/fuzz-$name.log" 2>&1; then
        passed=$((passed + 1))
      else
        tail -n 30 "$logs/fuzz-$name.log"; failed=$((failed + 1))
      fi
    done
  done
else
  cat "$logs/fuzz-build.log"; broken=1
fi

step "sanitizer build (address, undefined)"
if tools/build.sh build-asan -DTSL_CORE_ONLY=ON -DTSL_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug >"$logs/asan-build.log" 2>&1; then
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest -L 'unit|integration' -j"$JOBS" --output-on-failure --timeout 600) 2>&1 | tee "$logs/asan.log" | tail -n 20
  count_ctest "$logs/asan.log"
else
  cat "$logs/asan-build.log"; broken=1
fi

step "thread sanitizer build"
supp="$PWD/tools/tsan.supp"
if tools/build.sh build-tsan -DTSL_CORE_ONLY=ON -DTSL_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug >"$logs/tsan-build.log" 2>&1; then
  # The tests that judge wall-clock time (label load) are left out: the sanitizer slows code
  # several times over. setarch -R turns address-space randomisation off, whose wider ranges on
  # newer kernels put mappings where the runtime wants its shadow memory.
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$supp" \
    setarch "$(uname -m)" -R ctest -L 'unit|integration' -LE load -j"$JOBS" --output-on-failure --timeout 600) \
    2>&1 | tee "$logs/tsan.log" | tail -n 20
  count_ctest "$logs/tsan.log"
else
  cat "$logs/tsan-build.log"; broken=1
fi
step ""

[ "$broken" -ne 0 ] && failed=$((failed + 1)) && echo "A suite could not be built or run (counted as one failure)."
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
