/*
 * Keeps settings by key in one INI file through QSettings, with registered defaults held in memory
 * behind it. The bool, integer, number and string getters ask stored() first and registered() only
 * when the file lacks the key, so a stored value of the wrong type hides the default and reads as
 * nothing. The setters turn their value into text or bytes and meet in writeText(), which creates
 * the file with a private mode before Qt saves to it. One mutex guards both the map and the file
 * access.
 */
#include "talvero/IniUserDefaults.h"

#include "ombrisonic/foundation/Folders.h"
#include "talvero/ApplicationIdentity.h"

#include "PrivateFiles.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <charconv>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace talvero {

// What the file holds for a key: text, data written as data, or something
// hand-written that is neither (a list "a, b"), which reads as no type at all.
struct IniUserDefaults::Stored {
    // `other` means that the key is present but unusable, which differs from an absent key, for
    // which stored() returns nothing. `bytes` stays empty in that case.
    enum class Kind { text, data, other };
    Kind kind = Kind::other;
    std::string bytes;
    bool isText() const { return kind == Kind::text; }
};

namespace {

// One QSettings per operation: Qt shares the parsed file between instances
// and instances are cheap, so no QObject outlives a call or crosses threads.
QSettings openIni(const std::filesystem::path& file) {
    // QSettings can be neither copied nor moved; returning the temporary builds it directly in the
    // caller's variable.
    return QSettings(QString::fromStdString(file.string()), QSettings::IniFormat);
}

QString iniKey(const std::string& key) { return QString::fromStdString(key); }

// The number must take up the whole text: "42" gives 42, while "42px", "42 " and an empty text
// give nothing, as does a value out of range. from_chars ignores the locale. The double getter
// uses this too, so "1.5" is accepted there.
template <typename Number>
std::optional<Number> wholeNumber(const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

// Writes the shortest text that reads back as the same double, so 0.1 is stored as "0.1" in any
// locale. to_chars adds no terminator, hence the length taken from result.ptr.
std::string doubleText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

IniUserDefaults::IniUserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    // An earlier version left them open to others (the umask's 0644 in 0755).
    detail::keepPrivate(file_.parent_path());
    detail::keepPrivate(file_);
}

void IniUserDefaults::makeFilePrivately() const {
    detail::makePrivateFolder(file_.parent_path());
    // Made 0600 before Qt first writes it: its save keeps the mode of the file it replaces.
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_EXCL makes the open fail when the file exists, which is the normal case after the first
    // write. The settings in it are left alone, and there is no descriptor to close.
    if (fd >= 0) ::close(fd);
}

IniUserDefaults::~IniUserDefaults() = default;

std::filesystem::path IniUserDefaults::standardFile() {
    return ombrisonic::configDirectory() / std::string(kApplicationName) / "settings.ini";
}

std::shared_ptr<IniUserDefaults> IniUserDefaults::standard() {
    // Initialised once even when several threads arrive together. All callers share this object
    // and with it the mutex that orders their file access.
    static const std::shared_ptr<IniUserDefaults> instance = [] {
        std::filesystem::path file;
        try {
            file = standardFile();
        } catch (const std::runtime_error&) {
            // No home folder: settings last for this login session only.
            file = ombrisonic::privateTemporaryDirectory() / "settings.ini";
        }
        return std::make_shared<IniUserDefaults>(file);
    }();
    return instance;
}

// Merges into what is registered: a repeated key takes the new value and other keys stay. Nothing
// is written to the file.
void IniUserDefaults::registerDefaults(const std::map<std::string, Value>& values) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : values) registered_[key] = value;
}

std::optional<IniUserDefaults::Stored> IniUserDefaults::stored(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const QVariant value = openIni(file_).value(iniKey(key));
    switch (value.typeId()) {
        case QMetaType::QString: return Stored{Stored::Kind::text, value.toString().toStdString()};
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // The size is passed along, so data containing zero bytes is kept whole.
            return Stored{Stored::Kind::data, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
        }
        // A value with unquoted commas is read by Qt as a list and lands here as `other`. An
        // invalid variant means that the file has no such key.
        default: return value.isValid() ? std::optional<Stored>(Stored{}) : std::nullopt;
    }
}

