#!/usr/bin/env bash
# Refuses an #include against the layer order: a folder of src/ may include
# itself and the folders before it in the list below, nothing after it, and
# never a path that climbs out of its folder ("../"). Refuses as well a raw
# escape or FS byte (\033, \x1b, \e, \x1c) outside console/ and platform/,
# where the terminal's sequences and the printers' commands have their names
# (platform/console_sequences.h, platform/printer_commands.h).
# Checks the tree at the folder given (the project by default).
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
layers=(platform core timeutil store entries journal results interchange station printing printout console finish editors reports menu app)
rank() { local i; for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }
bad=0
for dir in src/*/; do
  from=$(basename "$dir")
  from_rank=$(rank "$from")
  if [ "$from_rank" -lt 0 ]; then echo "check-layers: src/$from is not in the layer order" >&2; bad=1; continue; fi
  while IFS=: read -r file line text; do
    to=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z_]+)\/.*/\1/' <<<"$text")
    [ "$to" = "$from" ] && continue
    to_rank=$(rank "$to")
    if [ "$to_rank" -lt 0 ] || [ "$to_rank" -gt "$from_rank" ]; then
      echo "check-layers: $file:$line includes $to/ against the layer order" >&2
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$dir" || true)
  while IFS=: read -r file line text; do
    echo "check-layers: $file:$line includes a path out of its folder" >&2
    bad=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*/)?\.\./' "$dir" || true)
  case "$from" in console | platform) continue ;; esac
  while IFS=: read -r file line text; do
    echo "check-layers: $file:$line writes a raw escape sequence; use the console's operations or the printer commands" >&2
    bad=1
  done < <(grep -rnE '\\033|\\x1[bBcC]|\\e' "$dir" || true)
done
[ "$bad" = 0 ] && echo "layers: every include runs one way, escape sequences stay in the console and the printer commands"
exit "$bad"
