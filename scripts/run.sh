#!/usr/bin/env bash
# Installs what the project needs, builds it and starts Orvanta.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target orvanta

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/src/orvanta "$@"
fi

# No display: run on a virtual one, save the first screen, and leave a command
# pipe for --automation open until interrupted.
run_dir="$(mktemp -d /tmp/orvanta-run-XXXXXX)"
mkfifo "$run_dir/commands"
Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >"$run_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill "$app_pid" "$xvfb_pid" 2>/dev/null; exec 3>&-' EXIT INT TERM
sleep 1
DISPLAY=:97 build/src/orvanta --automation "$@" <"$run_dir/commands" >"$run_dir/answers.jsonl" &
app_pid=$!
exec 3>"$run_dir/commands"
printf '{"cmd":"idle","timeout":30}\n{"cmd":"screenshot","path":"%s"}\n' "$run_dir/first-screen.png" >&3
for _ in $(seq 1 300); do [ -s "$run_dir/first-screen.png" ] && break; sleep 0.1; done
echo "Orvanta is running on a virtual display (no display was found)."
echo "First screen: $run_dir/first-screen.png"
echo "Drive it with one JSON command a line, for example:"
echo "  echo '{\"cmd\":\"tree\"}' > $run_dir/commands"
echo "  echo '{\"cmd\":\"tap\",\"target\":{\"label\":\"Done\"}}' > $run_dir/commands"
echo "  echo '{\"cmd\":\"screenshot\",\"path\":\"/tmp/screen.png\"}' > $run_dir/commands"
echo "Answers: $run_dir/answers.jsonl. Press Ctrl-C to stop."
wait "$app_pid"
