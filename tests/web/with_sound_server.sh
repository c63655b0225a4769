#!/usr/bin/env bash
# Runs a command with a sound server of its own: PulseAudio with a null sink (it
# plays to nothing, but it keeps a browser's audio clock running), in a private
# runtime folder, stopped afterwards. Firefox needs one to open an audio output.
#   with_sound_server.sh COMMAND [ARG...]
set -uo pipefail
command -v pulseaudio >/dev/null || { echo "skipped: pulseaudio is not installed (scripts/setup.sh --browser-tests installs it)"; exit 77; }
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
unset PULSE_SERVER
pulseaudio -D --exit-idle-time=-1 -n --load="module-null-sink sink_name=nul" \
  --load=module-native-protocol-unix --load=module-always-sink 2>/dev/null ||
  { echo "FAIL: the sound server did not start"; rm -rf "$runtime"; exit 1; }
"$@"
status=$?
pulseaudio -k 2>/dev/null
rm -rf "$runtime"
exit $status
