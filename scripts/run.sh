#!/usr/bin/env bash
# Installs what the application needs, builds it and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
app="${BUILD_DIR:-$root/build}/src/Tarnwick.KeyVault.Desktop/tarnwick-keyvault"
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "Built everything; the application itself is not part of the build yet."
