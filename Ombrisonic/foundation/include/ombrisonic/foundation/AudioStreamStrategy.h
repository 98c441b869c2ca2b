#pragma once
// The two policies that shape an AudioStream.

namespace ombrisonic {

// useFixedSkip: chunks start skipSize samples apart and nothing is skipped unless the
// buffer overflows. useMostRecent: a chunk always ends at the newest sample; older
// audio is discarded when the consumer falls behind.
enum class AudioStreamChunkingStrategy { useFixedSkip, useMostRecent };

// startSilent: the buffer starts with chunkSize - skipSize samples of silence.
// rampUpChunkSize: chunks grow by skipSize (skipSize, 2 x skipSize, ...) up to chunkSize.
// waitForFullChunk: the first chunk waits for chunkSize samples.
enum class AudioStreamStartupStrategy { startSilent, rampUpChunkSize, waitForFullChunk };

}  // namespace ombrisonic
