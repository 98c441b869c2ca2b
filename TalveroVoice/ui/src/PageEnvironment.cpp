// The page services that reach the application's environment.
#include "talvero/ui/PageServices.h"

#include "talvero/AppEnvironment.h"
#include "talvero/pages/EnvironmentOperations.h"

namespace talvero::ui {

PageServices withEnvironmentOperations(PageServices services) {
    if (!services.env) return services;
    // The callback stored below holds the environment weakly, so services kept by a page don't
    // prolong its life; once it is gone, a correction is dropped without an error.
    const std::weak_ptr<AppEnvironment> weak = services.env;
    if (!services.learnCorrections) {
        services.learnCorrections = [weak](const std::string& recognized, const std::string& edited) {
            if (const auto env = weak.lock()) env->learnCorrections(recognized, edited);
        };
    }
    if (!services.transcribeSample) {
        // Made once and copied into the callback; when no sample recording is found, nothing is
        // transcribed.
        const pages::ShellOperations operations = pages::environmentOperations(services.env);
        services.transcribeSample = [operations] {
            if (const auto sample = operations.sampleRecordingURL()) operations.transcribeFile(*sample, nullptr);
        };
    }
    return services;
}

}  // namespace talvero::ui
