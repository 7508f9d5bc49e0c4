// The community entries of the flat interface: the feed of shared strands, one shared strand, a
// vote and the strand share upload. Each request runs on a detached thread of its own, makes one
// HTTPS request and calls its callback exactly once there; nothing is cached. A reply that is not
// what the service sends (another shape, numbers out of range, nesting too deep, too large) fails
// the request with one log line.
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/api/EngineThread.h"
#include "engine/api/NodeLookup.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/Logging.h"
#include "engine/graph/Connectable.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/graph/Strand.h"
#include "engine/library/SSLClient.h"
#include "engine/library/WebService.h"
#include "engine/platform/ThreadName.h"
#include "engine/sources/VideoSource.h"

using nlohmann::json;

namespace {
const char* const userAgent = "halcyra-app/1.0";

// Slugs go into request paths: only these characters, 1 to 128 of them.
bool isValidSlug(const std::string& slug) {
    if (slug.empty() || slug.size() > 128) return false;
    for (unsigned char c : slug)
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    return true;
}

// A client for the web service's host; false when the base address is unusable.
// `readMs` also bounds the whole request: a reply that drips in slowly ends then as well.
bool makeClient(std::unique_ptr<SSLClient>& client, int32_t connectMs, int32_t readMs, uint64_t maxBytes) {
    std::string host, path;
    if (!parseHttpsUrl(webServiceUrl(), host, path)) return false;
    client = std::make_unique<SSLClient>(host);
    client->setConnectionTimeout(connectMs);
    client->setReadTimeout(readMs);
    client->setTotalTimeout(connectMs + readMs);
    client->setMaxBodyBytes(maxBytes);
    client->setFollowRedirects(true);
    return true;
}

// Runs `work` on a detached worker thread; when no thread can be started, `fail` answers at once.
template <class Work, class Fail>
void startWorker(Work work, Fail fail) {
    try {
        std::thread([work = std::move(work)]() mutable {
            setCurrentThreadName("hlc-web");
            work();
        }).detach();
    } catch (const std::exception&) {
        fail();
    }
}

// Largest reply of each kind held in memory; a larger one fails the request.
constexpr uint64_t maxFeedBytes = 8u << 20;
constexpr uint64_t maxStrandBytes = 8u << 20;
constexpr uint64_t maxSmallReplyBytes = 64u << 10;  // votes and share answers

// A reply that does not have the shape the service sends.
struct BadReply : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reply body as a JSON object; raises BadReply for anything else.
json replyObject(const std::string& body) {
    std::string why;
    json reply = JsonText::parse(body, why);
    if (reply.is_discarded()) throw BadReply("not JSON (" + why + ")");
    if (!reply.is_object()) throw BadReply("not a JSON object");
    return reply;
}

// A text member; "" when it is missing or null. Another kind raises BadReply.
std::string textMember(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    if (!found->is_string()) throw BadReply(std::string(key) + " is not a text");
    return found->get<std::string>();
}

// A number member truncated toward zero; 0 when missing. Null, a text, or a number that does not
// fit in 32 bits raise BadReply (checked before converting: a cast would wrap).
int32_t numberMember(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) return 0;
    if (!found->is_number()) throw BadReply(std::string(key) + " is not a number");
    double value = std::trunc(found->get<double>());
    if (!(value >= INT32_MIN && value <= INT32_MAX)) throw BadReply(std::string(key) + " is out of range");
    return static_cast<int32_t>(value);
}

// A client's answer within the kind's bounds; the reason when the reply was refused.
bool usable(const SSLClient::Result& result, const char* what) {
    if (result.error == SSLClient::Error::TooLarge) logMessage("Community %s reply refused: too large", what);
    if (result.error == SSLClient::Error::Canceled) logMessage("Community %s request superseded by a newer one", what);
    if (result.error == SSLClient::Error::ConnectionTimeout)
        logMessage("Community %s request ended: no complete reply in time", what);
    return result.response != nullptr;
}

void logRefused(const char* what, const std::exception& error) {
    logMessage("Community %s reply refused: %s", what, error.what());
}

