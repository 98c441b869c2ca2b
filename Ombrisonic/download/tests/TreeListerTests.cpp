/*
 * Checks how HFTreeLister turns a repository tree served over HTTP into a flat list of files, and
 * how it fails. Tests put canned answers on a local FakeHub, list through the fixture's session,
 * then compare the returned files, the error, the log or the requests the hub recorded.
 * REGISTRY_URL points the lister at that hub, so answers must be in place before the listing
 * starts. The last test swaps HTTP for its own page function.
 */
#include "FakeHub.h"
#include "LogCapture.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/HFTreeLister.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using dltest::FakeHub;
using json = nlohmann::json;

// GoogleTest builds a new fixture for each test, so request counts and indices start from a fresh
// hub.
class TreeListerTest : public ::testing::Test {
protected:
    std::vector<RemoteFile> list(const std::string& folder = "", HFTreeLister::IncludeTest include = {}) {
        // An empty function would not be callable as a filter, so it becomes one that accepts
        // every path.
        if (!include) include = [](const std::string&, bool) { return true; };
        return HFTreeLister::listFiles("o/r", "main", folder, include, session);
    }
    std::string root() const { return FakeHub::treeTarget("o/r", "main", ""); }

    // Must stay declared before env, whose initialiser calls hub.baseURL(); members are built in
    // declaration order.
    FakeHub hub;
    ScopedEnvironment env{{{"REGISTRY_URL", hub.baseURL()}}};
    HubSession session{SessionConfiguration{}};
};

TEST_F(TreeListerTest, EmptyFolderMakesOneRequest) {
    hub.serveTree("o/r", "main", "", json::array());
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(hub.requests().size(), 1u);
    EXPECT_EQ(hub.requests()[0].target, "/api/models/o/r/tree/main");
    EXPECT_FALSE(hub.requests()[0].header("authorization"));
}

// Eight entries go in and four come out: the symlink, the two without a type and the path climbing
// out with ".." are dropped. A null "lfs" still counts as present, so the "top" oid beside it is
// not taken as a git blob id. Size 1.0 becomes 1, while 2.5 and the string "12" become -1, the
// mark for an unknown size.
TEST_F(TreeListerTest, EntriesGiveSizesAndContentIds) {
    hub.serveTree("o/r", "main", "",
                  json::array({
                      {{"type", "file"}, {"path", "lfs.onnx"}, {"size", 10}, {"oid", "top"}, {"lfs", {{"oid", "sha"}}}},
                      {{"type", "file"}, {"path", "nulllfs.onnx"}, {"size", 1.0}, {"oid", "top"}, {"lfs", nullptr}},
                      {{"type", "file"}, {"path", "blob.json"}, {"size", 2.5}, {"oid", "git"}},
                      {{"type", "file"}, {"path", "bare.txt"}, {"size", "12"}},
                      {{"type", "symlink"}, {"path", "odd"}},
                      {{"path", "notype"}},
                      json::object(),
                      {{"type", "file"}, {"path", "../escape.bin"}, {"size", 1}},
                  }));
    using ID = RemoteFile::ContentID;
    EXPECT_EQ(list(), (std::vector<RemoteFile>{
                          {"lfs.onnx", 10, ID::lfsSHA256("sha")},
                          {"nulllfs.onnx", 1, std::nullopt},
                          {"blob.json", -1, ID::gitBlobSHA1("git")},
                          {"bare.txt", -1, std::nullopt},
                      }));
}

// "sub/b" has to appear between "a" and "z", so a folder is expanded where it stands, not after
// its siblings. The zero count shows that a rejected folder is never even requested.
TEST_F(TreeListerTest, DescendsDepthFirstIntoAcceptedFolders) {
    hub.serveTree("o/r", "main", "",
                  json::array({FakeHub::fileEntry("a", 1), FakeHub::folderEntry("sub"),
                               FakeHub::folderEntry("skip"), FakeHub::fileEntry("z", 1)}));
    hub.serveTree("o/r", "main", "sub", json::array({FakeHub::fileEntry("sub/b", 1)}));
    const auto files = list("", [](const std::string& path, bool) { return path != "skip"; });
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"a", "sub/b", "z"}));
    EXPECT_EQ(hub.count(FakeHub::treeTarget("o/r", "main", "skip")), 0u);
}

// The root links to page 2 and page 2 links back to the root. Both files are kept, and the repeat
// ends the listing with a warning, not an error or a third request. The two links also cover rel
// with and without quotes.
TEST_F(TreeListerTest, FollowsPagesAndStopsWhenACursorRepeats) {
    const std::string page2 = root() + "?cursor=2";
    hub.answer(root(), {dltest::HubAnswer{200, {{"Link", "<" + hub.baseURL() + page2 + ">; rel=\"next\""}},
                                          json::array({FakeHub::fileEntry("p1", 1)}).dump()}});
    hub.answer(page2, {dltest::HubAnswer{200, {{"Link", "<" + hub.baseURL() + root() + ">; rel=next"}},
                                         json::array({FakeHub::fileEntry("p2", 1)}).dump()}});
    // Has to exist before list() runs to catch the warning.
    dltest::LogCapture logs;
    EXPECT_EQ(list().size(), 2u);
    EXPECT_EQ(hub.requests().size(), 2u);
    EXPECT_TRUE(logs.contains("Pagination cursor for repo root repeats " + hub.baseURL() + root() +
                              "; stopping after 2 page(s)."));
}

TEST_F(TreeListerTest, SelfLinkStopsAfterOnePage) {
    hub.answer(root(), {dltest::HubAnswer{200, {{"Link", "<" + hub.baseURL() + root() + ">; rel=next"}},
                                          json::array({FakeHub::fileEntry("p1", 1)}).dump()}});
    dltest::LogCapture logs;
    EXPECT_EQ(list().size(), 1u);
    EXPECT_EQ(logs.countStartingWith("Pagination cursor for repo root repeats"), 1u);
    EXPECT_EQ(logs.find("Pagination")->level, AppLogger::Level::warning);
}

