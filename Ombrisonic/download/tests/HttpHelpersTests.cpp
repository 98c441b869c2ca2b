/*
 * Tests the helpers that read hub responses and prepare requests: retry delays, paging links,
 * detection of markup in place of JSON, token lookup, the authorization header and path encoding.
 * Response tests feed in a hand-made HttpResponse or body text, so no network is involved. Token
 * tests set variables through ScopedEnvironment, which must stay in scope while the lookup runs.
 */
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <ctime>

namespace ombrisonic {
namespace {

HttpResponse withHeader(const std::string& name, const std::string& value) {
    HttpResponse response;
    response.statusCode = 200;
    response.headers.set(name, value);
    return response;
}

// Formats a time as an HTTP date in GMT, which takes 29 characters plus the terminator and so fits
// the buffer. The day and month names come from the current C locale, which is English unless a
// program changes it.
std::string httpDate(std::time_t when) {
    char text[64];
    std::tm parts{};
    gmtime_r(&when, &parts);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

// Retry-After may hold a number or a date. Negative numbers and nan become 0, while unreadable
// text, a leading space or an absent header give nullopt, so callers can tell "retry now" from "no
// hint".
TEST(HttpHelpersTest, RetryAfterSeconds) {
    EXPECT_EQ(DownloadUtils::retryAfterSeconds(withHeader("Retry-After", "120")), 120.0);
    EXPECT_EQ(DownloadUtils::retryAfterSeconds(withHeader("Retry-After", "-5")), 0.0);
    EXPECT_EQ(DownloadUtils::retryAfterSeconds(withHeader("Retry-After", "1.5")), 1.5);
    EXPECT_EQ(DownloadUtils::retryAfterSeconds(withHeader("Retry-After", "nan")), 0.0);
    EXPECT_EQ(DownloadUtils::retryAfterSeconds(withHeader("Retry-After", "soon")), std::nullopt);
    EXPECT_EQ(DownloadUtils::retryAfterSeconds(withHeader("Retry-After", " 5")), std::nullopt);
    EXPECT_EQ(DownloadUtils::retryAfterSeconds(HttpResponse{}), std::nullopt);

    const auto ahead = DownloadUtils::retryAfterSeconds(withHeader("Retry-After", httpDate(std::time(nullptr) + 10)));
    ASSERT_TRUE(ahead);
    // The date has whole seconds only, so up to a second is lost against the real clock, plus the
    // running time of the test. The tolerance of 1.5 covers that.
    EXPECT_NEAR(*ahead, 10.0, 1.5);
    // A date in the past is still a valid hint, so it gives 0 and not nullopt.
    EXPECT_EQ(DownloadUtils::retryAfterSeconds(withHeader("Retry-After", httpDate(std::time(nullptr) - 100))), 0.0);
}

TEST(HttpHelpersTest, NextPageURL) {
    struct Case {
        std::string link;
        std::optional<std::string> next;
    };
    // The relation is matched without regard to case, with or without quotes, and may be one word
    // in a list such as "prev next". It may also sit on a later link, as in the second row, where
    // the URL keeps its own upper-case P. A target without angle brackets or one that is not a URL
    // gives nullopt.
    const Case cases[] = {
        {"<https://hub.test/api?cursor=2>; rel=\"next\"", "https://hub.test/api?cursor=2"},
        {"<https://hub.test/p1>; rel=prev, <https://hub.test/P2>; REL=Next", "https://hub.test/P2"},
        {"<https://hub.test/p1>; rel=\"prev next\"", "https://hub.test/p1"},
        {"<https://hub.test/p1>; rel=prev", std::nullopt},
        {"https://hub.test/p1; rel=next", std::nullopt},
        {"<not a url>; rel=next", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadUtils::nextPageURL(withHeader("Link", c.link)), c.next) << c.link;
    EXPECT_EQ(DownloadUtils::nextPageURL(HttpResponse{}), std::nullopt);
}

// Leading whitespace and letter case are ignored, and an XML prologue counts as markup. JSON and
// empty input do not.
TEST(HttpHelpersTest, LooksLikeHTML) {
    EXPECT_TRUE(DownloadUtils::looksLikeHTML("\n  <!DOCTYPE HTML><html>"));
    EXPECT_TRUE(DownloadUtils::looksLikeHTML("<?xml version=\"1.0\"?>"));
    EXPECT_TRUE(DownloadUtils::looksLikeHTML("<HTML>"));
    EXPECT_FALSE(DownloadUtils::looksLikeHTML("[{\"path\":\"a\"}]"));
    EXPECT_FALSE(DownloadUtils::looksLikeHTML(""));
    // Only the first 512 bytes count.
    EXPECT_FALSE(DownloadUtils::looksLikeHTML(std::string(600, ' ') + "<html>"));
}

TEST(HttpHelpersTest, EnsureNotHTMLRefusesAnyMarkup) {
    try {
        DownloadUtils::ensureNotHTML("  <error><message>" + std::string(200, 'x') + "</message></error>", "models");
        FAIL() << "expected htmlErrorResponse";
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Case::htmlErrorResponse);
        EXPECT_EQ(e.subject(), "models");
        // The snippet is cut to 100 characters from a body of more than 200. The next check shows
        // that the two leading spaces are dropped first.
        EXPECT_EQ(e.detail().size(), 100u);
        EXPECT_EQ(e.detail().rfind("<error>", 0), 0u);
    }
    EXPECT_NO_THROW(DownloadUtils::ensureNotHTML("[]", ""));
    // Not UTF-8 and not HTML: accepted; not UTF-8 but HTML: empty snippet.
    EXPECT_NO_THROW(DownloadUtils::ensureNotHTML("\xff\xfe[", ""));
    try {
        DownloadUtils::ensureNotHTML("<html>\xff", "");
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.detail(), "");
    }
}

TEST(HttpHelpersTest, TokenOrderAndEmptyValues) {
    {
        ScopedEnvironment env({{"HUGGING_FACE_HUB_TOKEN", "second"}, {"HUGGINGFACEHUB_API_TOKEN", "third"}});
        // HUGGING_FACE_HUB_TOKEN takes precedence over HUGGINGFACEHUB_API_TOKEN.
        EXPECT_EQ(hubAccessToken(), "second");
    }
    {
        ScopedEnvironment env({{"HF_TOKEN", ""}, {"HUGGING_FACE_HUB_TOKEN", "real"}});
        // A variable that is set but empty still wins; the lookup does not fall through to "real".
        EXPECT_EQ(hubAccessToken(), "");
    }
    {
        ScopedEnvironment env({});
        EXPECT_EQ(hubAccessToken(), std::nullopt);
    }
}

TEST(HttpHelpersTest, BearerTokenOnlyForTheRegistryOrigin) {
    ScopedEnvironment env({{"REGISTRY_URL", "https://hub.test"}, {"HF_TOKEN", "secret"}});
    struct Case {
        std::string url;
        bool authorised;
    };
    // The origin is scheme, host and port together. Host case is ignored and 443 is the default
    // port for https, so the second row matches. Plain http, port 8443 and a longer host that
    // merely begins with hub.test each lose the token.
    const Case cases[] = {
        {"https://hub.test/api/models/a/b/tree/main", true},
        {"https://HUB.test:443/x", true},
        {"http://hub.test/x", false},
        {"https://hub.test:8443/x", false},
        {"https://cdn.other.test/x", false},
        {"https://hub.test.evil.test/x", false},
    };
    for (const auto& c : cases) {
        const auto request = ModelHub::authorisedRequest(c.url, 1800);
        EXPECT_EQ(request.headers.value("Authorization").has_value(), c.authorised) << c.url;
        if (c.authorised) {
            // Reading the header back in lower case shows that lookup by name ignores case.
            EXPECT_EQ(request.headers.value("authorization"), "Bearer secret");
        }
        // The timeout is passed through whether or not the token was added.
        EXPECT_EQ(request.timeoutSeconds, 1800);
    }
}

TEST(HttpHelpersTest, EmptyTokenStillSendsTheHeader) {
    ScopedEnvironment env({{"REGISTRY_URL", "https://hub.test"}, {"HF_TOKEN", ""}});
    // Follows from an empty token being a value and not an absence: the header is present with
    // nothing after "Bearer ".
    EXPECT_EQ(ModelHub::authorisedRequest("https://hub.test/x", 1).headers.value("Authorization"), "Bearer ");
}

// Slashes stay as separators, while '#' and '?' are escaped because they would otherwise begin a
// fragment or query. Text outside ASCII is escaped byte by byte, so one two-byte UTF-8 character
// becomes %C3%A9.
TEST(HttpHelpersTest, PercentEncodedPath) {
    EXPECT_EQ(DownloadUtils::percentEncodedPath("a b/c#d?.onnx"), "a%20b/c%23d%3F.onnx");
    EXPECT_EQ(DownloadUtils::percentEncodedPath("dulm-3.0/Encoder.onnx"), "dulm-3.0/Encoder.onnx");
    EXPECT_EQ(DownloadUtils::percentEncodedPath("\xc3\xa9"), "%C3%A9");
}

}  // namespace
}  // namespace ombrisonic
