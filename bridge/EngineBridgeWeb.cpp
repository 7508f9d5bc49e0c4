// The bridge's strands, video library and community requests.
//
// The community entries answer through plain C callbacks that do not say which request they
// answer. Each kind of request therefore has a lane that lets one request be in flight at a time:
// the answer belongs to the lane's current request, and the next waiting request is sent once the
// answer is in. The feed's lane also supersedes: a newer page asked for while one has been in
// flight for longer than stallLimit is sent at once in place of it and of those waiting (the engine
// answers pages in order, the superseded ones first, and their answers are dropped), so a stalled
// page never holds up the next.
// Lane locks are held only to move requests, never across an engine call or a signal.
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "bridge/BridgeConversions.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

using bridge::takeString;
using bridge::utf8;

namespace {
constexpr auto stallLimit = std::chrono::seconds(5);

// One kind of request: the one in flight and those waiting for it.
template <class Request>
class Lane {
public:
    explicit Lane(bool isSuperseding = false) : supersedes(isSuperseding) {}
    // Sends `request` now when nothing is in flight (or the lane supersedes), else when the answers
    // before it are in.
    void start(Request request, const std::function<void(const Request&)>& send) {
        {
            std::lock_guard lock(mutex);
            const auto now = std::chrono::steady_clock::now();
            if (current && supersedes && now - currentSince > stallLimit) {
                ++dropping;
                waiting.clear();
            } else if (current) {
                waiting.push_back(std::move(request));
                return;
            }
            current = request;
            currentSince = now;
        }
        send(request);
    }
    // The request the arriving answer belongs to (a default one when none is in flight), after
    // which the next waiting request is sent; nothing for the answer of a superseded request.
    std::optional<Request> finish(const std::function<void(const Request&)>& send) {
        Request answered{};
        std::optional<Request> next;
        {
            std::lock_guard lock(mutex);
            if (dropping > 0) {
                --dropping;
                return std::nullopt;
            }
            if (current) answered = *current;
            current.reset();
            if (!waiting.empty()) {
                current = waiting.front();
                currentSince = std::chrono::steady_clock::now();
                waiting.pop_front();
                next = current;
            }
        }
        if (next) send(*next);
        return answered;
    }

private:
    const bool supersedes;
    std::mutex mutex;
    std::optional<Request> current;  // guarded by mutex
    std::chrono::steady_clock::time_point currentSince;  // when `current` was sent; guarded by mutex
    std::deque<Request> waiting;     // guarded by mutex
    int dropping = 0;                // answers of superseded requests still to come; guarded by mutex
};

struct FeedRequest {
    int page = 0;
    int pageSize = 0;
    QString voterId;
};
struct VoteRequest {
    QString slug;
    QString voterId;
    QString vote;
};
struct ShareRequest {
    QString nodeId, title, description, author;
    QByteArray png;
};

Lane<FeedRequest> feedLane(/*isSuperseding=*/true);
Lane<QString> sharedStrandLane;
Lane<VoteRequest> voteLane;
Lane<ShareRequest> shareLane;

void sendFeed(const FeedRequest& r) {
    hlc_fetch_community_feed(r.page, r.pageSize, utf8(r.voterId).constData(), EngineBridge::onCommunityFeed);
}
void sendSharedStrand(const QString& slug) { hlc_fetch_shared_strand(utf8(slug).constData(), EngineBridge::onSharedStrand); }
void sendVote(const VoteRequest& r) {
    hlc_vote_strand(utf8(r.slug).constData(), utf8(r.voterId).constData(), utf8(r.vote).constData(),
                    EngineBridge::onStrandVoted);
}
void sendShare(const ShareRequest& r) {
    hlc_share_strand(utf8(r.nodeId).constData(), utf8(r.title).constData(), utf8(r.description).constData(),
                     utf8(r.author).constData(), r.png.isEmpty() ? nullptr : r.png.constData(),
                     static_cast<int>(r.png.size()), EngineBridge::onStrandShared);
}

bool isPublishingOff() { return !qEnvironmentVariable("HALCYRA_NO_PUBLISH").isEmpty(); }

QStringList takeIds(char** ids, int count) {
    QStringList list;
    for (int i = 0; ids && i < count; ++i) list.append(QString::fromUtf8(ids[i]));
    hlc_free_string_array(ids, count);
    return list;
}

StrandInfo toStrand(const HLCStrandInfo& r) {
    return {QString::fromUtf8(r.id), QString::fromUtf8(r.name), QString::fromUtf8(r.previewPath)};
}
}  // namespace

// ---- Strands -----------------------------------------------------------------------------------

QList<StrandInfo> EngineBridge::strands() const {
    return bridge::takeList(hlc_get_strands, hlc_free_strands, toStrand);
}

