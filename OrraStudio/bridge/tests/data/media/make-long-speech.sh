#!/usr/bin/env bash
# Makes the recording of the transcriber's end-to-end test (run once by hand;
# needs espeak-ng, sox and ffmpeg):
#   speech-40s.m4a  four sentences spoken by espeak-ng, each a second after
#                   the start of a 12-second stretch, 40 seconds in all, as
#                   AAC in an MPEG-4 audio file: the transcriber cuts it into
#                   four chunks with one whole sentence in each; its index
#                   comes first, so a copy cut short still states 40 seconds
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sentences=(
  "the weather today is sunny and warm"
  "the children walked to school in the morning"
  "we will meet at the library on friday"
  "please open the window before you leave"
)
parts=()
for i in "${!sentences[@]}"; do
  espeak-ng -v en-us -s 160 -w "$work/voice-$i.wav" "${sentences[$i]}"
  # A second of silence first, then padded to 12 seconds (the last to 4).
  length=12
  if [ "$i" -eq 3 ]; then length=4; fi
  sox "$work/voice-$i.wav" -r 16000 -c 1 -b 16 -e signed-integer "$work/part-$i.wav" pad 1 12 trim 0 "$length"
  parts+=("$work/part-$i.wav")
done
sox "${parts[@]}" "$work/speech.wav"
ffmpeg -loglevel error -y -i "$work/speech.wav" -c:a aac -b:a 32k -map_metadata -1 -fflags +bitexact -movflags +faststart speech-40s.m4a
