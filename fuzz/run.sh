#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for
# SECONDS, one after the other, then prints per target the executions, the
# coverage reached and the crashes found.
#   fuzz/run.sh SECONDS [TARGET...]      (targets: wave_loader profile bmp)
# FUZZ_FLAGS adds libFuzzer options to every run, e.g. FUZZ_FLAGS=-len_control=0
# to try inputs up to the full -max_len at once instead of growing towards it.
# New inputs go to build-fuzz/corpus/TARGET (kept between runs); the committed
# seeds in fuzz/corpus/TARGET are only read. Crashes are written to
# build-fuzz/artifacts/TARGET/ and the full log to build-fuzz/logs/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
((${#targets[@]})) || targets=(wave_loader profile bmp)

# Long enough for a header to declare a size near the loader's and decoder's
# limits and still carry data behind it; a settings file needs no more than a
# screenful of lines to reach every branch of the reader.
declare -A max_len=([wave_loader]=4194304 [bmp]=4194304 [profile]=65536)

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DORVAN_BUILD_FUZZ=ON \
  -DORVAN_BUILD_TESTS=OFF -DORVAN_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fsanitize=fuzzer-no-link" > /dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}" -j2

# Undefined behaviour ends the run like a crash, so that it is counted and kept.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

summary=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  log="$build/logs/$t.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  before=$(find "$artifacts" -type f | wc -l)
  echo "== $t: ${seconds}s, -max_len=${max_len[$t]}"
  status=0
  "$build/fuzz_$t" "$corpus" "fuzz/corpus/$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 ${FUZZ_FLAGS:-} > "$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # The last status line carries the coverage: "#N ... cov: C ft: F corp: ..."
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
  # How long libFuzzer had let its inputs grow by then.
  lim=$(sed -n 's/.* lim: \([0-9]*\).*/\1/p' <<< "$last")
  crashes=$(($(find "$artifacts" -type f | wc -l) - before))
  line="$t: execs ${execs:-?}, cov ${cov:-?}, ft ${ft:-?}, input length limit ${lim:-?}, crashes $crashes (exit $status)"
  if ((crashes)); then
    line+="; newest in $artifacts/: $(ls -t "$artifacts" | head -n "$crashes" | tr '\n' ' ')"
  fi
  summary+=("$line")
  echo "$line"
done

echo "== summary"
printf '%s\n' "${summary[@]}"
