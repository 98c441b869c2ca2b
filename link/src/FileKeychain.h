/*
 * Declares a link keychain whose load, save and remove share one map of accounts, read and written
 * as a whole.
 */
#pragma once
// The keychain as one owner-only JSON file: {"service", "items": {account: base64}}.

#include "sembrel/LinkKeychain.h"

#include <map>
#include <mutex>

namespace sembrel {

class FileKeychain final : public LinkKeychain {
public:
    explicit FileKeychain(std::filesystem::path folder);

    std::optional<Bytes> load(const std::string& account) override;
    bool save(const Bytes& data, const std::string& account) override;
    bool remove(const std::string& account) override;

private:
    std::filesystem::path path() const;
    std::optional<std::map<std::string, std::string>> read() const;
    bool write(const std::map<std::string, std::string>& items) const;

    std::filesystem::path folder_;
    // Not mutable, so the const read() and write() cannot lock it; their non-const callers have
    // to.
    std::mutex mutex_;
};

}  // namespace sembrel