// An empty message in a row means only the error kind is checked. The same 404 gives different
// kinds by body: invalidResponse for an error object, downloadFailed for an array. With status
// 200, "[1]" is still refused because its element is not an object.
TEST_F(TreeListerTest, StatusAndBodyTable) {
    struct Case {
        std::string folder;
        dltest::HubAnswer answer;
        DownloadError::Case kind;
        std::string message;
    };
    const Case cases[] = {
        {"", {429, {}, "[]"}, DownloadError::Case::rateLimited,
         "Hugging Face rate limit encountered: Rate limited while listing files (HTTP 429)"},
        {"models", {503, {}, "[]"}, DownloadError::Case::rateLimited,
         "Hugging Face rate limit encountered: Rate limited while listing files in models (HTTP 503)"},
        {"", {404, {}, "{\"error\":\"x\"}"}, DownloadError::Case::invalidResponse, ""},
        {"", {500, {{"Content-Type", "text/html"}}, "<!doctype html><p>down</p>"},
         DownloadError::Case::htmlErrorResponse, ""},
        {"", {200, {}, "[1]"}, DownloadError::Case::invalidResponse, ""},
        // An error status is never a listing, even with a JSON array body.
        {"", {404, {}, "[{\"type\":\"file\",\"path\":\"x\"}]"}, DownloadError::Case::downloadFailed, ""},
    };
    for (const auto& c : cases) {
        // Several rows share the root target, so each listing depends on getting the answer set
        // just before it.
        hub.answer(FakeHub::treeTarget("o/r", "main", c.folder), {c.answer});
        try {
            list(c.folder);
            FAIL() << c.answer.status;
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.answer.status;
            if (!c.message.empty()) {
                EXPECT_EQ(e.errorDescription(), c.message);
            }
        }
    }
}

// The root page has already yielded "a" when "sub" answers 429; the caller gets the exception, not
// a partial list.
TEST_F(TreeListerTest, FailingSubfolderFailsTheWholeListing) {
    hub.serveTree("o/r", "main", "", json::array({FakeHub::fileEntry("a", 1), FakeHub::folderEntry("sub")}));
    hub.answer(FakeHub::treeTarget("o/r", "main", "sub"), {dltest::HubAnswer{429, {}, "[]"}});
    EXPECT_THROW(list(), DownloadError);
}

TEST_F(TreeListerTest, NotJsonIsAnInvalidResponse) {
    // The last body is well-formed JSON whose number overflows a double. nlohmann::json reports
    // that as out_of_range, not parse_error, so handling parse errors alone would let it through
    // as a foreign exception.
    for (const char* body : {"not json", "[{\"path\": \"a\"", "[1e999999]"}) {
        hub.answer(root(), {dltest::HubAnswer{200, {}, body}});
        try {
            list();
            FAIL() << body;
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.kind(), DownloadError::Case::invalidResponse) << body;
        }
    }
}

TEST_F(TreeListerTest, OfflineModeFailsBeforeAnyRequest) {
    DownloadUtils::setOfflineMode(true);
    try {
        list();
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.subject(), "listTree(/api/models/o/r/tree/main)");
    }
    // The mode is set on DownloadUtils, not on the session, so it would outlast this test.
    DownloadUtils::setOfflineMode(false);
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(TreeListerTest, TokenIsSentToTheRegistry) {
    // The fixture's session already exists here, so the test passes only if the token is read
    // after the session is built.
    ScopedEnvironment withToken({{"REGISTRY_URL", hub.baseURL()}, {"HF_TOKEN", "t0k"}});
    hub.serveTree("o/r", "main", "", json::array());
    list();
    EXPECT_EQ(hub.requests()[0].header("authorization"), "Bearer t0k");
}

// The registry stays at hub while the next link leads to a second server. The page is still
// fetched, but the token must not travel with it.
TEST_F(TreeListerTest, PageFromAnotherOriginGetsNoToken) {
    FakeHub other;
    ScopedEnvironment withToken({{"REGISTRY_URL", hub.baseURL()}, {"HF_TOKEN", "t0k"}});
    hub.answer(root(), {dltest::HubAnswer{200, {{"Link", "<" + other.baseURL() + "/page2>; rel=next"}}, "[]"}});
    other.answer("/page2", {dltest::HubAnswer{200, {}, "[]"}});
    list();
    // Stops the test before the next line dereferences a request that never came.
    ASSERT_TRUE(other.last("/page2"));
    EXPECT_FALSE(other.last("/page2")->header("authorization"));
}

TEST_F(TreeListerTest, NestingIsBounded) {
    // Every folder names a deeper one: the listing must give up, not recurse forever.
    HFTreeLister::PageFetch fetch = [](const std::string& url) {
        HttpBody body;
        body.response.statusCode = 200;
        const auto pos = url.find("/tree/main");
        // "/tree/main" has 10 characters, and the eleventh skipped is the slash. A URL ending in
        // "/tree/main/d" gives "d" and is answered with folder "d/d"; one ending at "main" gives
        // "" and is answered with "d".
        const std::string folder = url.size() > pos + 10 ? url.substr(pos + 11) : "";
        body.bytes = json::array({FakeHub::folderEntry(folder.empty() ? "d" : folder + "/d")}).dump();
        return body;
    };
    EXPECT_THROW(HFTreeLister::listFilesWith("o/r", "main", "", [](const std::string&, bool) { return true; }, fetch),
                 DownloadError);
}

}  // namespace
}  // namespace ombrisonic
