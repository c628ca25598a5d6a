#!/usr/bin/env bash
# Writes rezive-cam(1) from the tool's own help: help2man makes the page from `--help` and
# `--version`, and each subcommand's `--help` becomes a section of its own, so the page says
# exactly what the installed tool says.
# Arguments: <rezive-cam> <output page> <scratch folder>
set -euo pipefail
tool=$1
page=$2
scratch=$3
mkdir -p "$scratch"
include="$scratch/subcommands.h2m"

# The subcommands are the lines under "Subcommands:" in the main help, up to the blank line.
mapfile -t subcommands < <("$tool" --help | awk '/^Subcommands:/{on=1; next} on && /^$/{exit}
  on {print $1}')
((${#subcommands[@]})) || { echo "no subcommands in $tool --help" >&2; exit 1; }

# The notes after the subcommand list close every help text; the page shows them once, in the
# description, so they are taken out of the subcommands' sections.
"$tool" --help | awk '/^Subcommands:/{on=1} on && /^$/{after=1; next} after {print}' \
  >"$scratch/footer.txt"

# roff: backslashes, and a line that starts with a dot or an apostrophe, are escaped.
escape() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/" -e 's/-/\\-/g'; }
{
  echo "[SUBCOMMANDS]"
  echo "Each subcommand takes the options above and its own; \\fBrezive\\-cam"
  echo "\\fISUBCOMMAND\\fB \\-\\-help\\fR shows them."
  for sub in "${subcommands[@]}"; do
    echo ".SS \"$sub\""
    echo ".nf"
    "$tool" "$sub" --help | grep -vxF -f "$scratch/footer.txt" | cat -s | escape
    echo ".fi"
  done
  echo "[ENVIRONMENT]"
  echo ".TP"
  echo ".B REZIVE_SETTINGS_FILE"
  echo "The settings file to use instead of the one in \\fI\$XDG_CONFIG_HOME\\fR."
  echo ".TP"
  echo ".B REZIVE_VIRTUAL_CAMERAS"
  echo "How many virtual cameras stand in when no camera is attached."
  echo "[SEE ALSO]"
  echo ".BR gst\\-inspect\\-1.0 (1)"
  echo "on the rezivesrc element, and the SDK's README."
} >"$include"

help2man --no-info --section=1 --source="ReziveSdk" \
  --name="capture, record and set up 417DIR cameras" --include="$include" \
  --output="$page" "$tool"
