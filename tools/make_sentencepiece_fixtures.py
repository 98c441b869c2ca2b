#!/usr/bin/python3
"""Writes tests/fixtures/tts/sentencepiece: two small unigram models trained by
Debian's spm_train (identity normalization, no user-defined pieces; one with
byte fallback) and the ids the reference encoder gives for a sentence table."""

import json
import os
import subprocess
import sys
import tempfile

import sentencepiece as spm

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "fixtures", "tts", "sentencepiece")

WORDS = ("the quick brown fox jumps over a lazy dog while seven wizards quietly hum "
         "tunes about speech synthesis models reading plain english text aloud "
         "numbers like 42 and 1999 appear near commas, periods. questions? yes! "
         "hello world again and again the weather is lovely today").split()

SENTENCES = [
    "hello world",
    "the quick brown fox jumps over the lazy dog.",
    " leading space",
    "double  space",
    "Capital Letters Stay",
    # No exact score ties here: the reference breaks them towards the shorter last piece.
    "numbers 42 and 7, questions?",
    "unseen zebra xylophone",
    "café naïve 東京",
    "emoji 🙂 inside",
    "tab\there",
    "",
]


def corpus_lines():
    lines = []
    for i in range(400):
        n = 5 + (i * 7) % 9
        lines.append(" ".join(WORDS[(i * 13 + k * 5) % len(WORDS)] for k in range(n)))
    return lines


def train(prefix, corpus, byte_fallback):
    subprocess.run([
        "spm_train", f"--input={corpus}", f"--model_prefix={prefix}", "--model_type=unigram",
        f"--vocab_size={400 if byte_fallback else 150}", "--normalization_rule_name=identity", "--remove_extra_whitespaces=false",
        f"--byte_fallback={'true' if byte_fallback else 'false'}", "--character_coverage=1.0",
        "--num_threads=1", "--hard_vocab_limit=false", "--minloglevel=2",
    ], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    os.makedirs(OUT, exist_ok=True)
    expected = {}
    with tempfile.TemporaryDirectory() as work:
        corpus = os.path.join(work, "corpus.txt")
        with open(corpus, "w", encoding="utf-8") as f:
            f.write("\n".join(corpus_lines()) + "\n")
        for name, byte_fallback in (("plain", False), ("bytes", True)):
            prefix = os.path.join(work, name)
            train(prefix, corpus, byte_fallback)
            with open(prefix + ".model", "rb") as f:
                data = f.read()
            with open(os.path.join(OUT, name + ".model"), "wb") as f:
                f.write(data)
            processor = spm.SentencePieceProcessor(model_proto=data)
            expected[name] = [{"text": s, "ids": processor.encode(s)} for s in SENTENCES]
    with open(os.path.join(OUT, "expected.json"), "w", encoding="utf-8") as f:
        models = []
        for name, rows in expected.items():
            lines = ",\n".join("  " + json.dumps(row, ensure_ascii=False) for row in rows)
            models.append(f" {json.dumps(name)}: [\n{lines}\n ]")
        f.write("{\n" + ",\n".join(models) + "\n}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
