#pragma once
// Which entries of a hub listing a download takes. Pure functions over
// repository paths ("/"-separated, from the repository root); they never fail.
// A compiled model is a ".onnx" file; ".mlmodelc" and ".mlpackage" folders
// are still recognised as model bundles.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ombrisonic::DownloadUtils {

using SkipTest = std::function<bool(const std::string& path)>;

// True without a skip test; otherwise !skip(path), for folders and files alike.
bool includeUnlessSkipped(const std::string& path, bool isFolder, const SkipTest& skip);

// Whether a listed entry is, lies in or leads to an inventoried bundle or
// file; paths of the sets are relative to the inventoried folder, and
// `strippedPrefix` + "/" is removed from `path` first.
bool isInventoriedEntry(const std::string& path, bool isFolder, const std::optional<std::string>& strippedPrefix,
                        const std::set<std::string>& bundles, const std::set<std::string>& files);

// Whether a listed entry belongs to the models `names` (patterns, usually
// name + "/") of a repository, optionally inside the folder `variant`;
// `extras` also takes ".json" and ".txt" files outside a variant.
bool isWantedModelEntry(const std::string& path, bool isFolder, const std::optional<std::string>& variant,
                        const std::vector<std::string>& names, bool extras);

// Whether the entry is one of `listed`, lies under one, or (a folder) leads to one.
bool isUnderListedPaths(const std::string& path, bool isFolder, const std::vector<std::string>& listed);

// A plain file (not a model) whose last path component is not in `names`.
bool isUnlistedPlainFile(const std::string& path, const std::set<std::string>& names);
std::set<std::string> unlistedPlainFiles(const std::set<std::string>& paths, const std::set<std::string>& names);

// The paths without "/".
std::set<std::string> topLevelPaths(const std::set<std::string>& paths);

// The text after the last "/" (a trailing "/" dropped first).
std::string lastPathComponent(const std::string& path);

// A model file or bundle, or something inside a bundle.
bool isModelPath(const std::string& path);

}  // namespace ombrisonic::DownloadUtils

namespace ombrisonic::DownloadUtils {

// A listed path that can be joined to a repository folder without leaving it:
// relative, no "." or ".." component, no empty component, no backslash, no NUL.
bool isSafeRepositoryPath(const std::string& path);

}  // namespace ombrisonic::DownloadUtils
