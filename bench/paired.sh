# Paired timing of whole commands, sourced by the benchmark scripts that
# put our programs beside a peer's. The caller sets WORK (a scratch folder)
# and REPS (rounds). paired_header prints the column heads; paired runs one
# step and prints its line: the medians of wall time and of CPU (user+sys)
# for ours and the peer's, the ratio of the medians (ours / peer; below 1 is
# faster) with the spread of the paired ratios (lowest-highest), each
# side's peak memory, and the load average when the step started.

# One timed run: prints "wall cpu peakKiB" (cpu = user + sys).
one() {
  local dir=$1 prep=$2 cmd=$3
  [ -n "$prep" ] && eval "$prep"
  local -a argv
  eval "argv=($cmd)"
  (cd "$dir" && /usr/bin/time -f "%e %U %S %M" -o "$WORK/t" "${argv[@]}" >/dev/null 2>"$WORK/err") || { cat "$WORK/err" >&2; echo "0 0 0"; return; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$WORK/t"
}

# paired LABEL  OURDIR OURPREP OURCMD  PEERDIR PEERPREP PEERCMD
# Alternates the two REPS times (which goes first alternates too).
paired() {
  local label=$1 load
  load=$(cut -d' ' -f1 /proc/loadavg)
  : >"$WORK/pairs"
  for i in $(seq "$REPS"); do
    if [ $((i % 2)) -eq 1 ]; then
      o=$(one "$2" "$3" "$4"); p=$(one "$5" "$6" "$7")
    else
      p=$(one "$5" "$6" "$7"); o=$(one "$2" "$3" "$4")
    fi
    echo "$o $p" >>"$WORK/pairs"
  done
  awk -v label="$label" -v load="$load" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function lo(a, n,   i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
    function hi(a, n,   i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] > m) m = a[i]; return m }
    { n++; ow[n] = $1; oc[n] = $2; om = ($3 > om ? $3 : om); pw[n] = $4; pc[n] = $5; pm = ($6 > pm ? $6 : pm)
      rw[n] = ($4 > 0 ? $1 / $4 : 0); rc[n] = ($5 > 0 ? $2 / $5 : 0) }
    END {
      mow = median(ow, n); mpw = median(pw, n); moc = median(oc, n); mpc = median(pc, n)
      printf "%-22s %7.2f %7.2f %5.2f %-11s %7.2f %7.2f %5.2f %-11s %9d %9d %5s\n", label,
        mow, mpw, (mpw > 0 ? mow / mpw : 0), sprintf("%.2f-%.2f", lo(rw, n), hi(rw, n)),
        moc, mpc, (mpc > 0 ? moc / mpc : 0), sprintf("%.2f-%.2f", lo(rc, n), hi(rc, n)), om, pm, load }' "$WORK/pairs"
}
paired_header() {
  printf '\nmedians of %s paired runs; ratio = ours / peer, spread = lowest-highest paired ratio\n' "$REPS"
  printf '%-22s %7s %7s %5s %-11s %7s %7s %5s %-11s %9s %9s %5s\n' "step" "wall" "peer" "ratio" "spread" \
    "cpu" "peer" "ratio" "spread" "ours KiB" "peer KiB" "load"
}
