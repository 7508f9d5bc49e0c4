// The community entries against a real HTTPS server on loopback: feed pages, shared strands,
// votes and the share upload, each answered exactly once.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/library/SSLClient.h"
#include "tests/api/EngineFixture.h"
#include "tests/parameters/StdoutCapture.h"
#include "tests/support/WebTestServer.h"

using halcyra::test::WebTestServer;
using nlohmann::json;

namespace {
// What the callbacks received; each call appends one answer.
struct Answer {
    bool ok = false;
    // Shallow copies: the char pointers inside them must not be read once onFeed has released the
    // array, so tests look only at numbers here.
    std::vector<HLCSharedStrandInfo> items;  // copies of the numbers; texts kept in `texts`
    std::vector<std::string> texts;
    int count = 0, totalPages = 0, upvotes = 0, downvotes = 0, score = 0;
    std::string text;
};
// Guards answers between whichever thread runs a callback and the test thread in waitFor.
std::mutex mutex;
std::condition_variable arrived;
std::vector<Answer> answers;

// Takes the answer by value and moves it in, so callers build it without holding the lock.
void record(Answer answer) {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(answer));
    arrived.notify_all();
}

// Everything needed is copied out before the array is handed back; on a failed page count is 0 and
// the loop never touches items.
void onFeed(bool ok, HLCSharedStrandInfo* items, int count, int totalPages) {
    Answer answer;
    answer.ok = ok;
    answer.count = count;
    answer.totalPages = totalPages;
    for (int i = 0; i < count; ++i) {
        answer.items.push_back(items[i]);
        // Joins the three texts with bars, so a strand with no author and an up vote reads
        // "s1||up". The pointers must not be null here, so a missing text has to arrive as an
        // empty string.
        answer.texts.push_back(std::string(items[i].slug) + "|" + items[i].author + "|" + items[i].userVote);
    }
    hlc_free_shared_strands(items, count);
    record(std::move(answer));
}
// The callback owns the text and frees it. A null becomes "(null)", which keeps it distinct from
// an empty text in the comparisons, and free accepts null.
void onText(bool ok, char* text) {
    Answer answer;
    answer.ok = ok;
    answer.text = text ? text : "(null)";
    std::free(text);
    record(std::move(answer));
}
void onVote(bool ok, int upvotes, int downvotes, int score, char* userVote) {
    Answer answer;
    answer.ok = ok;
    answer.upvotes = upvotes;
    answer.downvotes = downvotes;
    answer.score = score;
    // Assigned without a null check, so even a failed vote must deliver a real, possibly empty,
    // string.
    answer.text = userVote;
    std::free(userVote);
    record(std::move(answer));
}

// Waits for `n` answers in all; then a moment more to catch a second call.
std::vector<Answer> waitFor(size_t n) {
    std::unique_lock lock(mutex);
    // The predicate is tested before sleeping, so an answer that came in early is not missed.
    // After ten seconds the wait gives up and the shorter list fails the caller's size check
    // instead of hanging the run.
    arrived.wait_for(lock, std::chrono::seconds(10), [n] { return answers.size() >= n; });
    // The lock is dropped during the pause, otherwise a late second callback would block in record
    // and go unseen.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lock.lock();
    // Copied and emptied under one lock, so the next waitFor in the same test counts from zero
    // again.
    std::vector<Answer> list = answers;
    answers.clear();
    return list;
}

class Community : public testing::Test {
protected:
    void SetUp() override {
        HALCYRA_REQUIRE_SERVER(server);
        // The list is global and outlives a test, so leftovers from the previous one are dropped.
        answers.clear();
    }
    WebTestServer server;
};
}  // namespace

