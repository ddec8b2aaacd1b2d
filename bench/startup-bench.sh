#!/bin/sh
# Start-up time of the IDE to its first painted window with the tool windows docked, beside the
# same start with docking off; fails when the docking adds more than 30%. With DISPLAY set, also
# the whole program beside Geany (installed, on the PATH), alternately on fresh profiles: time to
# the first window (at most Geany's), peak memory (at most 1.3 times Geany's) and the windows
# mapped at start (one); fails when one of them is missed.
# Usage: bench/startup-bench.sh [BUILD_DIR]   (default build/bench, a Release build with
# -DZENTU_BUILD_BENCH=ON, as `make bench` makes it). With DISPLAY set the starts run on that X
# server (best an Xvfb of its own without a window manager: Xvfb :97 & DISPLAY=:97 ...),
# otherwise on Qt's offscreen platform and without Geany.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/bench}
cmake --build "$build" -j "${JOBS:-2}" --target bench_startup
if [ -n "${DISPLAY:-}" ]; then
    platform=xcb
else
    platform=offscreen
fi
QT_QPA_PLATFORM=$platform QTWEBENGINE_DISABLE_SANDBOX=1 "$build/bench/bench_startup"
