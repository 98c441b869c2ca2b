#!/bin/sh
# A small MeCab-format dictionary for the Japanese front end's tests.
#
#   sh tools/make_japanese_fixture_dict.sh
#
# Needs Debian's mecab-utils (the dictionary compiler) and mecab-ipadic (its
# character categories, char.def: SYMBOL 3, HIRAGANA 6, KATAKANA 7). Compiles
# tools/japanese_fixture_dict/ (words with "pos,pronunciation,reading"
# features, one connection context of cost 0, an unknown-word entry per
# category) into tests/fixtures/g2p/japanese/ (committed; tests never run this)
# and writes its word list ja_words.txt.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../tests/fixtures/g2p/japanese"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/japanese_fixture_dict/words.csv "$here"/japanese_fixture_dict/unk.def "$here"/japanese_fixture_dict/matrix.def "$work"/
iconv -f EUC-JP -t UTF-8 /usr/share/mecab/dic/ipadic/char.def > "$work/char.def"
printf 'cost-factor = 800\nbos-feature = BOS/EOS,*,*\nconfig-charset = UTF-8\n' > "$work/dicrc"
mkdir -p "$out"
/usr/lib/mecab/mecab-dict-index -d "$work" -o "$out" -f utf-8 -t utf-8 > /dev/null
# "新聞銀行" joins two dictionary words into one listed word.
printf '新聞銀行\r\n  東京  \n\n' > "$out/ja_words.txt"
