/*
 * Decides by path alone which entries of a repository listing are wanted, and checks that a path
 * is a plain relative one. Folders and files follow different rules: a folder is also accepted
 * when it is merely a parent of something wanted, because a walk must enter it to get there.
 * Matching is by text with '/' as separator and minds case. Nothing here touches the disk or keeps
 * state.
 */
#include "ombrisonic/download/IncludeRules.h"

namespace ombrisonic::DownloadUtils {

namespace {

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool ruleEndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A model itself: a ".onnx" file or a Core ML bundle folder.
bool isModelName(const std::string& path) {
    return ruleEndsWith(path, ".onnx") || ruleEndsWith(path, ".mlmodelc") || ruleEndsWith(path, ".mlpackage");
}

// A function of a multi-function model: "Name.F.onnx" belongs to "Name.onnx".
bool isFunctionFileOf(const std::string& path, std::string name) {
    while (!name.empty() && name.back() == '/') name.pop_back();
    // For the name "Enc.onnx" the stem is "Enc.", and "Enc.decode.onnx" leaves "decode", which is
    // accepted. "Enc.a.b.onnx" leaves "a.b" and is refused for its dot.
    if (!ruleEndsWith(name, ".onnx") || !ruleEndsWith(path, ".onnx")) return false;
    const std::string stem = name.substr(0, name.size() - 5) + ".";
    // "Enc.onnx" itself has 8 characters against 4 + 5 and fails here. The test also keeps the
    // unsigned subtraction below from wrapping.
    if (!startsWith(path, stem) || path.size() <= stem.size() + 5) return false;
    const std::string function = path.substr(stem.size(), path.size() - stem.size() - 5);
    return function.find('/') == std::string::npos && function.find('.') == std::string::npos;
}

bool matchesSomeName(const std::string& path, const std::vector<std::string>& names, bool isFolder) {
    for (const auto& name : names) {
        // A bare prefix with no separator: the name "Enc" also takes "Encoder.onnx". A name that
        // ends in '/' limits the match to that folder's content.
        if (startsWith(path, name)) return true;
        if (!isFolder && isFunctionFileOf(path, name)) return true;
        // A folder "a" is wanted for the name "a/b.onnx" because the walk must pass through it. A
        // file matches a name that differs only by a trailing '/'.
        if (isFolder ? startsWith(name, path + "/") : name == path + "/") return true;
    }
    return false;
}

}  // namespace

bool isModelPath(const std::string& path) {
    return isModelName(path) || path.find(".mlmodelc/") != std::string::npos ||
           path.find(".mlpackage/") != std::string::npos;
}

std::string lastPathComponent(const std::string& path) {
    // Trailing slashes go first so that "a/b/" gives "b" rather than an empty name.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool includeUnlessSkipped(const std::string& path, bool /*isFolder*/, const SkipTest& skip) {
    // An empty skip test includes everything.
    return !skip || !skip(path);
}

bool isInventoriedEntry(const std::string& path, bool isFolder, const std::optional<std::string>& strippedPrefix,
                        const std::set<std::string>& bundles, const std::set<std::string>& files) {
    std::string relative = path;
    // Bundles and files are named relative to the prefix. A path outside the prefix is compared as
    // it stands.
    if (strippedPrefix && startsWith(path, *strippedPrefix + "/")) relative = path.substr(strippedPrefix->size() + 1);

    bool matched = false;
    for (const auto& bundle : bundles) {
        // An empty bundle name stands for the whole tree. The added "/" keeps "Enc.mlmodelc" from
        // also taking "Enc.mlmodelc2".
        if (bundle.empty() || bundle == relative || startsWith(relative, bundle + "/")) {
            matched = true;
            break;
        }
        // A parent of a bundle has to be entered, though it is no part of the bundle itself.
        if (isFolder && startsWith(bundle, relative + "/")) return true;
    }
    if (files.count(relative) > 0) return true;
    if (!isFolder) return matched;
    for (const auto& file : files) {
        if (startsWith(file, relative + "/")) return true;
    }
    return matched;
}

bool isWantedModelEntry(const std::string& path, bool isFolder, const std::optional<std::string>& variant,
                        const std::vector<std::string>& names, bool extras) {
    if (isFolder) {
        if (!variant) return names.empty() || matchesSomeName(path, names, true);
        // A bundle folder must match a name even when it lies inside the variant's folder; the
        // general variant rule below would let in every bundle there.
        if (isModelPath(path) && !names.empty()) {
            for (const auto& name : names) {
                // The '/' is added to the path so that a name written as "v/Enc.mlmodelc/" matches
                // the folder "v/Enc.mlmodelc".
                if (startsWith(path + "/", name) || startsWith(name, path + "/")) return true;
            }
            return false;
        }
        if (path == *variant || startsWith(path, *variant + "/")) return true;
        if (names.empty()) return false;
        return matchesSomeName(path, names, true);
    }
    if (!variant) {
        if (names.empty()) return true;
        if (matchesSomeName(path, names, false)) return true;
        return extras && (ruleEndsWith(path, ".json") || ruleEndsWith(path, ".txt"));
    }
    // Stricter than for folders: a folder outside the variant may be entered for a name's sake,
    // but a file outside it is not taken.
    if (!startsWith(path, *variant + "/")) return false;
    if (names.empty()) return true;
    // A model file matches its own pattern (name + "/") as well as a prefix.
    if (matchesSomeName(path, names, false)) return true;
    // Must precede the suffix test. Bundles contain .json and .bin files of their own, and those
    // of an unwanted model would otherwise pass as side files.
    if (isModelPath(path)) return false;
    return ruleEndsWith(path, ".json") || ruleEndsWith(path, ".model") || ruleEndsWith(path, ".bin");
}

bool isUnderListedPaths(const std::string& path, bool isFolder, const std::vector<std::string>& listed) {
    for (const auto& entry : listed) {
        if (path == entry || startsWith(path, entry + "/")) return true;
        // Lets the walk go down through the parents of a listed entry.
        if (isFolder && startsWith(entry, path + "/")) return true;
    }
    return false;
}

bool isUnlistedPlainFile(const std::string& path, const std::set<std::string>& names) {
    // A model is never reported as unlisted, whatever the names say; only the last component of
    // other files is looked up.
    if (isModelName(path)) return false;
    return names.count(lastPathComponent(path)) == 0;
}

std::set<std::string> unlistedPlainFiles(const std::set<std::string>& paths, const std::set<std::string>& names) {
    std::set<std::string> result;
    for (const auto& path : paths) {
        if (isUnlistedPlainFile(path, names)) result.insert(path);
    }
    return result;
}

std::set<std::string> topLevelPaths(const std::set<std::string>& paths) {
    std::set<std::string> result;
    for (const auto& path : paths) {
        if (path.find('/') == std::string::npos) result.insert(path);
    }
    return result;
}

}  // namespace ombrisonic::DownloadUtils

namespace ombrisonic::DownloadUtils {

bool isSafeRepositoryPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        const std::string component = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Each component is checked by itself, so "a..b" passes while "a/../b" does not. Empty
        // components are refused too, which rules out "a//b" and a trailing slash.
        if (component.empty() || component == "." || component == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

}  // namespace ombrisonic::DownloadUtils
