# Sourced by scripts/test.sh: times each stage of a run and prints the
# table at the end, also when a stage fails (the failed one marked), so a
# slow or broken CI run shows where its time went.
#   stage NAME COMMAND...     runs COMMAND as the stage NAME
#   slowest_tests NAME LOG    the 15 slowest tests of a ctest output log
stage_names=()
stage_seconds=()
stage_running=""
stage_run_start=$EPOCHREALTIME

stage() {
  local name=$1 start=$EPOCHREALTIME
  shift
  stage_running=$name
  "$@"
  stage_running=""
  stage_names+=("$name")
  stage_seconds+=("$(elapsed_since "$start")")
}

elapsed_since() {  # EPOCHREALTIME of the start: seconds since, to 0.1 s
  awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'
}

print_stage_times() {
  local i
  echo
  echo "Stage times (seconds, ${QUORVEL_JOBS:-$(nproc)} jobs):"
  printf '  %-28s %8s\n' stage seconds
  for i in "${!stage_names[@]}"; do
    printf '  %-28s %8s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
  done
  [ -n "$stage_running" ] && printf '  %-28s %8s\n' "$stage_running (failed)" ""
  printf '  %-28s %8s\n' total "$(elapsed_since "$stage_run_start")"
}

# ctest's log holds a line per test: "12/811 Test #34: name ....   Passed
# 0.05 sec"; the whole table, slowest first, is kept beside it.
slowest_tests() {  # stage name, its ctest output log
  local name=$1 log=$2 table=${2%.log}-times.txt
  [ -f "$log" ] || return 0
  sed -nE \
    's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: (.*[^. ]) [. ]*\. *(\*\*\*)?([A-Za-z][^.]*[^ .]) +([0-9.]+) sec$/\4\t\3\t\1/p' "$log" |
    sort -t $'\t' -k1,1 -rn >"$table"
  echo
  echo "Slowest tests of $name (seconds; all in $table):"
  head -n 15 "$table" | awk -F '\t' '{ printf "  %8.2f  %-8s %s\n", $1, $2, $3 }'
  # A skipped test checked nothing: how many, beside the rest.
  awk -F '\t' '{ n[$2]++; t += $1 } END {
    printf "  %d tests, %.1f s in all:", NR, t
    for (s in n) printf " %d %s", n[s], s
    print "" }' "$table"
}
