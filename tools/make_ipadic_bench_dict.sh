#!/bin/sh
# A full-size Japanese dictionary for the g2p benchmark (never committed).
#
#   sh tools/make_ipadic_bench_dict.sh OUT_DIR
#
# Rebuilds Debian's mecab-ipadic sources (EUC-JP) as UTF-8 with each word's
# features reordered to "pos,pronunciation,reading", the order the Japanese
# front end reads, and compiles them with mecab-utils' mecab-dict-index into
# OUT_DIR (sys.dic, unk.dic, char.bin, matrix.bin) with an empty-ish word list.
# About a minute. Needs the Debian packages mecab-utils and mecab-ipadic.
set -eu
out=$1
src=/usr/share/mecab/dic/ipadic
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$src"/*.def "$src"/dicrc; do
  iconv -f EUC-JP -t UTF-8 "$f" > "$work/$(basename "$f")"
done
sed -i 's/^config-charset = .*/config-charset = UTF-8/' "$work/dicrc"
for f in "$src"/*.csv; do
  # surface,left,right,cost,pos1..pos4,conj type,conj form,base,reading,pronunciation
  iconv -f EUC-JP -t UTF-8 "$f" |
    awk -F, 'BEGIN { OFS = "," } { pron = (NF >= 13) ? $13 : "*"; read = (NF >= 12) ? $12 : "*";
                                   print $1, $2, $3, $4, $5, pron, read }' > "$work/$(basename "$f")"
done
mkdir -p "$out"
/usr/lib/mecab/mecab-dict-index -d "$work" -o "$out" -f utf-8 -t utf-8 > /dev/null
printf '東京\n' > "$out/ja_words.txt"
