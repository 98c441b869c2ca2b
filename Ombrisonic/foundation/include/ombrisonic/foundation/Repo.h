/*
 * A Repo wraps one enumerator of a closed list and turns it into the texts needed to find, fetch
 * and store a model: raw value, hub id, subfolder, local folder and revision. Callers normally
 * start from a named constant such as Repo::vad, or from text through fromRawValue(), which can
 * come back empty. The id from remotePath() has the form that the ModelRegistry functions take,
 * and aliases or revision overrides are applied there, so a Repo itself does not change with them.
 * The enumerators, the count, the constant declarations and the constant definitions are parallel
 * lists that must be edited together.
 */
#pragma once
// The closed catalogue of model repositories on the model hub: what to fetch,
// from which folder of the hub repository, at which revision, and where it
// lives under the models directory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

// A value naming one repository case; copy freely. Every member is pure and
// thread-safe.
class Repo {
public:
    // Declaration order is the catalogue order (allCases()).
    enum class Case : std::uint8_t {
        // No enumerator has an initialiser, so numbering starts here at 0 and follows position:
        // vad is 1, localVqe is 2. Inserting or moving a case renumbers the ones after it, so the
        // number is no stable key for stored data; the raw value is the text that fromRawValue()
        // can read back.
        vornaForms,
        vad,
        localVqe,
        // parakeetV3, like parakeetV2 further down, has an export in PublicModelExports. Its alias
        // is keyed by the catalogue id, so changing that id here also changes which key the
        // registry has to match.
        parakeetV3,
        parakeetRedux,
        parakeetUltra,
        tresko2,
        // An exception twice over: name() is not simply the raw value without its owner, and
        // revision() gives a pinned commit instead of "main".
        tresko25,
        dulm3,
        dulm3Clean,
        parakeetV2,
        parakeetCtc110m,
        parakeetCtc06b,
        senseVoiceSmall,
        nemotron35TranscribeLite,
        lfm3Audio,
        lfm3AudioCoreAI,
        campPlus,
        fsmnVad,
        paraformerLargeZh,
        parakeetJa,
        parakeetEou160,
        parakeetEou320,
        parakeetEou1280,
        nemotronStreaming2240,
        nemotronStreaming1120,
        nemotronStreaming560,
        parakeetUnified,
        nemotronUnified,
        nemotronMultilingual,
        // The other case with a pinned commit; its files stay at that commit until the pin, or a
        // registry override, is changed.
        diarizer,
        kokoro,
        kokoroAne,
        kokoroAneZh,
        kokoroAneJa,
        sortformer,
        nemotron3Diarization,
        lseendAmi,
        lseendCallHome,
        lseendDihard2,
        lseendDihard3,
        pocketTts,
        multilingualG2p,
        parakeetTdtCtc110m,
        cohereTranscribeCoreml,
        cohereTranscribe2NanoCoreml,
        cohereTranscribe2Coreml,
        canary1bV2,
        styletts2,
        supertonic3,
        neuTts,
        luxtts,
        cobrantMicro,
        cobrantNano,
        morvaneInt8,
        morvaneFp32,
        morvaneV12Int8,
        morvaneV12Fp32,
        morvaneV13Int8,
        morvaneV13Fp32,
        morvaneV13G2P,
        chatterbox,
        chatterboxNano
    };
    // Written by hand, not derived from the enum: chatterboxNano has the value 62, so the count is
    // 62 + 1 = 63. Adding a case means raising it too. The std::uint8_t underlying type leaves
    // room for values up to 255.
    static constexpr std::size_t caseCount = 63;

