#!/usr/bin/env bash
# Builds, installs a demo tree into ./demo (account demo/demo, port 2121) and
# runs the FTP service in the foreground. Ctrl+C stops it.
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
ensure_packages
build_tree
DEMO="$ROOT/demo"
cmake --install "$BUILD" --prefix "$DEMO" >/dev/null
export TESSORFTP_SCM_DIR="${TESSORFTP_SCM_DIR:-$DEMO/scm}"
mkdir -p "$TESSORFTP_SCM_DIR" "$DEMO/home/demo"
if ! grep -qx demo "$DEMO/etc/users.ini" 2>/dev/null; then
  printf 'demo' | "$DEMO/bin/tessorftpctl" user add demo
fi
grep -q '^port=' "$DEMO/etc/bounds.ini" 2>/dev/null || printf '[MAIN]\r\nport=2121\r\n' > "$DEMO/etc/bounds.ini"
echo "TESSOR FTP on 127.0.0.1:2121, account demo / demo (log: $DEMO/etc/log.txt)"
exec "$DEMO/bin/TessorFTPService"
