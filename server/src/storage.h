#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "periods.h"

namespace orvanti::server {

// One accepted upload, already validated and decoded.
struct Upload {
    std::string account;
    std::string record;  // the player record as JSON text
    std::string username;
    std::string avatar;
    int64_t score = 0;  // credits, the all-time score; every score is in thousandths of a credit
    // Current buckets the client sent, already stamped with the year; absent when the client
    // sent none or its key is not the current one.
    std::optional<int64_t> bucket[kPeriodCount];
    std::optional<int64_t> bucket_score[kPeriodCount];
    std::optional<std::string> old_account;  // account join
    int64_t at_us = 0;                       // arrival time; 0: the time of the transaction
};

struct BoardRow {
    std::string account;
    std::string username;
    std::string avatar;
    int64_t score = 0;
};

struct AnalyticsEvent {
    std::string app_key;
    std::string device_id;
    std::string kind;     // "session", "events", "user_details", "crash", "merge", ...
    std::string payload;  // the request's parameters as JSON text
};

class StorageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Everything the server keeps. Both implementations run the same SQL through prepared
// statements; every operation is one transaction.
class Storage {
  public:
    virtual ~Storage() = default;

    virtual const char* kind() const = 0;
    virtual int schema_version() = 0;
    virtual bool healthy() = 0;

    // Stores the uploads in one transaction; `now_us` orders ties (earlier update ranks first).
    virtual void upload(const std::vector<Upload>& uploads, int64_t now_us) = 0;

    virtual std::optional<std::string> record(const std::string& account) = 0;
    // Restore: the record, and the account's one-shot forceUpdate cleared in the same step.
    virtual std::optional<std::string> restore(const std::string& account) = 0;

    virtual std::vector<BoardRow> top(Period period, int64_t bucket, int limit) = 0;
    // Number of scores of the bucket strictly above `score`.
    virtual int64_t count_above(Period period, int64_t bucket, int64_t score) = 0;
    // 1-based rank of `score` for `account`: scores above it, and equal scores updated earlier.
    virtual int64_t rank(Period period, int64_t bucket, int64_t score,
                         const std::string& account) = 0;
    // The account's score in a bucket (0 when it has none there); nullopt if the account is
    // unknown.
    virtual std::optional<int64_t> score_of(const std::string& account, Period period,
                                            int64_t bucket) = 0;
    virtual bool account_exists(const std::string& account) = 0;
    virtual bool delete_account(const std::string& account) = 0;

    virtual bool force_update(const std::string& account) = 0;
    // Sets the flag; false when the account is unknown.
    virtual bool set_force_update(const std::string& account) = 0;

    virtual void store_events(const std::vector<AnalyticsEvent>& events, int64_t now_us) = 0;
    virtual int64_t event_count(const std::string& device_id) = 0;
};

// "sqlite:PATH", a plain path, or "postgresql://..." / "postgres://...".
std::unique_ptr<Storage> open_storage(const std::string& where, int pool_size);

}  // namespace orvanti::server
