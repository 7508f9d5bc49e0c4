#pragma once
// The registry of feedback sources by node id and of their consumers (feedback effects, by their
// own id). A ring is allocated when its first consumer arrives and released with its last one.
//
// Threads: engine thread only; no lock.
#include <map>
#include <memory>
#include <string>

class FeedbackSource;
class VideoSourceSettings;

// Engine service; created on first use by instance and never destroyed.
class FeedbackSourceService {
public:
    static FeedbackSourceService* instance();
    // Creates and registers defaultFeedbackSource; runs once, right after construction.
    void setup();

    // A new feedback source, not registered.
    std::shared_ptr<FeedbackSource> make(const std::string& id, std::shared_ptr<VideoSourceSettings> settings);
    // Stores `source` under its id, replacing (and logging) an entry already there. Null is refused.
    void registerFeedbackSource(const std::shared_ptr<FeedbackSource>& source);
    std::shared_ptr<FeedbackSource> feedbackSourceForId(const std::string& id);
    // Whether some consumer reads a feedback source whose id equals `id`.
    bool isUsed(const std::string& id);
    // `consumerId` now reads `source`; the ring is allocated when no consumer read this object yet.
    void setConsumer(const std::string& consumerId, const std::shared_ptr<FeedbackSource>& source);
    // Ends one consumer's reading; the ring goes with its last consumer. Unknown ids do nothing.
    void removeConsumer(const std::string& consumerId);
    // Unregisters and empties the ring; consumer entries that hold it stay.
    void removeFeedbackSource(const std::string& id);

    std::map<std::string, std::shared_ptr<FeedbackSource>> feedbackSources;
    std::map<std::string, std::shared_ptr<FeedbackSource>> consumers;  // by consumer id
    std::shared_ptr<FeedbackSource> defaultFeedbackSource;             // belongs to no node

private:
    FeedbackSourceService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
