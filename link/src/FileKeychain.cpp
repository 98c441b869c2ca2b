/*
 * Keeps secrets by account in one JSON file, as base64 since JSON strings cannot hold arbitrary
 * bytes. save and remove read the whole file, change the map and write it whole again, holding
 * mutex_ throughout so that one change does not undo another; read and write take no lock
 * themselves.
 */
#include "FileKeychain.h"

#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkProtocol.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>

namespace sembrel {

const char* LinkKeychain::fileName() { return "com.talvero.voice.link.keys"; }

std::shared_ptr<LinkKeychain> LinkKeychain::file(const std::filesystem::path& folder) {
    return std::make_shared<FileKeychain>(folder);
}

FileKeychain::FileKeychain(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FileKeychain::path() const { return folder_ / LinkKeychain::fileName(); }

std::optional<std::map<std::string, std::string>> FileKeychain::read() const {
    std::map<std::string, std::string> items;
    std::ifstream in(path(), std::ios::binary);
    if (!in) return items;  // no file: no items
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const auto json = nlohmann::json::parse(text);
        // A file of another service counts as unreadable. So does one with no items or with a
        // value that is not a string: those throw and end in the catch.
        if (json.value("service", "") != LinkProtocol::keychainService) return std::nullopt;
        for (const auto& [account, value] : json.at("items").items()) items[account] = value.get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // unreadable: treat as failure, never overwrite blindly
    }
    return items;
}

bool FileKeychain::write(const std::map<std::string, std::string>& items) const {
    std::error_code ec;
    // Only a folder made here gets mode 0700; one that exists keeps its own.
    if (!std::filesystem::exists(folder_, ec)) {
        std::filesystem::create_directories(folder_, ec);
        if (ec) return false;
        ::chmod(folder_.c_str(), 0700);
    }
    nlohmann::json json = {{"service", LinkProtocol::keychainService}, {"items", items}};
    const std::string text = json.dump();

    std::random_device rd;
    const auto temporary = folder_ / (std::string(LinkKeychain::fileName()) + ".tmp-" + std::to_string(rd()));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    // A write may take only part: of 100 bytes, 60 may go first, and the next turn offers the
    // other 40. An interrupted write is repeated; another that writes nothing ends the loop as a
    // failure.
    while (ok && done < text.size()) {
        const auto n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // Synced before the rename, so that the real name does not come to stand for contents not yet
    // on disk.
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // A rename within one folder replaces the file in one step: a reader sees the old items or the
    // new, and if an earlier step failed the old file is untouched.
    if (ok) ok = ::rename(temporary.c_str(), path().c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

std::optional<Bytes> FileKeychain::load(const std::string& account) {
    std::lock_guard lock(mutex_);
    const auto items = read();
    if (!items) return std::nullopt;
    const auto it = items->find(account);
    if (it == items->end()) return std::nullopt;
    return LinkCrypto::base64Decode(it->second);
}

bool FileKeychain::save(const Bytes& data, const std::string& account) {
    std::lock_guard lock(mutex_);
    auto items = read();
    if (!items) items.emplace();  // an unreadable file is replaced by a good one
    (*items)[account] = LinkCrypto::base64Encode(data);
    return write(*items);
}

// False also when the account was not there, and then nothing is written.
bool FileKeychain::remove(const std::string& account) {
    std::lock_guard lock(mutex_);
    auto items = read();
    if (!items || items->erase(account) == 0) return false;
    return write(*items);
}

}  // namespace sembrel
