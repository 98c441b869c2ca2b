#pragma once
// Small transducer building blocks over byte labels (0 epsilon, 1..255 one byte).

#include <fst/fstlib.h>

#include <string>
#include <string_view>
#include <vector>

namespace textnorm::grammargen {

using Fst = ::fst::StdVectorFst;

// Reads `in` and writes `out`; input is consumed first, then output is written,
// so an aligned reader sees all of `in` read before any of `out` appears.
Fst rewrite(std::string_view in, std::string_view out, float weight = 0.0f);
// Writes `out` without reading; `weight` is the cost of taking this path.
Fst insert(std::string_view out, float weight = 0.0f);
// Reads `in` and writes nothing.
Fst remove(std::string_view in);
// Reads one byte of `bytes` and writes it back (copy) or writes nothing.
Fst byteClass(const std::vector<unsigned char>& bytes, bool copy, float weight = 0.0f);

// Reads each row's input and writes its output (input first, as rewrite), all
// rows in one machine that shares prefixes and suffixes; `weight` is the cost of
// taking it. Throws on an empty table or an input read twice.
Fst stringMap(const std::vector<std::pair<std::string, std::string>>& rows, float weight = 0.0f);

// The same paths in fewer states (determinized and minimized over the label
// pairs); for parts that are copied into several classes.
Fst compact(const Fst& fst);

// `open` then `body`, but with body's first input byte read before `open` is
// written: composition then writes a token's opening only where its first byte
// matches, instead of at every position for every class. What body writes
// before and with that first byte follows the opening. Falls back to plain
// concatenation when body accepts the empty text. With `shareByByte`, the
// readings that open with the same byte write one opening between them.
Fst openAfterFirstByte(const Fst& open, const Fst& body, bool shareByByte = false);

Fst concat(std::initializer_list<const Fst*> parts);
Fst unite(std::initializer_list<const Fst*> parts);
Fst plus(const Fst& fst);  // one or more
Fst star(const Fst& fst);  // zero or more
Fst optional(const Fst& fst);
// From `min` to `max` copies in a row (bounded closure).
Fst repeat(const Fst& fst, int min, int max);
// `fst` with output projected away: reads what it reads, writes nothing.
Fst inputOnly(const Fst& fst);
// `fst` limited to the inputs `acceptor` accepts (composition with it).
Fst restrictInput(const Fst& acceptor, const Fst& fst);
// `fst` limited to the inputs `excluded` does not accept.
Fst restrictInputExcept(const Fst& excluded, const Fst& fst);
// `fst` limited to what it writes ending (or, with `ending` false, not ending)
// in one of `words` as a whole word: after the start or a space.
Fst restrictLastWord(const Fst& fst, const std::vector<std::string>& words, bool ending);
// Union of `parts` (a vector, for machines built in loops).
Fst uniteAll(const std::vector<Fst>& parts);

// Removes arcs that read and write nothing, then sorts arcs by input label, as
// the engine's composition needs. Throws on an OpenFst error.
void finish(Fst& fst);

}  // namespace textnorm::grammargen