// Returns a copy, so the caller holds no reference into the map once the lock is released.
std::optional<IniUserDefaults::Value> IniUserDefaults::registered(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = registered_.find(key);
    if (found == registered_.end()) return std::nullopt;
    return found->second;
}

// Ignores registered defaults, so it tells a value in the file from one that is merely registered.
bool IniUserDefaults::hasStoredValue(const std::string& key) const { return stored(key).has_value(); }

// Accepts just the two spellings that setBool() writes; a hand-written "1" or "True" reads as
// nothing. stored() and registered() each lock for themselves, so the lock is not held between
// them.
std::optional<bool> IniUserDefaults::boolValue(const std::string& key) const {
    if (const auto value = stored(key)) {
        if (!value->isText()) return std::nullopt;
        if (value->bytes == "true") return true;
        if (value->bytes == "false") return false;
        return std::nullopt;
    }
    const auto value = registered(key);
    if (value && std::holds_alternative<bool>(*value)) return std::get<bool>(*value);
    return std::nullopt;
}

// "3.0" reads as nothing, because parsing stops at the point. A registered double is not converted
// either.
std::optional<std::int64_t> IniUserDefaults::integerValue(const std::string& key) const {
    if (const auto value = stored(key)) {
        if (!value->isText()) return std::nullopt;
        return wholeNumber<std::int64_t>(value->bytes);
    }
    const auto value = registered(key);
    if (value && std::holds_alternative<std::int64_t>(*value)) return std::get<std::int64_t>(*value);
    return std::nullopt;
}

std::optional<double> IniUserDefaults::numberValue(const std::string& key) const {
    if (const auto value = stored(key)) {
        if (!value->isText()) return std::nullopt;
        return wholeNumber<double>(value->bytes);
    }
    const auto value = registered(key);
    if (!value) return std::nullopt;
    if (std::holds_alternative<double>(*value)) return std::get<double>(*value);
    // A default registered as the integer 5 can be read as 5.0. Integers beyond 2^53 may be
    // rounded by the cast.
    if (std::holds_alternative<std::int64_t>(*value)) return static_cast<double>(std::get<std::int64_t>(*value));
    return std::nullopt;
}

// Numbers and booleans are stored as text, so a key written with setInteger(5) reads here as "5".
std::optional<std::string> IniUserDefaults::stringValue(const std::string& key) const {
    if (const auto value = stored(key)) {
        if (!value->isText()) return std::nullopt;
        return value->bytes;
    }
    const auto value = registered(key);
    if (value && std::holds_alternative<std::string>(*value)) return std::get<std::string>(*value);
    return std::nullopt;
}

// Stored text is returned as its UTF-8 bytes too. Registered defaults are not consulted.
std::optional<std::string> IniUserDefaults::dataValue(const std::string& key) const {
    const auto value = stored(key);
    if (!value || value->kind == Stored::Kind::other) return std::nullopt;
    return value->bytes;
}

void IniUserDefaults::writeText(const std::string& key, const std::string& text, bool isData) {
    std::lock_guard lock(mutex_);
    makeFilePrivately();
    QSettings ini = openIni(file_);
    // The Qt type chosen here decides which kind stored() reports later: QByteArray comes back as
    // data, QString as text.
    if (isData) {
        ini.setValue(iniKey(key), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    } else {
        ini.setValue(iniKey(key), QString::fromStdString(text));
    }
    // Saves now and not when `ini` is destroyed at the end of the function, so that keepPrivate()
    // acts on the file as written.
    ini.sync();
    detail::keepPrivate(file_);
}

void IniUserDefaults::setBool(const std::string& key, bool value) { writeText(key, value ? "true" : "false", false); }
void IniUserDefaults::setInteger(const std::string& key, std::int64_t value) {
    writeText(key, std::to_string(value), false);
}
void IniUserDefaults::setDouble(const std::string& key, double value) { writeText(key, doubleText(value), false); }
void IniUserDefaults::setString(const std::string& key, const std::string& value) { writeText(key, value, false); }
void IniUserDefaults::setData(const std::string& key, const std::string& bytes) { writeText(key, bytes, true); }

// Once the key is gone from the file, the getters fall back to its registered default again.
void IniUserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    QSettings ini = openIni(file_);
    ini.remove(iniKey(key));
    ini.sync();
    detail::keepPrivate(file_);
}

}  // namespace talvero