TEST_F(Community, FeedPagesAreReadOnceEach) {
    // The route holds the encoded query: in "a b&c" the space becomes %20 and the ampersand %26,
    // since a bare ampersand would begin another parameter. The null author and the absent texts
    // of s2 are both expected as empty strings.
    server.setRoute("/api/strands/feed?page=2&limit=20&voter_id=a%20b%26c", 200, json{
        {"strands", json::array({{{"slug", "s1"}, {"author", nullptr}, {"upvotes", 3.9}, {"user_vote", "up"}},
                                 {{"slug", "s2"}, {"title", "T"}}})},
        {"pagination", {{"total_pages", 7}}}}.dump());
    // No voter_id in the route: a null or empty voter leaves the parameter out. Without a
    // pagination object the total falls back to 1.
    server.setRoute("/api/strands/feed?page=1&limit=20", 200, R"({"strands": []})");
    server.setRoute("/api/strands/feed?page=3&limit=20", 200, R"({"strands": [{"slug": "x", "views": null}]})");
    struct Case {
        const char* name;
        int page;
        const char* voter;
        bool ok;
        int count, totalPages;
        std::vector<std::string> texts;
    } cases[] = {
        {"two strands, seven pages; the voter id is encoded", 2, "a b&c", true, 2, 7, {"s1||up", "s2||"}},
        {"an empty page counts one page", 1, nullptr, true, 0, 1, {}},
        {"a counter holding null fails the page", 3, "", false, 0, 0, {}},
        {"status 404 fails", 4, "", false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hlc_fetch_community_feed(c.page, 20, c.voter, onFeed);
        auto got = waitFor(1);
        // Exactly one: zero means the callback never came, two means it was called twice.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].ok, c.ok);
        EXPECT_EQ(got[0].count, c.count);
        EXPECT_EQ(got[0].totalPages, c.totalPages);
        EXPECT_EQ(got[0].texts, c.texts);
        // Only the page with strands has a first item to look at; its 3.9 upvotes are cut to 3,
        // not rounded to 4.
        if (c.count) {
            EXPECT_EQ(got[0].items[0].upvotes, 3);
        }
    }
    hlc_fetch_community_feed(1, 20, "", nullptr);  // no callback: no request
    // Four cases make four requests; a fifth would mean the call without a callback went out, or a
    // page was fetched twice.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(Community, SharedStrandsAndVotesAnswerOnce) {
    // The strand is JSON text inside a JSON string, and the callback gets that inner text
    // unescaped.
    server.setRoute("/api/strands/shared/ok-1", 200, R"({"strand": "{\"shaders\": {}}"})");
    server.setRoute("/api/strands/shared/gone", 404, "");
    server.setRoute("/api/strands/shared/busy", 503, "");
    server.setRoute("/api/strands/shared/num", 200, R"({"strand": 5})");
    // On success text is the strand itself, on failure the message; 404 has its own wording while
    // 503 is quoted by number.
    struct Case {
        const char* slug;
        bool ok;
        const char* text;
    } fetches[] = {
        {"ok-1", true, "{\"shaders\": {}}"},
        {"gone", false, "Strand not found"},
        {"busy", false, "Server returned status 503"},
        {"num", false, "Failed to parse strand data"},
        {"../etc", false, "Strand not found"},  // refused before any request
    };
    for (const Case& c : fetches) {
        SCOPED_TRACE(c.slug);
        hlc_fetch_shared_strand(c.slug, onText);
        auto got = waitFor(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].ok, c.ok);
        EXPECT_EQ(got[0].text, c.text);
    }
    for (const auto& request : server.requests()) EXPECT_EQ(request.path.find(".."), std::string::npos);

    // The reply says "up" although the vote sent below is "down", so the text checked must come
    // from the reply and not from the argument.
    server.setRoute("/api/strands/s1/vote", 200, R"({"upvotes": 3, "downvotes": 1, "score": 2, "user_vote": "up"})");
    hlc_vote_strand("s1", "abc", "down", onVote);
    auto got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].upvotes - got[0].downvotes, got[0].score);
    EXPECT_EQ(got[0].upvotes, 3);
    EXPECT_EQ(got[0].text, "up");
    auto vote = server.requests().back();
    EXPECT_EQ(vote.method, "POST");
    EXPECT_EQ(vote.path, "/api/strands/s1/vote");
    // Compared as whole text, so key order and the absence of spaces count too.
    EXPECT_EQ(vote.body, R"({"vote":"down","voter_id":"abc"})");
    EXPECT_EQ(vote.header("User-Agent"), "halcyra-app/1.0");

    hlc_vote_strand("missing", "abc", "up", onVote);  // 404
    got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].text, "");
}

TEST_F(Community, HostileRepliesFailWithOneLineAndNeverCrash) {
    // Brackets nested 100000 deep, far beyond the 128 levels named in the expected log line.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    server.setRoute("/api/strands/feed?page=1&limit=20", 200, R"({"strands": )" + deep + "}");
    server.setRoute("/api/strands/feed?page=2&limit=20", 200, R"([{"slug": "s1"}])");
    // 1e20 is valid JSON but does not fit an int; page 5 tries the negative side with -1e12.
    server.setRoute("/api/strands/feed?page=3&limit=20", 200, R"({"strands": [{"slug": "s", "upvotes": 1e20}]})");
    server.setRoute("/api/strands/feed?page=4&limit=20", 200, R"({"strands": {"slug": "s"}})");
    server.setRoute("/api/strands/feed?page=5&limit=20", 200, R"({"strands": [], "pagination": {"total_pages": -1e12}})");
    server.setRoute("/api/strands/feed?page=6&limit=20", 200, R"({"strands": [{"slug": 5}]})");
    struct FeedCase {
        int page;
        const char* line;
    } feeds[] = {
        {1, "Community feed reply refused: not JSON (nested deeper than 128 levels)"},
        {2, "Community feed reply refused: not a JSON object"},
        {3, "Community feed reply refused: upvotes is out of range"},
        {4, "Community feed reply refused: strands is not an array"},
        {5, "Community feed reply refused: total_pages is out of range"},
        {6, "Community feed reply refused: slug is not a text"},
    };
    for (const FeedCase& c : feeds) {
        SCOPED_TRACE(c.page);
        std::vector<Answer> got;
        // The wait sits inside the capture, so a line logged while the reply is being handled is
        // still caught.
        std::string log = captureStdout([&] {
            hlc_fetch_community_feed(c.page, 20, "", onFeed);
            got = waitFor(1);
        });
        ASSERT_EQ(got.size(), 1u);
        EXPECT_FALSE(got[0].ok);
        EXPECT_EQ(got[0].count, 0);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }

    // Here the reply itself is shallow and parses; the depth hides in the strand text, so that
    // text needs its own check. In "deepreply" the outer reply is the deep one.
    server.setRoute("/api/strands/shared/deep", 200, json{{"strand", "{\"a\":" + deep + "}"}}.dump());
    server.setRoute("/api/strands/shared/deepreply", 200, R"({"strand": )" + deep + "}");
    // Well-formed JSON, yet refused because a strand must be an object.
    server.setRoute("/api/strands/shared/list", 200, R"({"strand": "[1,2,3]"})");
    server.setRoute("/api/strands/shared/none", 200, R"({"other": 1})");
    server.setRoute("/api/strands/shared/array", 200, R"(["{}"])");
    for (const char* slug : {"deep", "deepreply", "list", "none", "array"}) {
        SCOPED_TRACE(slug);
        std::vector<Answer> got;
        std::string log = captureStdout([&] {
            hlc_fetch_shared_strand(slug, onText);
            got = waitFor(1);
        });
        ASSERT_EQ(got.size(), 1u);
        EXPECT_FALSE(got[0].ok);
        // The caller gets the same message for all five replies; the specific reason goes only to
        // the log.
        EXPECT_EQ(got[0].text, "Failed to parse strand data");
        EXPECT_NE(log.find("Community strand reply refused: "), std::string::npos) << log;
    }

    // One counter out of range fails the whole vote, though the other two are fine.
    server.setRoute("/api/strands/v/vote", 200, R"({"upvotes": 1e20, "downvotes": 1, "score": 2})");
    hlc_vote_strand("v", "abc", "up", onVote);
    auto got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].ok);
}

