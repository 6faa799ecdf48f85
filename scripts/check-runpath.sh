#!/usr/bin/env bash
# Fails unless every program or library given finds its own libraries only
# through a run path relative to its folder ($ORIGIN), so that the install
# tree's bin/ works wherever it is copied, without the build tree.
set -euo pipefail
status=0
for file in "$@"; do
  paths=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
  if [ "$paths" != '$ORIGIN' ]; then
    echo "$file: run path '$paths', expected '\$ORIGIN'"
    status=1
  fi
done
exit $status
