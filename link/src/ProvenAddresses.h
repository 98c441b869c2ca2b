#pragma once
// The addresses a phone proved the pairing key from, kept beside the key in
// the keychain as an item of their own (the key's item is unchanged, so
// stores written before read the same), so that after a restart a phone
// back on one of them keeps its place as it did before.

#include "sembrel/LinkKeychain.h"

#include <string>
#include <vector>

namespace sembrel::provenAddresses {

// The latest first; nothing when missing or unreadable.
std::vector<std::string> load(LinkKeychain& keychain, const std::string& keyAccount);
void save(LinkKeychain& keychain, const std::string& keyAccount, const std::vector<std::string>& addresses);
void remove(LinkKeychain& keychain, const std::string& keyAccount);

}  // namespace sembrel::provenAddresses