TEST_F(Community, UnreachableServiceIsANetworkError) {
    // Points the service at a port with no listener, so the connection itself fails and no status
    // exists to report.
    setenv("HALCYRA_WEB_URL", ("https://127.0.0.1:" + std::to_string(halcyra::test::closedPort())).c_str(), 1);
    hlc_fetch_shared_strand("abc", onText);
    auto got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].text, "Network error");
}

// Sharing serializes nodes of the live graph, so this fixture needs the engine as well as the
// server.
class CommunityShare : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        HALCYRA_REQUIRE_SERVER(server);
        answers.clear();
    }
    WebTestServer server;
};

TEST_F(CommunityShare, UploadsTheStrandAsMultipart) {
    char* source = hlc_add_shader_video_source(12);
    char* effect = hlc_add_shader(1);
    // One source wired into one effect gives the strand its one shader, one source and one
    // connection checked below.
    std::free(hlc_make_connection(source, effect, 1, 0, 0));
    server.setRoute("/api/strands/share", 201, R"({"slug": "new-one"})");

    // The hex escape ends at P, which is no hex digit. The first byte is not valid UTF-8, so the
    // nine bytes must travel unaltered, by length.
    const std::string png = "\x89PNG fake";
    hlc_share_strand(effect, "Title", "", nullptr, png.data(), static_cast<int>(png.size()), onText);
    auto got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].text, "new-one");
    auto upload = server.requests().back();
    std::string type = upload.header("Content-Type");
    // Nine is the length of "boundary="; the rest of the header is taken as the boundary.
    std::string boundary = type.substr(type.find("boundary=") + 9);
    // Only the parts that have content, in order: title, strand, preview.
    const std::string head = "name=\"strand\"\r\nContent-Type: application/json\r\n\r\n";
    size_t from = upload.body.find(head);
    ASSERT_NE(from, std::string::npos);
    from += head.size();
    // The strand's JSON runs from the end of its part header to the line break before the next
    // boundary.
    json strand = json::parse(upload.body.substr(from, upload.body.find("\r\n--" + boundary, from) - from));
    EXPECT_EQ(strand["shaders"].size(), 1u);
    EXPECT_EQ(strand["sources"].size(), 1u);
    EXPECT_EQ(strand["connections"].size(), 1u);
    std::vector<SSLClient::FormItem> items{{"title", "Title", "", "text/plain"},
                                           {"strand", strand.dump(), "", "application/json"},
                                           {"preview", png, "preview.png", "image/png"}};
    // The expected body is rebuilt with the received boundary and compared byte for byte. It
    // matches only if the uploaded strand is written as dump() writes it: compact, with sorted
    // keys.
    EXPECT_EQ(upload.body, SSLClient::multipartBody(items, boundary));

    // An unknown node leaves nothing to serialize, so the answer is a failure that does not depend
    // on the server's reply.
    hlc_share_strand("no-such-node", "Title", nullptr, nullptr, nullptr, 0, onText);
    got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].text, "Failed to serialize strand");

    server.setRoute("/api/strands/share", 429, "");
    hlc_share_strand(effect, "Title", nullptr, nullptr, nullptr, 0, onText);
    got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "Too many shares. Please wait.");
    // Both ids belong to the test and are freed only after the last share that uses them.
    std::free(source);
    std::free(effect);
}
