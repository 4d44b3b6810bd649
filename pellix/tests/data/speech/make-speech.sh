#!/usr/bin/env bash
# Makes the recordings of speech.transcribe's tests (run once by hand; needs
# espeak-ng, sox and ffmpeg):
#   sentence.wav  one sentence without inner pauses, 16 kHz mono 16-bit
#   sentence.m4a  the same speech as AAC in an MPEG-4 audio file
#   sentence.mp4  the same speech as the sound of a small MPEG-4 video
#   silence.wav   one second of silence
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

espeak-ng -v en-us -s 160 -w "$work/voice.wav" "the weather today is sunny and warm"
sox "$work/voice.wav" -r 16000 -c 1 -b 16 -e signed-integer sentence.wav
sox -n -r 16000 -c 1 -b 16 -e signed-integer silence.wav trim 0 1
ffmpeg -loglevel error -y -i sentence.wav -c:a aac -b:a 48k -map_metadata -1 -fflags +bitexact sentence.m4a
ffmpeg -loglevel error -y -f lavfi -i color=c=black:s=64x48:r=5 -i sentence.wav -shortest \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 48k -map_metadata -1 -fflags +bitexact sentence.mp4
