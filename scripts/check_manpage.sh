#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Compares a program's --help with its manual page: every option (or command
# word) the help lists must have an entry in the page's OPTIONS or COMMANDS
# section, and every entry there must be in the help.
# Usage: scripts/check_manpage.sh PROGRAM PAGE
set -euo pipefail
program=${1:?usage: $0 PROGRAM PAGE}
page=${2:?usage: $0 PROGRAM PAGE}

# The help's entries: the first word of each line indented by two spaces. No
# display: the monitor must answer without one.
help=$(env -i PATH=/usr/bin:/bin "$program" --help) || {
  echo "$program --help failed" >&2
  exit 1
}
from_help=$(sed -n 's/^  \([^ ]\+\).*/\1/p' <<<"$help" | sort -u)

# The page's entries: the tag line after each .TP in OPTIONS and COMMANDS, its
# fonts removed; "a\fR, \fBb" names two.
from_page=$(awk '
  /^\.SH/ { section = $0; sub(/^\.SH +"?/, "", section); sub(/"$/, "", section); next }
  section != "OPTIONS" && section != "COMMANDS" { tag = 0; next }
  /^\.TP/ { tag = 1; next }
  tag { tag = 0; line = $0
        sub(/^\.[BI]+R? +/, "", line); sub(/^\.[BIR]+ +/, "", line)
        gsub(/\\f[BIRP]/, "", line); gsub(/\\-/, "-", line); gsub(/"/, "", line)
        n = split(line, parts, ",")
        for (i = 1; i <= n; i++) { split(parts[i], w, " "); if (w[1] != "") print w[1] } }
' "$page" | sort -u)

if [ "$from_help" != "$from_page" ]; then
  echo "$(basename "$program") --help and $(basename "$page") differ (< help only, > page only):" >&2
  diff <(echo "$from_help") <(echo "$from_page") >&2 || true
  exit 1
fi
echo "$(basename "$page"): $(wc -l <<<"$from_page") options, the same as --help"