// Feed pages answer in the order they were asked for, and a newer page supersedes those still
// running: they end within a second and answer as failed, so a stalled reply never holds up the
// next page. Every ticket taken is answered exactly once.
class FeedOrder {
public:
    uint64_t take() {
        std::lock_guard lock(mutex);
        return ++issued;
    }
    bool isSuperseded(uint64_t ticket) {
        std::lock_guard lock(mutex);
        return ticket != issued;
    }
    // Runs `call` once every earlier ticket has answered.
    void answer(uint64_t ticket, const std::function<void()>& call) {
        std::unique_lock lock(mutex);
        turn.wait(lock, [&] { return answered + 1 == ticket; });
        lock.unlock();
        call();
        lock.lock();
        answered = ticket;
        turn.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable turn;
    uint64_t issued = 0;    // guarded by mutex
    uint64_t answered = 0;  // guarded by mutex
};
FeedOrder feedOrder;

using FeedDone = std::function<void(bool, HLCSharedStrandInfo*, int, int)>;

void freeSharedStrand(HLCSharedStrandInfo& item) {
    for (char* text : {item.slug, item.title, item.description, item.previewUrl, item.author, item.createdAt,
                       item.userVote})
        std::free(text);
}

void feedWorker(int page, int limit, const std::string& voterId, uint64_t ticket, const FeedDone& done) {
    std::unique_ptr<SSLClient> client;
    SSLClient::Result result;
    if (makeClient(client, 10000, 30000, maxFeedBytes)) {
        client->setCancelCheck([ticket] { return feedOrder.isSuperseded(ticket); });
        std::string path = "/api/strands/feed?page=" + std::to_string(page) + "&limit=" + std::to_string(limit);
        if (!voterId.empty()) path += "&voter_id=" + percentEncoded(voterId);
        result = client->get(path.c_str(), {{"User-Agent", userAgent}});
    }
    if (!usable(result, "feed") || result.response->status != 200) return done(false, nullptr, 0, 0);
    HLCSharedStrandInfo* items = nullptr;
    size_t count = 0;
    try {
        json reply = replyObject(result.response->body);
        auto found = reply.find("strands");
        const json noStrands = json::array();
        const json& strands = found == reply.end() || found->is_null() ? noStrands : *found;
        int totalPages = 1;
        auto pagination = reply.find("pagination");
        if (pagination != reply.end() && pagination->is_object() && pagination->contains("total_pages"))
            totalPages = numberMember(*pagination, "total_pages");
        if (!strands.is_array()) throw BadReply("strands is not an array");
        if (strands.empty()) return done(true, nullptr, 0, totalPages);
        items = allocateRecords<HLCSharedStrandInfo>(strands.size());
        for (const json& strand : strands) {
            if (!strand.is_object()) throw BadReply("a strand is not an object");
            HLCSharedStrandInfo& item = items[count++];
            item.slug = copyCString(textMember(strand, "slug"));
            item.title = copyCString(textMember(strand, "title"));
            item.description = copyCString(textMember(strand, "description"));
            item.previewUrl = copyCString(textMember(strand, "preview_url"));
            item.author = copyCString(textMember(strand, "author"));
            item.createdAt = copyCString(textMember(strand, "created_at"));
            item.userVote = copyCString(textMember(strand, "user_vote"));
            item.upvotes = numberMember(strand, "upvotes");
            item.downvotes = numberMember(strand, "downvotes");
            item.score = numberMember(strand, "score");
            item.views = numberMember(strand, "views");
            item.opens = numberMember(strand, "opens");
        }
        done(true, items, static_cast<int>(count), totalPages);
    } catch (const std::exception& error) {
        logRefused("feed", error);
        for (size_t i = 0; i < count; ++i) freeSharedStrand(items[i]);
        std::free(items);
        done(false, nullptr, 0, 0);
    }
}

void sharedStrandWorker(const std::string& slug, void (*done)(bool, char*)) {
    std::unique_ptr<SSLClient> client;
    SSLClient::Result result;
    if (makeClient(client, 15000, 30000, maxStrandBytes))
        result = client->get(("/api/strands/shared/" + slug).c_str(), {{"User-Agent", userAgent}});
    if (!usable(result, "strand")) return done(false, copyCString("Network error"));
    int status = result.response->status;
    if (status == 404) return done(false, copyCString("Strand not found"));
    if (status != 200) return done(false, copyCString("Server returned status " + std::to_string(status)));
    std::string text;
    try {
        json reply = replyObject(result.response->body);
        auto strand = reply.find("strand");
        if (strand == reply.end() || !strand->is_string()) throw BadReply("strand is not a text");
        text = strand->get<std::string>();
        // The strand itself must be a JSON object the graph can load.
        std::string why;
        json document = JsonText::parse(text, why);
        if (document.is_discarded()) throw BadReply("the strand is not JSON (" + why + ")");
        if (!document.is_object()) throw BadReply("the strand is not a JSON object");
    } catch (const std::exception& error) {
        logRefused("strand", error);
        return done(false, copyCString("Failed to parse strand data"));
    }
    done(true, copyCString(text));
}

void voteWorker(const std::string& slug, const std::string& voterId, const std::string& vote,
                void (*done)(bool, int, int, int, char*)) {
    std::unique_ptr<SSLClient> client;
    SSLClient::Result result;
    if (makeClient(client, 10000, 15000, maxSmallReplyBytes)) {
        std::string body = json{{"voter_id", voterId}, {"vote", vote}}.dump();
        result = client->post(("/api/strands/" + slug + "/vote").c_str(),
                              {{"User-Agent", userAgent}, {"Content-Type", "application/json"}}, body,
                              "application/json");
    }
    if (!usable(result, "vote") || result.response->status != 200) return done(false, 0, 0, 0, copyCString(""));
    try {
        json reply = replyObject(result.response->body);
        std::string userVote = textMember(reply, "user_vote");
        int score = numberMember(reply, "score"), downvotes = numberMember(reply, "downvotes"),
            upvotes = numberMember(reply, "upvotes");
        done(true, upvotes, downvotes, score, copyCString(userVote));
    } catch (const std::exception& error) {
        logRefused("vote", error);
        done(false, 0, 0, 0, copyCString(""));
    }
}

struct ShareRequest {
    std::string title, description, author, strand, png;
};

void shareWorker(const ShareRequest& request, void (*done)(bool, char*)) {
    std::vector<SSLClient::FormItem> items{{"title", request.title, "", "text/plain"},
                                           {"strand", request.strand, "", "application/json"}};
    if (!request.description.empty()) items.push_back({"description", request.description, "", "text/plain"});
    if (!request.author.empty()) items.push_back({"author", request.author, "", "text/plain"});
    if (!request.png.empty()) items.push_back({"preview", request.png, "preview.png", "image/png"});
    std::unique_ptr<SSLClient> client;
    SSLClient::Result result;
    if (makeClient(client, 10000, 30000, maxSmallReplyBytes))
        result = client->postMultipart("/api/strands/share", {{"User-Agent", userAgent}}, items);
    if (!usable(result, "share")) return done(false, copyCString("Network error"));
    int status = result.response->status;
    if (status == 429) return done(false, copyCString("Too many shares. Please wait."));
    if (status != 201) return done(false, copyCString("Server returned status " + std::to_string(status)));
    std::string text;
    try {
        json reply = replyObject(result.response->body);
        text = reply.contains("slug") ? textMember(reply, "slug") : textMember(reply, "url");
    } catch (const std::exception& error) {
        logRefused("share", error);  // the share is made; only its address is unknown
        text.clear();
    }
    done(true, copyCString(text));
}

// The connected part of the graph around the node as compact strand JSON; "" for no such node.
std::string strandJson(const std::string& nodeId) {
    std::shared_ptr<Connectable> node = findConnectable(nodeId);
    if (!node) return {};
    Strand strand = ShaderChainerService::getService()->strandForConnectable(node);
    json document{{"name", Strand::strandName(strand.connectables)},
                  {"connections", json::array()},
                  {"shaders", json::array()},
                  {"sources", json::array()}};
    for (const auto& connection : strand.connections)
        if (connection) document["connections"].push_back(connection->serialize());
    for (const auto& member : strand.connectables) {
        if (auto* shader = dynamic_cast<Shader*>(member.get()))
            document["shaders"].push_back(ShaderChainerService::serializeShader(*shader));
        else if (auto* source = dynamic_cast<VideoSource*>(member.get()))
            document["sources"].push_back(source->serialize());
    }
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}
}  // namespace

