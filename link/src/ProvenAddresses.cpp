#include "ProvenAddresses.h"

#include <nlohmann/json.hpp>

namespace sembrel::provenAddresses {
namespace {

std::string accountOf(const std::string& keyAccount) { return keyAccount + ".addresses"; }

}  // namespace

std::vector<std::string> load(LinkKeychain& keychain, const std::string& keyAccount) {
    std::vector<std::string> addresses;
    const auto stored = keychain.load(accountOf(keyAccount));
    if (!stored) return addresses;
    try {
        const auto json = nlohmann::json::parse(stored->begin(), stored->end());
        if (!json.is_array()) return addresses;
        for (const auto& address : json) {
            if (address.is_string() && !address.get<std::string>().empty()) addresses.push_back(address.get<std::string>());
        }
    } catch (const nlohmann::json::exception&) {
        addresses.clear();
    }
    return addresses;
}

void save(LinkKeychain& keychain, const std::string& keyAccount, const std::vector<std::string>& addresses) {
    const std::string text = nlohmann::json(addresses).dump();
    keychain.save(Bytes(text.begin(), text.end()), accountOf(keyAccount));
}

void remove(LinkKeychain& keychain, const std::string& keyAccount) { keychain.remove(accountOf(keyAccount)); }

}  // namespace sembrel::provenAddresses
