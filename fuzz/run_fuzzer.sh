#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs one fuzz target for a bounded time and prints how many inputs it
# tried, and how many a second. New inputs go to a work corpus in the build
# folder, so the seeds in the repository stay as they are; an input that
# breaks a rule is kept under crashes/ and its log is printed.
#   run_fuzzer.sh NAME BINARY MAX_LEN SEEDS WORKDIR GUIDANCE [DICTIONARY]
# GUIDANCE is "counts" (the edges each input runs and how often each ran,
# libFuzzer's default) or "edges" (the edges alone). FUZZ_SECONDS sets the
# time (60 by default).
set -u
name=$1 binary=$2 max_len=$3 seeds=$4 work=$5 guidance=$6
dictionary=${7:+-dict=$7} # one word, or none
case $guidance in
counts) counters=1 ;;
edges) counters=0 ;;
*)
    echo "$name: guidance must be counts or edges, not $guidance" >&2
    exit 2
    ;;
esac
seconds=${FUZZ_SECONDS:-60}
mkdir -p "$work/corpus/$name" "$work/crashes"
log="$work/$name.log"
# One process alone writes the work corpus, so it is never read again
# (-reload=0).
# shellcheck disable=SC2086 # $dictionary is one word or none at all
"$binary" $dictionary -use_counters="$counters" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -reload=0 \
    -print_final_stats=1 -artifact_prefix="$work/crashes/$name-" \
    "$work/corpus/$name" "$seeds" >"$log" 2>&1
status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
echo "$name: ${runs:-?} executions in $seconds s (${rate:-?} a second, guided by $guidance), $(find "$work/corpus/$name" -type f | wc -l) inputs in the work corpus"
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "$name: failed (status $status); the input is in $work/crashes/"
fi
exit "$status"
