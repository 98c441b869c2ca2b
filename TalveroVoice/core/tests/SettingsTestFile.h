#pragma once
// A settings file in a scratch folder, opened afresh as each launch would.

#include "talvero/SettingsStore.h"

#include "TestSupport.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace tvtest {

class SettingsFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return scratch_ / "config" / "settings.ini"; }
    // A fresh backend on the same file, as the next launch would have.
    std::shared_ptr<talvero::IniUserDefaults> backend() const {
        return std::make_shared<talvero::IniUserDefaults>(file());
    }
    std::unique_ptr<talvero::SettingsStore> launch() const {
        return std::make_unique<talvero::SettingsStore>(backend());
    }

    QStringList storedKeys() const {
        QSettings ini(QString::fromStdString(file().string()), QSettings::IniFormat);
        QStringList keys = ini.allKeys();
        keys.sort();
        return keys;
    }
    // The JSON data stored under a key; null when there is none.
    nlohmann::json storedJSON(const std::string& key) const {
        return nlohmann::json::parse(backend()->dataValue(key).value_or("null"));
    }

    ScratchDir scratch_;
};

}  // namespace tvtest
