#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the project does not follow .clang-format.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# clang-format names each line out of format as "file:line:column: error: ..."; the files are
# checked a batch per process, on every core.
report="$(git ls-files -z -- '*.cpp' '*.h' |
  xargs -0 -n 25 -P "$(nproc)" clang-format --dry-run --Werror 2>&1 >/dev/null || true)"
mapfile -t off < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ ${#off[@]} -gt 0 ]; then
  echo "These C++ files do not follow .clang-format:" >&2
  printf '  %s\n' "${off[@]}" >&2
  echo "Format them with: clang-format -i ${off[*]}" >&2
  exit 1
fi
if [ -n "$report" ]; then
  # clang-format itself failed (a file it could not read, a broken .clang-format).
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "Every C++ file follows .clang-format."
