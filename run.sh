#!/bin/sh
# Installs what is missing, builds the game and the local community server, starts the server
# (seeded with a few of the fixed courses as published levels, which the build writes; its data
# in the user's data folder) and then the game pointed at it. The server stops when the game
# exits. Extra arguments go to the game.
set -eu
cd "$(dirname "$0")"
./tools/install-deps.sh
# A debug build: the game accepts a plain-http community address only in a debug build, and only
# on the loopback host, which is where the local server listens.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=OFF \
    -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
cmake --build build --target velmora community_server

data="${XDG_DATA_HOME:-$HOME/.local/share}/velmora"
mkdir -p "$data"
log="$data/community_server.log"
: > "$log"
./build/tools/community_server/community_server --mode local --port 0 \
    --db "$data/community_server.db" --seed build/tools/community_server/seed >"$log" 2>&1 &
server=$!
stop_server() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
}
trap stop_server EXIT
trap 'exit 130' INT TERM

# The server prints "Listening on <address>" once it accepts connections (port 0: a free port).
address=""
tries=0
while [ -z "$address" ]; do
    address="$(sed -n 's/^Listening on //p' "$log" | head -n 1)"
    [ -n "$address" ] && break
    if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 200 ]; then
        echo "The local community server did not start; its log ($log):" >&2
        cat "$log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done
echo "Local community server: $address (log: $log)"

status=0
./build/app/velmora "$@" -- --community-url "$address" || status=$?
exit "$status"
