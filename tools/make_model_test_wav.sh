#!/usr/bin/env bash
# Makes resources/model-test.wav once: the sample recording the model
# self-test transcribes. A short English sentence spoken by espeak-ng
# (Debian package espeak-ng; not needed by the build), as 16 kHz mono 16-bit
# PCM. The build and the tests read the committed file; nothing runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
sentence="The quick brown fox jumps over the lazy dog while we test the speech model."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v en-us -s 150 -w "$tmp/speech.wav" "$sentence"
ffmpeg -hide_banner -loglevel error -y -i "$tmp/speech.wav" \
  -ar 16000 -ac 1 -c:a pcm_s16le -map_metadata -1 -fflags +bitexact -flags:a +bitexact \
  resources/model-test.wav
ls -l resources/model-test.wav
