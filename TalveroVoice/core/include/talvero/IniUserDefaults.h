#pragma once
// The user's settings on disk: one INI file under the user's config folder,
// read and written by key. Beside the file sits a registration layer: values
// registered in memory that answer for keys with no stored value and are
// never written. Every write goes to the file at once.
//
// The file is text, so a stored value has no type of its own: it reads as a
// Bool when it is "true" or "false", as an integer or a number when it is one,
// and always as a string; data (the JSON settings) is kept as data.
// Thread-safe: SoundFeedback and the haptic check read it off the settings store.

#include "talvero/UserDefaults.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace talvero {

class IniUserDefaults final : public UserDefaultsReader {
public:
    // A registered default.
    using Value = std::variant<bool, std::int64_t, double, std::string>;

    // The file need not exist; it and its folder are created by the first
    // write, the user's alone (0600 in 0700), and made so when found open to
    // others.
    explicit IniUserDefaults(std::filesystem::path file);
    ~IniUserDefaults() override;
    IniUserDefaults(const IniUserDefaults&) = delete;
    IniUserDefaults& operator=(const IniUserDefaults&) = delete;

    // "<config folder>/Talvero Vurer/settings.ini". Throws std::runtime_error
    // when there is no home folder.
    static std::filesystem::path standardFile();
    // The application's settings, on standardFile(); made on first use. When
    // no home folder can be found, a file in the temporary folder stands in.
    static std::shared_ptr<IniUserDefaults> standard();

    const std::filesystem::path& file() const { return file_; }

    // Adds to the registration layer (a key registered again takes the new value).
    void registerDefaults(const std::map<std::string, Value>& values);

    // Stored value, else registered value, read as each type; nothing when
    // neither is there or the value does not read as that type.
    std::optional<bool> boolValue(const std::string& key) const override;
    std::optional<double> numberValue(const std::string& key) const override;
    std::optional<std::string> stringValue(const std::string& key) const override;
    std::optional<std::int64_t> integerValue(const std::string& key) const;
    // Stored data (or the bytes of stored text); registered values hold none.
    std::optional<std::string> dataValue(const std::string& key) const;
    // Whether the file holds a value for the key.
    bool hasStoredValue(const std::string& key) const;

    // Each writes the key and syncs the file before returning. A file that
    // cannot be written keeps its old content; writes report nothing.
    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, std::int64_t value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void setData(const std::string& key, const std::string& bytes);
    void remove(const std::string& key);

private:
    struct Stored;
    std::optional<Stored> stored(const std::string& key) const;
    std::optional<Value> registered(const std::string& key) const;
    void writeText(const std::string& key, const std::string& text, bool isData);
    // The folder (0700) and the file (0600) made before a first write.
    void makeFilePrivately() const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, Value> registered_;
};

}  // namespace talvero
