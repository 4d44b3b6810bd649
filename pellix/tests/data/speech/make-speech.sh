#!/usr/bin/env bash
# Makes the recordings of speech.transcribe's tests (run once by hand; needs
# espeak-ng, sox and ffmpeg):
#   sentence.wav  one sentence without inner pauses, 16 kHz mono 16-bit
#   sentence.m4a  the same speech as AAC in an MPEG-4 audio file
#   sentence.mp4  the same speech as the sound of a small MPEG-4 video
#   silence.wav   one second of silence
#   speech-5s.flac, speech-20s.flac, speech-60s.flac
#                 recordings of 5, 20 and 60 seconds, 16 kHz mono 16-bit (FLAC
#                 keeps the long pauses small), whose phrases are parted by
#                 pauses long enough to end an utterance; beside each, its
#                 .times: what `pocketsphinx_continuous -time yes` prints for
#                 the same samples (words with start and end in seconds)
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One phrase as 16 kHz mono 16-bit samples.
phrase() { # name, text
  espeak-ng -v en-us -s 160 -w "$work/$1-voice.wav" "$2"
  sox "$work/$1-voice.wav" -r 16000 -c 1 -b 16 -e signed-integer "$work/$1.wav"
}
# Phrases with a pause before each (seconds), padded with silence to a length.
recording() { # name, total seconds, then pairs of pause and phrase name
  local name=$1 total=$2
  shift 2
  local parts=()
  while [ $# -gt 0 ]; do
    sox -n -r 16000 -c 1 -b 16 -e signed-integer "$work/pause-$name-${#parts[@]}.wav" trim 0 "$1"
    parts+=("$work/pause-$name-${#parts[@]}.wav" "$work/$2.wav")
    shift 2
  done
  sox "${parts[@]}" "$work/$name-open.wav"
  sox "$work/$name-open.wav" "$work/$name.wav" pad 0 "$(echo "$total - $(soxi -D "$work/$name-open.wav")" | bc -l)"
  sox "$work/$name.wav" "$name.flac"
  pocketsphinx_continuous -infile "$work/$name.wav" -time yes 2>/dev/null >"$name.times"
}

espeak-ng -v en-us -s 160 -w "$work/voice.wav" "the weather today is sunny and warm"
sox "$work/voice.wav" -r 16000 -c 1 -b 16 -e signed-integer sentence.wav
sox -n -r 16000 -c 1 -b 16 -e signed-integer silence.wav trim 0 1
ffmpeg -loglevel error -y -i sentence.wav -c:a aac -b:a 48k -map_metadata -1 -fflags +bitexact sentence.m4a
ffmpeg -loglevel error -y -f lavfi -i color=c=black:s=64x48:r=5 -i sentence.wav -shortest \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 48k -map_metadata -1 -fflags +bitexact sentence.mp4

phrase budget "the committee met on tuesday to discuss the budget"
phrase weather "the weather today is sunny and warm"
phrase meeting "after a long debate they agreed to meet again next week"
recording speech-5s 5 0.4 weather
recording speech-20s 20 0.5 budget 6 weather 2 meeting
recording speech-60s 60 0.5 meeting 40 budget 1.5 weather
