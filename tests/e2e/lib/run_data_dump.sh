#!/usr/bin/env bash
# Decodes a run data file field by field into readable UTF-8 text: the event
# header, every class record in use, every entry record with both stages.
# Times are shown as clock times against the base hour (start, finish) or as
# durations (elapsed, time limit); marks by their names.
#   usage: run_data_dump.sh <RUN_DATA>
set -euo pipefail
file=$1
size=$(wc -c < "$file")
echo "size $size"

od -An -v -tu1 "$file" | tr -s ' ' '\n' | sed '/^$/d' |
LC_ALL=C awk -v size="$size" '
function w(o) { return b[o] + 256 * b[o + 1] }
function text(o, n,   s, i) {
  s = ""
  for (i = 0; i < n && b[o + i] != 0; i++) s = s sprintf("%c", b[o + i])
  return "\"" s "\""
}
function two(v) { return sprintf("%02d", v) }
function mark(v) {
  if (v == 63743) return "NONE"
  if (v == 63742) return "VOID"
  if (v == 61950) return "FINAL_OPEN"
  if (v == 61827) return "DNS"
  if (v == 61826) return "DNF"
  if (v >= 61712 && v < 61826) return "PENALTY+" (v - 61712)
  if (v == 61696) return "DNQ"
  return sprintf("mark%04X", v)
}
function clock(v,   t) {
  if (v >= 61440) return mark(v)
  if (v == 0) return "0"
  t = v + base * 3600
  return int(t / 3600) ":" two(int(t / 60) % 60) ":" two(t % 60)
}
function duration(v) {
  if (v >= 61440) return mark(v)
  return int(v / 3600) ":" two(int(v / 60) % 60) ":" two(v % 60)
}
function class_name(i) {
  if (i == 0) return "-"
  if (i == 250) return "*"
  if (i == 251) return "$"
  if (i == 254) return "deleted"
  if (i in names) return names[i]
  return "#" i
}
# Counts as a later start recounts them: stages of a class with a real
# start, of those the ones still out and the ones absent.
function count(k, o,   st) {
  if (b[o] < 1 || b[o] > 38 || w(o + 2) >= 61440) return
  starters[k]++
  st = b[o + 1]
  if (and_any(st, 183) == 0) remaining[k]++
  else if (and_any(st, 4)) absent[k]++
}
function and_any(v, mask,   bit) {
  for (bit = 1; bit < 256; bit *= 2)
    if (int(v / bit) % 2 == 1 && int(mask / bit) % 2 == 1) return 1
  return 0
}
function stage(label, o) {
  printf "  %s class=%s status=0x%02X start=%s finish=%s elapsed=%s place=%d\n",
    label, class_name(b[o]), b[o + 1], clock(w(o + 2)), clock(w(o + 4)), duration(w(o + 6)), w(o + 8)
}
{ b[NR - 1] = $1 + 0 }
END {
  if (size < 1360) { print "short class area"; exit }
  base = w(22)
  printf "header magic=%s base_hour=%d\n", text(0, 10), base
  for (c = 1; c <= 38; c++) {
    o = 34 * c
    if (b[o] == 0) break
    if (b[o] == 255) { printf "class %d free\n", c; continue }
    names[c] = substr(text(o, 10), 2, length(text(o, 10)) - 2)
  }
  for (c = 1; c <= 38; c++) {
    o = 34 * c
    if (b[o] == 0) break
    if (b[o] == 255) continue
    final = int(b[o + 11] / 64) % 2
    printf "class %d %s next=%s flags=0x%02X starters=%d ranked=%d limit=%s list_head=%d latest_start=%s\n",
      c, text(o, 10), class_name(b[o + 10]), b[o + 11], w(o + 12), w(o + 30), duration(w(o + 18)),
      w(o + 26), clock(w(o + 28))
    if (final)
      printf "  final qualify=%d start=%s interval=%d award=%d prize=%d first_bib=%d\n",
        w(o + 20), clock(w(o + 22)), w(o + 24), w(o + 14), w(o + 16), w(o + 32)
    else
      printf "  preliminary advance_order=%d work=%d,%s\n", w(o + 24), w(o + 20), clock(w(o + 22))
  }
  records = int((size - 1360) / 114)
  printf "records %d (incl. record 0) rest %d\n", records, (size - 1360) % 114
  for (r = 1; r < records; r++) {
    o = 1360 + 114 * r
    printf "entry slot=%d number=%d name=%s reading=%s age=%d reserved=%d club=%s prefecture=%s\n",
      w(o), w(o + 2), text(o + 4, 18), text(o + 22, 26), b[o + 68], b[o + 69], text(o + 70, 26), text(o + 96, 18)
    stage("pre  ", o + 48)
    stage("final", o + 58)
    if (w(o + 2) != 65535) { count(0, o + 48); count(1, o + 58) }
  }
  printf "recount pre starters=%d remaining=%d absent=%d final starters=%d remaining=%d absent=%d\n",
    starters[0], remaining[0], absent[0], starters[1], remaining[1], absent[1]
}' | iconv -f SHIFT_JIS -t UTF-8
