#include "FileKeychain.h"

#include "LibSecret.h"
#include "sembrel/LinkProtocol.h"

#include <exception>
#include <string>

namespace sembrel {
namespace {

const SecretSchema* linkSecretSchema() {
    static const SecretSchema schema = {
        "com.talvero.voice.link",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

const std::string& secretServiceName() {
    static const std::string name(LinkProtocol::keychainService);
    return name;
}

// Errors are dropped without a word: no status is ever logged.
void dropSecretError(GError* error) {
    if (error) g_error_free(error);
}

class SecretServiceKeychain final : public LinkKeychain {
public:
    std::optional<Bytes> load(const std::string& account) override {
        GError* error = nullptr;
        SecretValue* value = libsecret().secret_password_lookup_binary_sync(
            linkSecretSchema(), nullptr, &error, "service", secretServiceName().c_str(), "account",
            account.c_str(), nullptr);
        dropSecretError(error);
        if (!value) return std::nullopt;
        gsize length = 0;
        const gchar* data = libsecret().secret_value_get(value, &length);
        Bytes bytes(data, data + length);
        libsecret().secret_value_unref(value);
        return bytes;
    }

    bool save(const Bytes& data, const std::string& account) override {
        remove(account);
        SecretValue* value = libsecret().secret_value_new(reinterpret_cast<const gchar*>(data.data()),
                                                          static_cast<gssize>(data.size()),
                                                          "application/octet-stream");
        GError* error = nullptr;
        const gboolean stored = libsecret().secret_password_store_binary_sync(
            linkSecretSchema(), SECRET_COLLECTION_DEFAULT, secretServiceName().c_str(), value, nullptr, &error,
            "service", secretServiceName().c_str(), "account", account.c_str(), nullptr);
        libsecret().secret_value_unref(value);
        dropSecretError(error);
        return stored == TRUE;
    }

    bool remove(const std::string& account) override {
        GError* error = nullptr;
        const gboolean removed = libsecret().secret_password_clear_sync(
            linkSecretSchema(), nullptr, &error, "service", secretServiceName().c_str(), "account", account.c_str(),
            nullptr);
        dropSecretError(error);
        return removed == TRUE;
    }
};

// True when a Secret Service answers on the session bus now; never without
// libsecret.
bool secretServiceAnswers() {
    try {
        libsecret();
    } catch (const std::exception&) {
        return false;
    }
    GError* error = nullptr;
    SecretService* service = libsecret().secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    dropSecretError(error);
    if (!service) return false;
    libsecret().g_object_unref(service);
    return true;
}

}  // namespace

std::shared_ptr<LinkKeychain> LinkKeychain::system(const std::filesystem::path& fallbackFolder) {
    if (secretServiceAnswers()) return std::make_shared<SecretServiceKeychain>();
    return file(fallbackFolder);
}

}  // namespace sembrel
