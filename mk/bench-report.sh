#!/bin/sh
# Runs every benchmark program and the Linux board's pushes over the fake
# kernel, and writes the performance page: the prose of its head (kept
# above the marker line), then each program's figures with the date, the
# machine's cores and load, and the command that made them. The page is
# written whole or not at all.
#   sh mk/bench-report.sh BUILD CORE REPETITIONS PAGE
set -u
core=$2 repetitions=$3 page=$4
build=$(cd "$1" && pwd) || exit 1
source_dir=$(pwd)
marker='<!-- Everything below is written by make bench-report. -->'

head_of_page() {
    if [ -f "$page" ] && grep -qxF "$marker" "$page"; then
        sed "/^$marker\$/,\$d" "$page"
    else
        printf '# Performance\n\n'
    fi
}

# "YYYY-MM-DD HH:MM UTC, N cores, load average L" as the machine stands now.
machine_now() {
    printf '%s, %s cores, load average %s' "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(nproc)" \
        "$(cut -d' ' -f1 /proc/loadavg)"
}

# One figure's section: the command, when and where, and what it printed
# (the medians' rows of the table and the program's own summary lines).
section() {
    title=$1
    shift
    when=$(machine_now)
    output=$(cd "$work" && "$@" 2>&1)
    status=$?
    printf '\n### %s\n\n' "$title"
    printf 'Measured %s, by `%s`' "$when" "$(echo "$*" | sed -e "s|$build/|build/|g" -e "s|$source_dir/||g")"
    [ "$status" -eq 0 ] || printf ' (ended with status %s)' "$status"
    printf ':\n\n```\n'
    # The table's head once (random interleaving prints it before each
    # run), the medians' rows, the program's own lines.
    printf '%s\n' "$output" | awk '/^Benchmark / { if (seen[$0]++) next } { print }' |
        grep -v -e '^-----' -e '_mean ' -e '_stddev ' -e '_cv ' \
        -e '^Running ' -e '^Run on' -e '^CPU Caches' -e '^  L[0-9]' -e '^Load Average' \
        -e '^\*\*\*WARNING' -e '^[0-9-]*T[0-9:]*[+-][0-9:]*$' -e '^$' -e '^Init gpio'
    printf '```\n'
}

fake_kernel_section() {
    calls=$build/tests/fakekernel/linux_calls
    kernel=$build/tests/fakekernel/libfakekernel.so
    [ -x "$calls" ] && [ -f "$kernel" ] || return 0
    printf '\n### The Linux board over the fake kernel (linux_calls)\n\n'
    printf 'A whole push (`frames`) and a push of each shape of change (`changes`), process CPU time a push.\n'
    for call in "frames 500" "changes pixel 500" "changes text_line 500" "changes box 500" \
        "changes top_half 500" "changes left_half 500" "changes all 500"; do
        # shellcheck disable=SC2086
        section "linux_calls $call" env LCDSIM_PNG=off FAKEKERNEL_LOG=/dev/null \
            LD_PRELOAD="$kernel" taskset -c "$core" "$calls" $call
    done
}

write_page() {
    head_of_page
    echo "$marker"
    printf '\n## Measured figures\n\n'
    printf 'Each program pinned to core %s, medians of %s repetitions interleaved in random order;\n' \
        "$core" "$repetitions"
    printf 'the ratios are the programs'"'"' own, both sides measured in the same run.\n'
    for program in "$build"/bench/bench_*; do
        [ -x "$program" ] || continue
        section "${program##*/}" taskset -c "$core" "$program" --benchmark_repetitions="$repetitions" \
            --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true
    done
    fake_kernel_section
}

# The programs run in a folder of their own: some leave files where they run.
work=$(mktemp -d) || exit 1
temporary=$(mktemp "$page.XXXXXX") || exit 1
trap 'rm -rf "$temporary" "$work"' EXIT
write_page >"$temporary" || exit 1
chmod 644 "$temporary"
mv "$temporary" "$page" || exit 1
echo "bench-report: $page written"
