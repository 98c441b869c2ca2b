#include "talvero/pages/TranscriptExport.h"

#include "talvero/pages/DateFormatter.h"

#include <QSaveFile>
#include <QString>

#include <cctype>

namespace talvero::pages {

std::string exportFileName(TimePoint createdAt, const DateEnvironment& environment) {
    std::string date = DateFormatter(environment, "yMd").format(createdAt);
    for (char& c : date) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) c = '-';
    }
    return "Talvero Vurer " + date + ".txt";
}

std::filesystem::path exportPathWithExtension(const std::filesystem::path& chosen) {
    const std::string name = chosen.filename().string();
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

std::optional<std::string> writeExportFile(const std::filesystem::path& path, const std::string& text) {
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        const std::string error = file.errorString().toStdString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString().toStdString();
    return std::nullopt;
}

}  // namespace talvero::pages
