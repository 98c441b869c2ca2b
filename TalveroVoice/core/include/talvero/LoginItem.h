#pragma once
// Starting the application when the user logs in. Here the login item is an
// XDG autostart entry, "$XDG_CONFIG_HOME/autostart/com.talvero.voice.desktop".
// Main thread only (it touches the user's files; no locks).

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvero {

// A failure to write or remove the login item; what() names the file and the cause.
class LoginItemError : public std::runtime_error {
public:
    explicit LoginItemError(const std::string& message) : std::runtime_error(message) {}
};

// The login-item service: its status and the two calls that change it.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual bool isEnabled() const = 0;
    // Both throw LoginItemError.
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
};

// "$XDG_CONFIG_HOME/autostart" (else "~/.config/autostart"); not created.
std::filesystem::path autostartDirectory();

// The autostart entry file. Enabled means: the file exists, reads as a desktop
// entry and is not marked Hidden=true. Registering writes it atomically with
// our own executable as Exec; unregistering removes it.
class AutostartEntry final : public LoginItemService {
public:
    // The application's entry in autostartDirectory(), launching the running
    // executable. Throws LoginItemError when there is no home folder to put it in.
    AutostartEntry();
    AutostartEntry(std::filesystem::path file, std::filesystem::path executable);

    bool isEnabled() const override;
    void registerItem() override;
    void unregisterItem() override;

    const std::filesystem::path& file() const { return file_; }

    // The whole entry text for `executable`. Throws LoginItemError when the
    // path cannot stand in a desktop entry (a line break, invalid UTF-8).
    static std::string entryText(const std::filesystem::path& executable);
    // One Exec argument, quoted and escaped as desktop entries require.
    static std::string quotedExecArgument(std::string_view argument);

private:
    std::filesystem::path file_;
    std::filesystem::path executable_;
};

// Registers or unregisters the login item unless it already is as asked (then
// no call is made), and returns whether it is enabled afterwards. The
// service's LoginItemError passes to the caller unchanged.
bool setLoginItemEnabled(bool enabled, LoginItemService& service);
// The same for the application's AutostartEntry.
bool setLoginItemEnabled(bool enabled);

}  // namespace talvero