// The engine lists templates in its folder's order, which changes from launch to launch.
QList<StrandInfo> EngineBridge::strandTemplates() const {
    QList<StrandInfo> list = bridge::takeList(hlc_get_strand_templates, hlc_free_strands, toStrand);
    std::sort(list.begin(), list.end(), [](const StrandInfo& a, const StrandInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return list;
}

QString EngineBridge::strandsFolder() const { return takeString(hlc_get_strands_folder()); }

QStringList EngineBridge::loadStrand(const QString& strandId) {
    int count = 0;
    char** ids = hlc_load_strand(utf8(strandId).constData(), &count);
    return takeIds(ids, count);
}

QStringList EngineBridge::loadStrandFromJson(const QString& json) {
    int count = 0;
    char** ids = hlc_load_strand_from_json(utf8(json).constData(), &count);
    return takeIds(ids, count);
}

bool EngineBridge::saveStrand(const QString& nodeId, const QString& path, const QString& name,
                              const QString& previewPath) {
    return hlc_save_strand_from_node_with_preview(utf8(nodeId).constData(), utf8(path).constData(),
                                                  utf8(name).constData(), utf8(previewPath).constData());
}

void EngineBridge::renameStrand(const QString& strandId, const QString& newName) {
    hlc_rename_strand(utf8(strandId).constData(), utf8(newName).constData());
}

void EngineBridge::deleteStrand(const QString& strandId) { hlc_delete_strand(utf8(strandId).constData()); }

// ---- Video library -----------------------------------------------------------------------------

void EngineBridge::fetchLibrary() {
    if (isRunning()) hlc_fetch_library();
}

QString EngineBridge::libraryFetchError() const { return bridge::takeString(hlc_get_library_fetch_error()); }

QList<LibraryFileInfo> EngineBridge::libraryFiles() const {
    return bridge::takeList(hlc_get_library_files, hlc_free_library_files, [](const HLCLibraryFileInfo& r) {
        return LibraryFileInfo{QString::fromUtf8(r.id),       QString::fromUtf8(r.name), QString::fromUtf8(r.category),
                               QString::fromUtf8(r.thumbnailPath), r.onDisk != 0,   r.downloading != 0,
                               r.paused != 0,                  r.progress};
    });
}

void EngineBridge::pauseLibraryDownload(const QString& libraryFileId) {
    hlc_pause_library_download(utf8(libraryFileId).constData());
}

QString EngineBridge::addLibraryVideoSource(const QString& libraryFileId) {
    return takeString(hlc_add_library_video_source(utf8(libraryFileId).constData()));
}

LibrarySourceState EngineBridge::librarySourceState(const QString& id) const {
    LibrarySourceState state;
    if (!isRunning()) return state;
    HLCLibrarySourceState record = hlc_get_library_source_state(utf8(id).constData());
    state.state = record.state;
    state.downloading = record.state == 1;
    state.failed = record.state == 3;
    state.paused = record.paused != 0;
    state.progress = record.progress;
    state.fileId = takeString(record.fileId);
    return state;
}

// ---- Community ---------------------------------------------------------------------------------

void EngineBridge::fetchCommunityFeed(int page, int pageSize, const QString& voterId) {
    feedLane.start({page, pageSize, voterId}, sendFeed);
}

void EngineBridge::fetchSharedStrand(const QString& slug) { sharedStrandLane.start(slug, sendSharedStrand); }

void EngineBridge::voteStrand(const QString& slug, const QString& voterId, const QString& vote) {
    if (isPublishingOff()) return;
    voteLane.start({slug, voterId, vote}, sendVote);
}

void EngineBridge::shareStrand(const QString& nodeId, const QString& title, const QString& description,
                               const QString& author, const QByteArray& png) {
    if (isPublishingOff()) {
        QMetaObject::invokeMethod(
            this, [this] { emit strandShared(false, QStringLiteral("Sharing is disabled in test runs")); },
            Qt::QueuedConnection);
        return;
    }
    shareLane.start({nodeId, title, description, author, png}, sendShare);
}

void EngineBridge::onCommunityFeed(bool ok, HLCSharedStrandInfo* items, int count, int totalPages) {
    QList<SharedStrand> list;
    for (int i = 0; items && i < count; ++i) {
        const HLCSharedStrandInfo& r = items[i];
        list.append({QString::fromUtf8(r.slug), QString::fromUtf8(r.title), QString::fromUtf8(r.description),
                     QString::fromUtf8(r.previewUrl), QString::fromUtf8(r.author), r.upvotes, r.downvotes, r.score,
                     r.views, r.opens, QString::fromUtf8(r.createdAt), QString::fromUtf8(r.userVote)});
    }
    hlc_free_shared_strands(items, count);
    std::optional<FeedRequest> answered = feedLane.finish(sendFeed);
    if (!answered) return;  // a superseded page: the newer one answers next
    int page = answered->page;
    bridge::postToGui([ok, list, page, totalPages] {
        emit EngineBridge::instance().communityFeedFetched(ok, list, page, totalPages);
    });
}

void EngineBridge::onSharedStrand(bool ok, char* jsonOrError) {
    QString text = takeString(jsonOrError);
    QString slug = sharedStrandLane.finish(sendSharedStrand).value_or(QString());
    bridge::postToGui([slug, ok, text] { emit EngineBridge::instance().sharedStrandFetched(slug, ok, text); });
}

void EngineBridge::onStrandVoted(bool ok, int upvotes, int downvotes, int score, char* userVote) {
    QString vote = takeString(userVote);
    QString slug = voteLane.finish(sendVote).value_or(VoteRequest{}).slug;
    bridge::postToGui([=] { emit EngineBridge::instance().strandVoted(slug, ok, upvotes, downvotes, score, vote); });
}

void EngineBridge::onStrandShared(bool ok, char* slugOrError) {
    QString text = takeString(slugOrError);
    shareLane.finish(sendShare);
    bridge::postToGui([ok, text] { emit EngineBridge::instance().strandShared(ok, text); });
}
