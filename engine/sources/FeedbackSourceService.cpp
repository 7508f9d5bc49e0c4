/*
 * Records which feedback sources exist and which consumers read them, and uses the second map to
 * decide when a ring takes up memory. The first consumer of a source allocates its ring, and the
 * last to leave empties it. Sources ask back through isUsed before storing a frame. Both maps
 * share ownership, so a source can outlive its registration while a consumer holds it.
 */
#include "engine/sources/FeedbackSourceService.h"

#include "engine/core/Identifiers.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/VideoSourceSettings.h"

FeedbackSourceService* FeedbackSourceService::instance() {
    return serviceInstance<FeedbackSourceService>([](FeedbackSourceService& service) { service.setup(); });
}

void FeedbackSourceService::setup() {
    defaultFeedbackSource = make(generateId(), makeVideoSourceSettings());
    registerFeedbackSource(defaultFeedbackSource);
}

std::shared_ptr<FeedbackSource> FeedbackSourceService::make(const std::string& id,
                                                            std::shared_ptr<VideoSourceSettings> settings) {
    return std::make_shared<FeedbackSource>(id, std::move(settings));
}

void FeedbackSourceService::registerFeedbackSource(const std::shared_ptr<FeedbackSource>& source) {
    if (!source) {
        logMessage("Tried to register a null FeedbackSource");
        return;
    }
    if (feedbackSources.count(source->id)) logMessage("Reregistering FeedbackSource %s", source->id.c_str());
    // Consumers of a replaced source keep the old object; their entries are not moved to the new
    // one.
    feedbackSources[source->id] = source;
}

std::shared_ptr<FeedbackSource> FeedbackSourceService::feedbackSourceForId(const std::string& id) {
    auto found = feedbackSources.find(id);
    return found == feedbackSources.end() ? nullptr : found->second;
}

// Scans the consumers and compares ids, so the answer does not depend on the source being
// registered.
bool FeedbackSourceService::isUsed(const std::string& id) {
    for (const auto& [consumerId, source] : consumers)
        if (source && source->id == id) return true;
    return false;
}

void FeedbackSourceService::setConsumer(const std::string& consumerId, const std::shared_ptr<FeedbackSource>& source) {
    if (!source) {
        logMessage("Tried to set a null FeedbackSource for consumer %s", consumerId.c_str());
        return;
    }
    bool isConsumed = false;
    for (const auto& [otherId, consumed] : consumers)
        if (consumed == source) isConsumed = true;
    // Only the first reader triggers this: a second consumer of the same object joins with the
    // history intact, since a resize would blank it.
    if (!isConsumed) source->resize();
    consumers[consumerId] = source;
}

void FeedbackSourceService::removeConsumer(const std::string& consumerId) {
    auto found = consumers.find(consumerId);
    if (found == consumers.end()) return;
    std::shared_ptr<FeedbackSource> source = found->second;
    // Erased before the isUsed check, or the leaving consumer would count as a reader and the ring
    // would never be released. The local pointer keeps the source alive meanwhile.
    consumers.erase(found);
    if (source && !isUsed(source->id)) source->frames.clear();
}

void FeedbackSourceService::removeFeedbackSource(const std::string& id) {
    auto found = feedbackSources.find(id);
    if (found == feedbackSources.end()) {
        logMessage("Tried to remove FeedbackSource %s, but it doesn't exist", id.c_str());
        return;
    }
    std::shared_ptr<FeedbackSource> source = found->second;
    feedbackSources.erase(found);
    // Drops the ring's hold on its buffers at once, even if a consumer still keeps the source
    // object alive.
    if (source) source->frames.clear();
}