    // These are only declared here, as const, because Repo is still incomplete inside its own body
    // and a constexpr member of that type could not be initialised yet. They can share their names
    // with the enumerators because Case is a scoped enum: Repo::vad is a Repo, Repo::Case::vad is
    // a Case.
    static const Repo vornaForms;
    static const Repo vad;
    static const Repo localVqe;
    static const Repo parakeetV3;
    static const Repo parakeetRedux;
    static const Repo parakeetUltra;
    static const Repo tresko2;
    static const Repo tresko25;
    static const Repo dulm3;
    static const Repo dulm3Clean;
    static const Repo parakeetV2;
    static const Repo parakeetCtc110m;
    static const Repo parakeetCtc06b;
    static const Repo senseVoiceSmall;
    static const Repo nemotron35TranscribeLite;
    static const Repo lfm3Audio;
    static const Repo lfm3AudioCoreAI;
    static const Repo campPlus;
    static const Repo fsmnVad;
    static const Repo paraformerLargeZh;
    static const Repo parakeetJa;
    static const Repo parakeetEou160;
    static const Repo parakeetEou320;
    static const Repo parakeetEou1280;
    static const Repo nemotronStreaming2240;
    static const Repo nemotronStreaming1120;
    static const Repo nemotronStreaming560;
    static const Repo parakeetUnified;
    static const Repo nemotronUnified;
    static const Repo nemotronMultilingual;
    static const Repo diarizer;
    static const Repo kokoro;
    static const Repo kokoroAne;
    static const Repo kokoroAneZh;
    static const Repo kokoroAneJa;
    static const Repo sortformer;
    static const Repo nemotron3Diarization;
    static const Repo lseendAmi;
    static const Repo lseendCallHome;
    static const Repo lseendDihard2;
    static const Repo lseendDihard3;
    static const Repo pocketTts;
    static const Repo multilingualG2p;
    static const Repo parakeetTdtCtc110m;
    static const Repo cohereTranscribeCoreml;
    static const Repo cohereTranscribe2NanoCoreml;
    static const Repo cohereTranscribe2Coreml;
    static const Repo canary1bV2;
    static const Repo styletts2;
    static const Repo supertonic3;
    static const Repo neuTts;
    static const Repo luxtts;
    static const Repo cobrantMicro;
    static const Repo cobrantNano;
    static const Repo morvaneInt8;
    static const Repo morvaneFp32;
    static const Repo morvaneV12Int8;
    static const Repo morvaneV12Fp32;
    static const Repo morvaneV13Int8;
    static const Repo morvaneV13Fp32;
    static const Repo morvaneV13G2P;
    static const Repo chatterbox;
    static const Repo chatterboxNano;

    // Explicit, so a bare Case never turns into a Repo unnoticed. The value is stored unchecked;
    // pass a declared enumerator, not a cast integer. Declaring this constructor also removes the
    // default one, so a Repo that may be absent needs std::optional.
    constexpr explicit Repo(Case value) : value_(value) {}

    // Exact, case-sensitive match against the raw values; nothing otherwise.
    static std::optional<Repo> fromRawValue(std::string_view rawValue);
    // The 63 cases in declaration order.
    static const std::vector<Repo>& allCases();

    // Gives the scoped enumerator for use in a switch, also in constant expressions.
    constexpr Case value() const { return value_; }

    // Owner "/" repository name, and for some cases "/" and a subfolder path.
    const std::string& rawValue() const;
    // The raw value without its owner, with three exceptions (dulm3, dulm3Clean, tresko25).
    const std::string& name() const;
    // The hub repository id: owner "/" repository name.
    const std::string& remotePath() const;
    // The folder inside the hub repository that holds this case's files.
    const std::optional<std::string>& subPath() const;
    // The folder inside the models directory; may hold "/" (a nested folder).
    const std::string& folderName() const;
    // "main", or the pinned hub commit of tresko25 and diarizer.
    const std::string& revision() const;

    // Compares value_ alone: two cases are different even where they share a hub repository and
    // differ only in subfolder. No ordering is defined, so a std::map or std::set keyed by Repo
    // needs its own comparator.
    constexpr bool operator==(const Repo&) const = default;

private:
    // The object's whole state, which keeps copies cheap. The strings that the accessors return by
    // reference are therefore not held in the Repo.
    Case value_;
};

