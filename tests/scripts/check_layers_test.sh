#!/usr/bin/env bash
# The layer check on small trees: an include of a lower layer or of the own
# folder passes, and so do escape bytes in console/ and platform/; an include
# of a higher layer, of a folder outside the order, a path climbing out of
# the folder, a folder outside the order, an escape byte written by a
# screen and a printer command written outside the command table are each
# refused with the file and line named. The project's own
# tree passes.
# Usage: check_layers_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
check=$source_dir/scripts/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# make_tree NAME: a tree with a clean core/ and store/ under $work/NAME.
make_tree() {
  local root=$work/$1
  mkdir -p "$root/src/core" "$root/src/store"
  printf '#pragma once\n#include <string>\n#include "platform/clock.h"\n#include "core/b.h"\n' >"$root/src/core/a.h"
  printf '#pragma once\n' >"$root/src/core/b.h"
  printf '#include "store/c.h"\n  #  include "core/a.h"\n' >"$root/src/store/c.cc"
  echo "$root"
}

# expect NAME WANT_RC PATTERN: runs the check on tree NAME.
expect() {
  local name=$1 want=$2 pattern=$3 out rc
  out=$(bash "$check" "$work/$name" 2>&1)
  rc=$?
  if [ "$rc" -ne "$want" ] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL $name: exit $rc (want $want), output: $out"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

make_tree clean >/dev/null
expect clean 0 'every include runs one way'

root=$(make_tree upward)
printf '#include "app/main.h"\n' >>"$root/src/core/b.h"
expect upward 1 'src/core/b.h:2 includes app/ against the layer order'

root=$(make_tree indented)
printf '  #  include   "menu/menu.h"\n' >>"$root/src/store/c.cc"
expect indented 1 'src/store/c.cc:3 includes menu/ against the layer order'

root=$(make_tree unknown_target)
printf '#include "support/rig.h"\n' >>"$root/src/core/a.h"
expect unknown_target 1 'src/core/a.h:5 includes support/'

root=$(make_tree climbing)
printf '#include "../app/main.h"\n' >>"$root/src/store/c.cc"
expect climbing 1 'src/store/c.cc:3 includes a path out of its folder'

root=$(make_tree stray_folder)
mkdir -p "$root/src/extras"
printf '#include "core/a.h"\n' >"$root/src/extras/x.cc"
expect stray_folder 1 'src/extras is not in the layer order'

root=$(make_tree sequences_in_their_place)
mkdir -p "$root/src/console" "$root/src/platform"
printf 'void a() { write("\\033[2J"); }\n' >"$root/src/console/out.cc"
printf 'const char k[] = "\\x1B\\x40\\x1C\\x26";\n' >"$root/src/platform/printer_commands.h"
expect sequences_in_their_place 0 'every include runs one way'

root=$(make_tree raw_printer_command)
mkdir -p "$root/src/printing"
printf '#pragma once\nconst char on[] = "\\x1C\\x26";\n' >"$root/src/printing/p.h"
expect raw_printer_command 1 'src/printing/p.h:2 writes a raw escape sequence'

root=$(make_tree raw_escape)
mkdir -p "$root/src/finish"
printf '// ESC (0x1B) named in a comment is fine\nvoid b() { con.write("\\033[>5l"); }\n' >"$root/src/finish/s.cc"
expect raw_escape 1 'src/finish/s.cc:2 writes a raw escape sequence'

root=$(make_tree raw_escape_hex)
printf 'char e = '"'"'\\x1b'"'"';\n' >>"$root/src/store/c.cc"
expect raw_escape_hex 1 'src/store/c.cc:3 writes a raw escape sequence'

out=$(bash "$check" 2>&1)
if [ $? -ne 0 ]; then echo "FAIL project tree: $out"; failures=$((failures + 1)); else passed=$((passed + 1)); fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
