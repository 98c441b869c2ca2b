/*
 * Reads and writes whole files as raw bytes, and publishes a set of them on a fake hub. The map
 * readFolderFiles returns, file name to bytes, has the form publishFiles takes. Publishing serves
 * contents file by file while it builds the folder listings, which it serves last.
 */
#include "HubFixture.h"

#include "ombrisonic/foundation/Digest.h"

#include <fstream>

namespace dltest {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> readFolderFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = readFile(entry.path());
    }
    return files;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string sha256Hex(const std::string& bytes) { return ombrisonic::sha256Hex(bytes); }

void publishFiles(FakeHub& hub, const std::string& repoId, const std::string& revision,
                  const std::map<std::string, std::string>& files) {
    std::map<std::string, nlohmann::json> folders;
    // The root listing exists even when `files` is empty, so it is still served.
    folders[""] = nlohmann::json::array();
    for (const auto& [path, bytes] : files) {
        std::string parent;
        std::string rest = path;
        size_t slash;
        // For "a/b/c.txt" this enters "a" in the root and "a/b" in "a", leaving `parent` at "a/b"
        // for the file.
        while ((slash = rest.find('/')) != std::string::npos) {
            const std::string child = parent.empty() ? rest.substr(0, slash) : parent + "/" + rest.substr(0, slash);
            // Files sharing a folder must not enter it twice or reset its listing.
            if (!folders.count(child)) {
                folders[child] = nlohmann::json::array();
                folders[parent].push_back(FakeHub::folderEntry(child));
            }
            parent = child;
            rest = rest.substr(slash + 1);
        }
        folders[parent].push_back(FakeHub::fileEntry(path, static_cast<int64_t>(bytes.size()), "", sha256Hex(bytes)));
        hub.serveFile(repoId, revision, path, FakeFile::of(bytes));
    }
    for (const auto& [folder, entries] : folders) hub.serveTree(repoId, revision, folder, entries);
}

}  // namespace dltest
