#pragma once
// The one place the package reads environment variables, so tests can supply
// their own values instead of changing the process environment.

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace ombrisonic {

// Gives the value of a variable, or nothing when it is not set (an empty value is set).
using EnvironmentReader = std::function<std::optional<std::string>(const std::string& name)>;

// Thread-safe. Reads through the installed reader, else the process environment.
std::optional<std::string> environmentValue(const std::string& name);

// Installs a reader in place of the process environment; an empty reader
// restores it. Thread-safe; the reader is called outside any lock.
void setEnvironmentReader(EnvironmentReader reader);

// A reader over a fixed table, for tests and embedding programs.
EnvironmentReader environmentFromTable(std::map<std::string, std::string> table);

// Installs a table for the lifetime of the object and restores the process environment after it.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::map<std::string, std::string> table) {
        setEnvironmentReader(environmentFromTable(std::move(table)));
    }
    ScopedEnvironment(std::initializer_list<std::pair<const std::string, std::string>> entries)
        : ScopedEnvironment(std::map<std::string, std::string>(entries)) {}
    ~ScopedEnvironment() { setEnvironmentReader(nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
};

}  // namespace ombrisonic