// Repo is complete from here on, so the constants can become constexpr. Being inline, they may be
// defined in a header that many sources include, and constant initialisation makes them usable
// from other static initialisers. Each line must pair a constant with its own enumerator: a
// mismatched pair would still compile and silently select another repository.
inline constexpr Repo Repo::vornaForms{Repo::Case::vornaForms};
inline constexpr Repo Repo::vad{Repo::Case::vad};
inline constexpr Repo Repo::localVqe{Repo::Case::localVqe};
inline constexpr Repo Repo::parakeetV3{Repo::Case::parakeetV3};
inline constexpr Repo Repo::parakeetRedux{Repo::Case::parakeetRedux};
inline constexpr Repo Repo::parakeetUltra{Repo::Case::parakeetUltra};
inline constexpr Repo Repo::tresko2{Repo::Case::tresko2};
inline constexpr Repo Repo::tresko25{Repo::Case::tresko25};
inline constexpr Repo Repo::dulm3{Repo::Case::dulm3};
inline constexpr Repo Repo::dulm3Clean{Repo::Case::dulm3Clean};
inline constexpr Repo Repo::parakeetV2{Repo::Case::parakeetV2};
inline constexpr Repo Repo::parakeetCtc110m{Repo::Case::parakeetCtc110m};
inline constexpr Repo Repo::parakeetCtc06b{Repo::Case::parakeetCtc06b};
inline constexpr Repo Repo::senseVoiceSmall{Repo::Case::senseVoiceSmall};
inline constexpr Repo Repo::nemotron35TranscribeLite{Repo::Case::nemotron35TranscribeLite};
inline constexpr Repo Repo::lfm3Audio{Repo::Case::lfm3Audio};
inline constexpr Repo Repo::lfm3AudioCoreAI{Repo::Case::lfm3AudioCoreAI};
inline constexpr Repo Repo::campPlus{Repo::Case::campPlus};
inline constexpr Repo Repo::fsmnVad{Repo::Case::fsmnVad};
inline constexpr Repo Repo::paraformerLargeZh{Repo::Case::paraformerLargeZh};
inline constexpr Repo Repo::parakeetJa{Repo::Case::parakeetJa};
inline constexpr Repo Repo::parakeetEou160{Repo::Case::parakeetEou160};
inline constexpr Repo Repo::parakeetEou320{Repo::Case::parakeetEou320};
inline constexpr Repo Repo::parakeetEou1280{Repo::Case::parakeetEou1280};
inline constexpr Repo Repo::nemotronStreaming2240{Repo::Case::nemotronStreaming2240};
inline constexpr Repo Repo::nemotronStreaming1120{Repo::Case::nemotronStreaming1120};
inline constexpr Repo Repo::nemotronStreaming560{Repo::Case::nemotronStreaming560};
inline constexpr Repo Repo::parakeetUnified{Repo::Case::parakeetUnified};
inline constexpr Repo Repo::nemotronUnified{Repo::Case::nemotronUnified};
inline constexpr Repo Repo::nemotronMultilingual{Repo::Case::nemotronMultilingual};
inline constexpr Repo Repo::diarizer{Repo::Case::diarizer};
inline constexpr Repo Repo::kokoro{Repo::Case::kokoro};
inline constexpr Repo Repo::kokoroAne{Repo::Case::kokoroAne};
inline constexpr Repo Repo::kokoroAneZh{Repo::Case::kokoroAneZh};
inline constexpr Repo Repo::kokoroAneJa{Repo::Case::kokoroAneJa};
inline constexpr Repo Repo::sortformer{Repo::Case::sortformer};
inline constexpr Repo Repo::nemotron3Diarization{Repo::Case::nemotron3Diarization};
inline constexpr Repo Repo::lseendAmi{Repo::Case::lseendAmi};
inline constexpr Repo Repo::lseendCallHome{Repo::Case::lseendCallHome};
inline constexpr Repo Repo::lseendDihard2{Repo::Case::lseendDihard2};
inline constexpr Repo Repo::lseendDihard3{Repo::Case::lseendDihard3};
inline constexpr Repo Repo::pocketTts{Repo::Case::pocketTts};
inline constexpr Repo Repo::multilingualG2p{Repo::Case::multilingualG2p};
inline constexpr Repo Repo::parakeetTdtCtc110m{Repo::Case::parakeetTdtCtc110m};
inline constexpr Repo Repo::cohereTranscribeCoreml{Repo::Case::cohereTranscribeCoreml};
inline constexpr Repo Repo::cohereTranscribe2NanoCoreml{Repo::Case::cohereTranscribe2NanoCoreml};
inline constexpr Repo Repo::cohereTranscribe2Coreml{Repo::Case::cohereTranscribe2Coreml};
inline constexpr Repo Repo::canary1bV2{Repo::Case::canary1bV2};
inline constexpr Repo Repo::styletts2{Repo::Case::styletts2};
inline constexpr Repo Repo::supertonic3{Repo::Case::supertonic3};
inline constexpr Repo Repo::neuTts{Repo::Case::neuTts};
inline constexpr Repo Repo::luxtts{Repo::Case::luxtts};
inline constexpr Repo Repo::cobrantMicro{Repo::Case::cobrantMicro};
inline constexpr Repo Repo::cobrantNano{Repo::Case::cobrantNano};
inline constexpr Repo Repo::morvaneInt8{Repo::Case::morvaneInt8};
inline constexpr Repo Repo::morvaneFp32{Repo::Case::morvaneFp32};
inline constexpr Repo Repo::morvaneV12Int8{Repo::Case::morvaneV12Int8};
inline constexpr Repo Repo::morvaneV12Fp32{Repo::Case::morvaneV12Fp32};
inline constexpr Repo Repo::morvaneV13Int8{Repo::Case::morvaneV13Int8};
inline constexpr Repo Repo::morvaneV13Fp32{Repo::Case::morvaneV13Fp32};
inline constexpr Repo Repo::morvaneV13G2P{Repo::Case::morvaneV13G2P};
inline constexpr Repo Repo::chatterbox{Repo::Case::chatterbox};
inline constexpr Repo Repo::chatterboxNano{Repo::Case::chatterboxNano};

}  // namespace ombrisonic

// Lets Repo be a key in std::unordered_map and std::unordered_set. It stands outside namespace
// ombrisonic because a specialisation of a std template cannot be declared inside an unrelated
// namespace.
template <>
struct std::hash<ombrisonic::Repo> {
    // Equal Repos hold the same case and so the same raw value, which gives equal hashes as the
    // containers require. Hashing the text costs more than hashing the enumerator, but the result
    // does not depend on declaration order.
    std::size_t operator()(const ombrisonic::Repo& repo) const { return std::hash<std::string>{}(repo.rawValue()); }
};
