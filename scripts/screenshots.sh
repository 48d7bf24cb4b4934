#!/usr/bin/env bash
# Renders the windows under a virtual X display into PNG files:
#   main.png         the configurator's main window over a demo tree with a running service
#   user_editor.png  the user editor, opened for the selected account
#   connections.png  the connections dialog listing two connected clients
#   help.png         the help viewer on its start page
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER]   (default: <build>/screenshots)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TESSOR_BUILD_DIR:-$ROOT/build}"
OUT="$(mkdir -p "${1:-$BUILD/screenshots}" && cd "${1:-$BUILD/screenshots}" && pwd)"

command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
cmake -S "$ROOT" -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target TessorFTPService tessorftpctl TessorFTPConfin TESSORFTPServiceHelp >/dev/null

DEMO="$(mktemp -d /tmp/tessor-shots-XXXXXX)"
SERVICE=""
CLIENTS=""
cleanup() {
  [ -n "$CLIENTS" ] && kill "$CLIENTS" 2>/dev/null || true
  if [ -n "$SERVICE" ]; then
    kill "$SERVICE" 2>/dev/null || true
    wait "$SERVICE" 2>/dev/null || true
  fi
  rm -rf "$DEMO"
}
trap cleanup EXIT

cmake --install "$BUILD" --prefix "$DEMO" >/dev/null
export TESSORFTP_SCM_DIR="$DEMO/scm"
mkdir -p "$TESSORFTP_SCM_DIR"
PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
printf '[MAIN]\r\nport=%s\r\n' "$PORT" > "$DEMO/etc/bounds.ini"
printf 'anna-pass' | "$DEMO/bin/tessorftpctl" user add anna >/dev/null
printf 'ivan-pass' | "$DEMO/bin/tessorftpctl" user add ivan --folder ivan_files >/dev/null
"$DEMO/bin/tessorftpctl" user add guest --folder shared --no-password </dev/null >/dev/null
mkdir -p "$DEMO/home/anna" "$DEMO/home/ivan_files" "$DEMO/home/shared"
"$DEMO/bin/TessorFTPService" /install /silent

"$DEMO/bin/TessorFTPService" >/dev/null 2>&1 &
SERVICE=$!
# Two clients stay connected while the windows are drawn: one logged in, one
# that only gave its name.
python3 - "$PORT" <<'PY' &
import ftplib, socket, sys, time
port = int(sys.argv[1])
deadline = time.time() + 15
while True:
    try:
        anna = ftplib.FTP(); anna.connect("127.0.0.1", port, timeout=5); break
    except OSError:
        if time.time() > deadline: raise
        time.sleep(0.1)
anna.login("anna", "anna-pass")
ivan = socket.create_connection(("127.0.0.1", port), timeout=5)
ivan.recv(4096)
ivan.sendall(b"USER ivan\r\n")
time.sleep(60)
PY
CLIENTS=$!
for _ in $(seq 1 100); do
  "$DEMO/bin/tessorftpctl" connections 2>/dev/null | grep -q '^anna ' && break
  sleep 0.1
done

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1/bin/TessorFTPConfin" --screenshot "$2" &&
  "$1/help/TESSORFTPServiceHelp" --screenshot "$2/help.png"' _ "$DEMO" "$OUT"
ls -1 "$OUT"/*.png
