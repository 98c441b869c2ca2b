/*
 * Checks where a hub session takes its proxy from and how its failures are classified. A session
 * is built from a configuration and asked for data with a request; a good answer comes back as
 * status and bytes, a failure as an exception. The classification functions read that failure
 * through std::current_exception(), so those checks have to run inside the catch block.
 */
#include "FakeHub.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/HubSession.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

TEST(HubSessionTest, DefaultConfigurationTakesTheRegistryProxies) {
    {
        ScopedEnvironment env({{"https_proxy", "http://proxy.test:3128"}});
        const auto configuration = SessionConfiguration::makeDefault();
        ASSERT_TRUE(configuration.proxies);
        EXPECT_EQ(configuration.proxies->https, (ModelRegistry::ProxyEndpoint{"proxy.test", 3128}));
        EXPECT_FALSE(configuration.proxies->http);
    }
    // The first guard has gone out of scope by now, so the two environments do not overlap.
    ScopedEnvironment none({});
    EXPECT_FALSE(SessionConfiguration::makeDefault().proxies);
}

TEST(HubSessionTest, RequestsGoThroughTheConfiguredProxy) {
    dltest::FakeHub proxy;
    // Names under .invalid do not resolve, so the answer can only come through the proxy. A
    // proxied plain HTTP request carries the absolute URL, which is why the whole URL is the key
    // here.
    proxy.answer("http://hub.invalid/api/x", {dltest::HubAnswer{200, {}, "via proxy"}});
    SessionConfiguration configuration;
    configuration.proxies = ModelRegistry::ProxyConfiguration{std::nullopt, ModelRegistry::ProxyEndpoint{"127.0.0.1", proxy.port()}};
    HubSession session(configuration);
    HttpRequest request;
    request.url = "http://hub.invalid/api/x";
    const auto body = session.data(request);
    EXPECT_EQ(body.response.statusCode, 200);
    EXPECT_EQ(body.bytes, "via proxy");
}

TEST(HubSessionTest, TransportFailuresAreClassified) {
    HubSession session(SessionConfiguration{});
    HttpRequest request;
    request.url = "http://127.0.0.1:1/nothing-listens-here";
    request.timeoutSeconds = 5;
    try {
        session.data(request);
        FAIL();
    } catch (const TransportError& e) {
        EXPECT_EQ(e.code(), TransportError::Code::cannotConnectToHost);
        EXPECT_TRUE(isTransientNetworkError(std::current_exception()));
    }
    // An unusable scheme is a TransportError too, but not a transient one.
    request.url = "ftp://127.0.0.1/file";
    try {
        session.data(request);
        FAIL();
    } catch (const TransportError& e) {
        EXPECT_FALSE(isTransientNetworkError(std::current_exception()));
    }
}

TEST(HubSessionTest, StopBeforeStartIsACancellation) {
    HubSession session(SessionConfiguration{});
    std::stop_source stop;
    // Stopped before data() begins, so the result must be a cancellation and not a refused
    // connection.
    stop.request_stop();
    HttpRequest request;
    request.url = "http://127.0.0.1:1/";
    try {
        session.data(request, stop.get_token());
        FAIL();
    } catch (...) {
        EXPECT_TRUE(isCancellationError(std::current_exception()));
    }
}

}  // namespace
}  // namespace ombrisonic
