#pragma once
// E-mail and web addresses said the way a reader says them, for text no grammar
// has read (the phonemizers would drop "@", "/" and ":"). One reader of
// addresses for every front end that has no grammar doing it. Pure; thread-safe.

#include <string>
#include <string_view>

namespace ombrisonic::ElectronicAddressWords {

// Who reads the words:
// - englishCapitals: phonemizers that spell a short capital word letter by
//   letter ("HTTPS", "WWW"); other letter runs stay words;
// - englishLetters: a lexicon that reads each letter as a word ("h t t p s");
// - mandarin, japanese: G2Ps that read no Latin at all, so every letter is said
//   by its name in Han characters or katakana, the signs and digits in the
//   language's words, with no spaces between them.
enum class Reading { englishCapitals, englishLetters, mandarin, japanese };

// "jane@example.com" -> "jane at example dot com";
// "https://www.example.com/docs2" -> "HTTPS colon slash slash WWW dot example dot com slash docs two";
// also "ftp://", "sftp://" and "wss://" addresses, ports ("localhost:5000",
// "10.0.0.1:8080", "example.com:8443/login") and IP addresses alone.
// Digits are said one by one; sentence punctuation after an address stays.
std::string speak(std::string_view text, Reading reading);

}  // namespace ombrisonic::ElectronicAddressWords
