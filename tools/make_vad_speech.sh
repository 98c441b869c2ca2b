#!/usr/bin/env bash
# Makes tests/fixtures/aux/vad_speech.flac once: two English sentences spoken by
# espeak-ng between stretches of digital silence (1 s, sentence, 2 s, sentence,
# 1 s), 16 kHz mono 16-bit. Needs espeak-ng and sox (Debian packages; not
# needed by the build). The tests read the committed file; nothing runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v en-us -s 150 -w "$tmp/a.wav" "The weather was cold and bright when we left the station this morning."
espeak-ng -v en-us -s 150 -w "$tmp/b.wav" "Please remember to bring the blue folder to the meeting."
for part in a b; do
  sox "$tmp/$part.wav" -r 16000 -c 1 -b 16 "$tmp/${part}16.wav"
done
sox -n -r 16000 -c 1 -b 16 "$tmp/s1.wav" trim 0 1
sox -n -r 16000 -c 1 -b 16 "$tmp/s2.wav" trim 0 2
sox "$tmp/s1.wav" "$tmp/a16.wav" "$tmp/s2.wav" "$tmp/b16.wav" "$tmp/s1.wav" tests/fixtures/aux/vad_speech.flac
soxi tests/fixtures/aux/vad_speech.flac
