#!/usr/bin/env bash
# Builds, installs a demo tree into ./demo (account demo/demo, port 2121) and
# runs the FTP service in the foreground. Ctrl+C stops it.
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
ensure_packages
build_tree
DEMO="$ROOT/demo"
cmake --install "$BUILD" --prefix "$DEMO" >/dev/null
# Register the demo with the service manager so that tessorftpctl and the
# configurator can control it. The default database is used unless it already
# holds a registration of another installation; then the demo keeps its own.
SCM="${TESSORFTP_SCM_DIR:-/var/lib/tessorftp-scm}"
if [ -f "$SCM/TessorFTP.service" ] && ! grep -qx "program=$DEMO/bin/TessorFTPService" "$SCM/TessorFTP.service"; then
  SCM="$DEMO/scm"
fi
export TESSORFTP_SCM_DIR="$SCM"
[ -f "$SCM/TessorFTP.service" ] || "$DEMO/bin/TessorFTPService" /install /silent
mkdir -p "$DEMO/home/demo"
if ! grep -qx demo "$DEMO/etc/users.ini" 2>/dev/null; then
  printf 'demo' | "$DEMO/bin/tessorftpctl" user add demo
fi
grep -q '^port=' "$DEMO/etc/bounds.ini" 2>/dev/null || printf '[MAIN]\r\nport=2121\r\n' > "$DEMO/etc/bounds.ini"
echo "TESSOR FTP on 127.0.0.1:2121, account demo / demo (log: $DEMO/etc/log.txt)"
echo "control it with: TESSORFTP_SCM_DIR=$SCM $DEMO/bin/tessorftpctl status|reload|connections|user ..."
exec "$DEMO/bin/TessorFTPService"
