#pragma once
// Where one catalogue row's model set stands on this computer. A plain value.

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace talvero {

struct ModelInstallState {
    struct Downloading {
        double fraction = 0;  // 0...1
        std::string phase;    // the text under the progress bar
        bool operator==(const Downloading&) const = default;
    };
    struct Failed {
        std::string message;  // the error's description, for the user
        bool operator==(const Failed&) const = default;
    };
    struct NotInstalled {
        bool operator==(const NotInstalled&) const = default;
    };
    struct Installed {
        bool operator==(const Installed&) const = default;
    };
    // An earlier download stopped partway (the application quit, say): its
    // files are kept and the next installation goes on from them.
    struct Partial {
        double fraction = 0;  // where that installation's bar stood, 0...1
        bool operator==(const Partial&) const = default;
    };
    // Files are there but are not the model's: it does not load until reinstalled.
    struct Damaged {
        std::vector<std::string> files;  // the damaged files' names
        std::string message;             // names them and says to reinstall, for the user
        bool operator==(const Damaged&) const = default;
    };

    std::variant<Downloading, Failed, NotInstalled, Installed, Damaged, Partial> value{NotInstalled{}};

    static ModelInstallState downloading(double fraction, std::string phase) {
        return {Downloading{fraction, std::move(phase)}};
    }
    static ModelInstallState failed(std::string message) { return {Failed{std::move(message)}}; }
    static ModelInstallState notInstalled() { return {NotInstalled{}}; }
    static ModelInstallState installed() { return {Installed{}}; }
    static ModelInstallState damaged(std::vector<std::string> files, std::string message) {
        return {Damaged{std::move(files), std::move(message)}};
    }
    static ModelInstallState partial(double fraction) { return {Partial{fraction}}; }

    bool isDownloading() const { return std::holds_alternative<Downloading>(value); }
    bool isInstalled() const { return std::holds_alternative<Installed>(value); }
    bool isDamaged() const { return std::holds_alternative<Damaged>(value); }
    bool isPartial() const { return std::holds_alternative<Partial>(value); }

    bool operator==(const ModelInstallState&) const = default;
};

}  // namespace talvero
