#!/usr/bin/env bash
# Installs what the project needs, builds it and starts Orvanta.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target orvanta

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Orvanta opens on display ${WAYLAND_DISPLAY:-$DISPLAY}."
  exec build/src/orvanta "$@"
fi

# No display: run on a virtual one, save the first screen, and leave a command
# pipe for --automation open until interrupted.
run_dir="$(mktemp -d /tmp/orvanta-run-XXXXXX)"
mkfifo "$run_dir/commands" "$run_dir/display"
app_pid=""
trap 'kill $app_pid "$xvfb_pid" 2>/dev/null; exec 3>&- || true' EXIT INT TERM

# Xvfb picks a display number nobody uses and writes it once it takes
# connections, so the window never lands on somebody else's display.
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$run_dir/display" >"$run_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 30 display_number <"$run_dir/display" || [ -z "$display_number" ]; then
  echo "The virtual display did not start; see $run_dir/xvfb.log." >&2
  exit 1
fi
display=":$display_number"

DISPLAY="$display" build/src/orvanta --automation "$@" <"$run_dir/commands" >"$run_dir/answers.jsonl" &
app_pid=$!
exec 3>"$run_dir/commands"
printf '{"cmd":"idle","timeout":30}\n{"cmd":"screenshot","path":"%s"}\n' "$run_dir/first-screen.png" >&3
# Its two answers as they come (the reading ends early when the program does).
exec 5< <(tail -n +1 -f --pid="$app_pid" "$run_dir/answers.jsonl")
idle_answer="" screenshot_answer=""
read -r -t 120 idle_answer <&5 && read -r -t 60 screenshot_answer <&5 || true
exec 5<&-
if ! kill -0 "$app_pid" 2>/dev/null || [[ "$screenshot_answer" != *'"ok":true'* ]]; then
  echo "Orvanta did not start on the virtual display $display: ${idle_answer:-no answer} ${screenshot_answer}" >&2
  exit 1
fi
echo "Orvanta is running on the virtual display $display (no display was found)."
echo "First screen: $run_dir/first-screen.png"
echo "Drive it with one JSON command a line (see \"Driving it from a script\" in"
echo "the README), for example:"
echo "  echo '{\"cmd\":\"tree\"}' > $run_dir/commands"
echo "  echo '{\"cmd\":\"tap\",\"target\":{\"label\":\"Done\"}}' > $run_dir/commands"
echo "  echo '{\"cmd\":\"screenshot\",\"path\":\"/tmp/screen.png\"}' > $run_dir/commands"
echo "Answers: $run_dir/answers.jsonl. Press Ctrl-C to stop."
wait "$app_pid"
