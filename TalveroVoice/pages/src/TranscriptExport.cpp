/*
 * Builds the name, path and text of a transcript export and writes it to disk. The name comes from
 * the record's creation date, the path gains a .txt ending if it lacks one, and the text holds the
 * cleaned transcript followed by the raw one. writeExportFile() replaces the target only when
 * everything has been written, and otherwise returns a message that explains the failure.
 */
#include "talvero/pages/TranscriptExport.h"

#include "talvero/pages/DateFormatter.h"

#include "talvero/ShownFileName.h"

#include <QSaveFile>
#include <QString>

#include <unistd.h>

#include <cctype>

namespace talvero::pages {

std::string exportFileName(TimePoint createdAt, const DateEnvironment& environment) {
    std::string date = DateFormatter(environment, "yMd").format(createdAt);
    for (char& c : date) {
        // Compared as unsigned so that bytes of multi-byte UTF-8 characters, which may be negative
        // as char, are not taken for control characters. A date part such as a/b becomes a-b,
        // since a separator would split the file name.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) c = '-';
    }
    return "Talvero Vurer " + date + ".txt";
}

std::filesystem::path exportPathWithExtension(const std::filesystem::path& chosen) {
    const std::string name = chosen.filename().string();
    // Something must stand before the ending, so a file named just ".txt" gets a second one.
    // "notes.TXT" is kept, and "notes.md" becomes "notes.md.txt" because the ending is added, not
    // swapped.
    if (name.size() > 4) {
        std::string ending = name.substr(name.size() - 4);
        for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ending == ".txt") return chosen;
    }
    std::filesystem::path withExtension = chosen;
    withExtension += ".txt";
    return withExtension;
}

std::string exportText(const TranscriptRecord& record, const DateEnvironment& environment) {
    return DateFormatter(environment, "yMdjmm").format(record.createdAt.get()) + "\n\n" + record.text.get() +
           "\n\n--- Raw transcript ---\n" + record.rawText.get();
}

namespace {

// Why nothing could be written at `path`, in words: what the folder is, else
// what the system said.
std::string exportProblem(const std::filesystem::path& path, const QString& systemSays) {
    std::error_code error;
    // A bare file name has no parent path, which means the current folder.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const auto status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status)) return "the folder is not there";
    if (!std::filesystem::is_directory(status)) return "the place chosen is a file, not a folder";
    // The file is written beside itself first and moved into place, so the folder must take new files.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder is read-only for you";
    // Used when the folder itself looks fine, so the cause lies elsewhere, such as a full disk.
    std::string said = systemSays.toStdString();
    return said.empty() ? std::string("the disk refused it") : said;
}

std::string exportFailure(const std::filesystem::path& path, const QString& systemSays) {
    // Empty for a bare name or a file directly under the root. The message then leaves out the
    // folder.
    const std::string folder = path.parent_path().filename().string();
    return "\u201C" + shownFileName(path.filename().string()) + "\u201D could not be saved" +
           (folder.empty() ? std::string() : " in \u201C" + shownFileName(folder) + "\u201D") + ": " +
           exportProblem(path, systemSays) +
           ". Nothing was written. Choose another folder, such as your home or Documents folder, and export again.";
}

}  // namespace

std::optional<std::string> writeExportFile(const std::filesystem::path& path, const std::string& text) {
    // QSaveFile writes to a temporary file and puts it in place on commit(), so an existing export
    // survives a failed attempt.
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly)) return exportFailure(path, file.errorString());
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        // The reason is copied before cancelWriting(), so that call cannot affect it. A short
        // write counts as a failure too.
        const QString error = file.errorString();
        file.cancelWriting();
        return exportFailure(path, error);
    }
    // Until this succeeds nothing has appeared under the chosen name. An empty result means the
    // file was saved.
    if (!file.commit()) return exportFailure(path, file.errorString());
    return std::nullopt;
}

}  // namespace talvero::pages
