#!/usr/bin/env bash
# Makes the small compressed audio fixtures under tests/fixtures/audio once.
# The tests never run this: they read the committed files. WAV fixtures are
# written by the tests themselves.
set -euo pipefail
cd "$(dirname "$0")/../tests/fixtures/audio"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
# 440 Hz sine at half scale, mono, starting at phase 0.
sine() { echo "aevalsrc=0.5*sin(2*PI*440*t):s=$1:d=$2"; }

# sox writes FLAC without the 8 KiB padding block ffmpeg adds.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff -f lavfi -i "$(sine 16000 0.5)" -c:a pcm_s16le "$tmp/flac-source.wav"
sox "$tmp/flac-source.wav" -D sine440_16k_mono.flac
ff -f lavfi -i "$(sine 22050 1)" -c:a libmp3lame -b:a 32k sine440_22k_mono.mp3
ff -f lavfi -i "$(sine 22050 1)" -c:a libvorbis -q:a 0 sine440_22k_mono.ogg
ff -f lavfi -i "$(sine 22050 1)" -c:a aac -b:a 32k sine440_22k_mono.m4a
ls -l
