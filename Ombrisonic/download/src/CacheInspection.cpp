#include "ombrisonic/download/CacheInspection.h"

#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/ErrorClassification.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace ombrisonic {

ModelFileError::ModelFileError(Code code, fs::path path, const std::string& message)
    : std::runtime_error(message), code_(code), path_(std::move(path)) {}

namespace DownloadUtils {

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool itemExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);  // follows links
}

bool itemOrLinkExists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::vector<std::string> sortedNames(std::vector<std::string> names) {
    // Byte order: the names in use are ASCII, where it equals scalar order.
    std::sort(names.begin(), names.end());
    return names;
}

// Removes one item; logs per the cache-repair rules. Not-found is silent.
void removeEntry(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) return;
    fs::remove_all(path, ec);
    if (!ec) {
        logger().info("Deleted corrupted cache entry at " + path.string());
    } else if (ec != std::errc::no_such_file_or_directory) {
        logger().warning("Failed to delete " + path.string() + ": " + ec.message());
    }
}

}  // namespace

bool isCompiledModelName(const std::string& name) { return endsWith(name, ".onnx"); }

std::vector<std::string> missingRequiredFiles(const fs::path& folder, const std::set<std::string>& requiredNames) {
    std::vector<std::string> missing;
    for (const auto& name : requiredNames) {
        const fs::path item = folder / name;
        bool isMissing = false;
        if (isCompiledModelName(name)) {
            try {
                validateCompiledModel(item, name);
                isMissing = itemOrLinkExists(fs::path(item.string() + ".partial"));
            } catch (const ModelFileError&) {
                isMissing = true;
            }
        } else {
            isMissing = !itemExists(item);
        }
        if (isMissing) missing.push_back(name);
    }
    return sortedNames(std::move(missing));
}

std::vector<std::string> missingFiles(const fs::path& folder, const std::set<std::string>& names) {
    std::vector<std::string> missing;
    for (const auto& name : names) {
        if (!itemExists(folder / name)) missing.push_back(name);
    }
    return sortedNames(std::move(missing));
}

void validateCompiledModel(const fs::path& model, const std::string& name) {
    std::error_code ec;
    const auto status = fs::status(model, ec);
    if (ec || status.type() == fs::file_type::not_found) {
        throw ModelFileError(ModelFileError::Code::fileNoSuchFile, model, "Model file not found: " + name);
    }
    if (status.type() != fs::file_type::regular) {
        throw ModelFileError(ModelFileError::Code::fileReadCorruptFile, model,
                             "Model path is not a regular file: " + name);
    }
    const auto size = fs::file_size(model, ec);
    if (ec || size == 0) {
        logger().error("Empty model file " + name);
        throw ModelFileError(ModelFileError::Code::fileReadCorruptFile, model, "Empty model file: " + name);
    }
}

void deleteCorruptedCacheEntries(const std::vector<std::string>& names, const fs::path& folder) {
    for (const auto& name : names) {
        removeEntry(folder / name);
        removeEntry(fs::path((folder / name).string() + ".partial"));
        removeEntry(fs::path((folder / name).string() + ".partial.etag"));
    }
}

void deleteCorruptedCache(const fs::path& folder) {
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    if (ec || status.type() == fs::file_type::not_found) return;
    fs::remove_all(folder, ec);
    if (!ec) {
        logger().info("Successfully deleted corrupted cache at " + folder.string());
    } else if (ec != std::errc::no_such_file_or_directory) {
        logger().warning("Failed to delete cache: " + ec.message());
        logger().info("Will attempt to overwrite during re-download");
    }
}

std::optional<int64_t> fileSize(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) return std::nullopt;
    if (status.type() == fs::file_type::directory) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<int64_t>(size);
}

void ensureDirectoryExists(const fs::path& target, const fs::path& boundary) {
    std::error_code ec;
    if (fs::is_directory(target, ec)) return;

    const fs::path absoluteTarget = fs::absolute(target).lexically_normal();
    const fs::path absoluteBoundary = fs::absolute(boundary).lexically_normal();
    auto isStrictlyInside = [&](const fs::path& prefix) {
        const auto relative = prefix.lexically_relative(absoluteBoundary);
        return !relative.empty() && *relative.begin() != ".." && relative != ".";
    };

    fs::path prefix = absoluteTarget.root_path();
    for (const auto& component : absoluteTarget.relative_path()) {
        if (component.empty()) continue;
        prefix /= component;
        const auto status = fs::status(prefix, ec);
        if (status.type() == fs::file_type::directory) continue;
        if (status.type() == fs::file_type::not_found || ec) {
            fs::create_directories(absoluteTarget);
            return;
        }
        if (!isStrictlyInside(prefix)) {
            throw fs::filesystem_error("A file outside the models folder blocks the folder",
                                       prefix, std::make_error_code(std::errc::not_a_directory));
        }
        logger().warning("Removing file blocking directory creation: " + prefix.string());
        fs::remove(prefix);
        fs::create_directory(prefix);
    }
}

std::string strippingSubfolder(const std::string& path, const std::optional<std::string>& subfolder) {
    if (subfolder) {
        const std::string prefix = *subfolder + "/";
        if (path.rfind(prefix, 0) == 0) return path.substr(prefix.size());
    }
    return path;
}

std::vector<std::string> undersizedFiles(const std::vector<RemoteFile>& files, const fs::path& folder,
                                         const std::optional<std::string>& subfolder) {
    std::vector<std::string> result;
    for (const auto& file : files) {
        if (file.size <= 0) continue;
        const std::string relative = strippingSubfolder(file.path, subfolder);
        std::error_code ec;
        int64_t actual = 0;
        const auto status = fs::symlink_status(folder / relative, ec);
        if (!ec && status.type() == fs::file_type::regular) {
            const auto size = fs::file_size(folder / relative, ec);
            if (!ec) actual = static_cast<int64_t>(size);
        }
        if (actual < file.size) {
            result.push_back(relative + " (" + std::to_string(actual) + "/" + std::to_string(file.size) +
                             " bytes)");
        }
    }
    return sortedNames(std::move(result));
}

}  // namespace DownloadUtils

}  // namespace ombrisonic
