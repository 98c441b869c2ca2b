#!/usr/bin/env bash
# Writes tests/fixtures/audio/video-clip.webm: two seconds of a plain blue
# picture (VP8) with a 440 Hz tone (Opus), the video a user may pick or drop
# on the Transcribe page. Needs Debian's ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/.."
ffmpeg -y -loglevel error -f lavfi -i "color=c=blue:s=64x48:d=2:r=5" \
  -f lavfi -i "sine=frequency=440:duration=2:sample_rate=48000" \
  -c:v libvpx -b:v 20k -c:a libopus -b:a 16k -shortest tests/fixtures/audio/video-clip.webm
