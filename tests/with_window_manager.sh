#!/bin/sh
# Runs a test on the X server of $DISPLAY with the openbox window manager managing its windows,
# as on a desktop: focus, activation and clicks then behave as a user meets them.
openbox >/dev/null 2>&1 &
manager=$!
# The manager is ready once it has claimed the screen's window-manager selection.
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit $status