void hlc_fetch_community_feed(int page, int limit, const char* voterId,
                              void (*done)(bool ok, HLCSharedStrandInfo* items, int count, int totalPages)) {
    if (!done) return;
    std::string voter = voterId ? voterId : "";
    const uint64_t ticket = feedOrder.take();
    FeedDone inOrder = [ticket, done](bool ok, HLCSharedStrandInfo* items, int count, int totalPages) {
        feedOrder.answer(ticket, [&] { done(ok, items, count, totalPages); });
    };
    startWorker([page, limit, voter, ticket, inOrder] { feedWorker(page, limit, voter, ticket, inOrder); },
                [inOrder] { inOrder(false, nullptr, 0, 0); });
}

void hlc_free_shared_strands(HLCSharedStrandInfo* items, int count) {
    if (!items) return;
    for (int i = 0; i < count; ++i) freeSharedStrand(items[i]);
    std::free(items);
}

void hlc_fetch_shared_strand(const char* slug, void (*done)(bool ok, char* jsonOrError)) {
    if (!slug || !done) return;
    std::string id = slug;
    if (!isValidSlug(id)) {
        logMessage("Refusing to fetch a shared strand with an invalid slug");
        return done(false, copyCString("Strand not found"));
    }
    startWorker([id, done] { sharedStrandWorker(id, done); }, [done] { done(false, copyCString("Network error")); });
}

void hlc_vote_strand(const char* slug, const char* voterId, const char* vote,
                     void (*done)(bool ok, int upvotes, int downvotes, int score, char* userVote)) {
    if (!slug || !voterId || !vote || !done) return;
    std::string id = slug, voter = voterId, choice = vote;
    if (!isValidSlug(id)) {
        logMessage("Refusing to vote on a strand with an invalid slug");
        return done(false, 0, 0, 0, copyCString(""));
    }
    startWorker([id, voter, choice, done] { voteWorker(id, voter, choice, done); },
                [done] { done(false, 0, 0, 0, copyCString("")); });
}

void hlc_share_strand(const char* nodeId, const char* title, const char* description, const char* author,
                      const void* png, int pngSize, void (*done)(bool ok, char* slugOrError)) {
    if (!nodeId || !title || !done) return;
    std::string strand = runOnEngineThread([node = std::string(nodeId)] { return strandJson(node); });
    if (strand.empty()) return done(false, copyCString("Failed to serialize strand"));
    ShareRequest request{title, description ? description : "", author ? author : "", std::move(strand), {}};
    if (png && pngSize > 0) request.png.assign(static_cast<const char*>(png), static_cast<size_t>(pngSize));
    startWorker([request = std::move(request), done] { shareWorker(request, done); },
                [done] { done(false, copyCString("Network error")); });
}
