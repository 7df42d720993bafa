/*
 * Runs HTTP requests on a worker thread through libcurl's multi interface and brings their results
 * back through the main-thread queue. A request passes from send() into a mutex-guarded queue, the
 * worker loop takes it over and drives it, and its outcome is posted as a closure that calls the
 * completion. The in-flight count spans that whole path, while the liveness token decides whether
 * a posted closure may still touch the worker. Requests that fail the refusal check skip the
 * network but come back by the same posting step.
 */
#include "engine/net/curl_web_requests.h"

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/main_thread_queue.h"

namespace engine {

namespace {

// call_once makes a second thread wait until the first has finished, so no handle is created
// before libcurl's global setup is done.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct CurlWebRequests::Worker {
    // Lives on the heap and changes hands by unique_ptr, so its address stays fixed. libcurl holds
    // raw pointers to the transfer itself, its error buffer, its header list and its request body
    // until release().
    struct Transfer {
        WebRequest request;
        WebCompletion completion;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        WebResponse response;
        bool tooLarge = false;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    MainThreadQueue& mainThread;
    Options options;
    CURLM* multi = nullptr;
    // Guards incoming and stopping, which the sending thread and the worker share.
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    std::atomic<size_t> inFlight{0};
    // Completions posted to the main thread run only while this is alive.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::thread thread;

    Worker(MainThreadQueue& queue, Options opts) : mainThread(queue), options(std::move(opts)) {
        globalInit();
        multi = curl_multi_init();
        // Started last, because run() uses the multi handle and the queue straight away.
        thread = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        // Ends the wait in curl_multi_poll early; without it join() could block for up to the 1000
        // ms poll timeout.
        curl_multi_wakeup(multi);
        thread.join();
        curl_multi_cleanup(multi);
    }

    // libcurl calls this for each piece of the body. With a cap of 1000 bytes and 900 held, a
    // piece of 200 would make 1100, so it is rejected; a piece of 100 reaches exactly 1000 and is
    // kept. The abort reaches finish() as a plain write error, and tooLarge is what tells it
    // apart.
    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (transfer->response.body.size() + bytes > transfer->request.maxAnswerBytes) {
            transfer->tooLarge = true;
            return 0;  // aborts the transfer
        }
        transfer->response.body.append(data, bytes);
        return bytes;
    }

    void start(Transfer& t) {
        CURL* easy = curl_easy_init();
        t.easy = easy;
        // Lets run() get from a finished easy handle back to its transfer.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(easy, CURLOPT_URL, t.request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its timeouts, which does not suit a process with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // libcurl reads 0 as "no limit" for the whole transfer, so a timeoutMs of 0 or less
        // becomes 1 ms instead.
        const long timeout = std::max(1L, static_cast<long>(t.request.timeoutMs));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        // Refuses early when the server announces too large a size; write() still counts, since a
        // size need not be announced.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(t.request.maxAnswerBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
        for (const auto& [name, value] : t.request.headers)
            t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
        // No "Expect: 100-continue" round trip for small bodies.
        t.headers = curl_slist_append(t.headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
        if (t.request.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // The explicit length lets a body contain zero bytes. libcurl does not copy the data
            // given by CURLOPT_POSTFIELDS, so request.body must stay unchanged until release().
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t.request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.request.body.data());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        curl_multi_add_handle(multi, easy);
    }

    // Must run before release(), as it reads the status from the easy handle. Any completed HTTP
    // exchange counts as success, so a 404 or an unfollowed 302 arrives with that status and
    // isError unset. A failed transfer drops whatever part of the body had come in.
    void finish(Transfer& t, CURLcode code) {
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            t.response.status = static_cast<int>(status);
        } else {
            t.response.isError = true;
            t.response.status = 0;
            t.response.body.clear();
            if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                t.response.errorMessage = kAnswerTooLarge;
            else if (code == CURLE_OPERATION_TIMEDOUT)
                t.response.errorMessage = "timed out";
            else
                t.response.errorMessage =
                    t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        }
    }

    // The handle leaves the multi handle before it is destroyed, and the header list is freed last
    // because the easy handle refers to it.
    void release(Transfer& t) {
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
        t.easy = nullptr;
        t.headers = nullptr;
    }

    // Takes ownership and posts the result. The shared_ptr keeps the lambda copyable, which a
    // captured unique_ptr would not. The count drops before the completion runs, so a completion
    // that asks inFlight() no longer finds its own request in it.
    void deliver(std::unique_ptr<Transfer> t) {
        std::weak_ptr<int> token = alive;
        std::shared_ptr<Transfer> shared(std::move(t));
        mainThread.post([token, shared, this] {
            if (!token.lock()) return;
            --inFlight;
            if (shared->completion) shared->completion(shared->response);
        });
    }

    void run() {
        std::vector<std::unique_ptr<Transfer>> running;
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            {
                std::lock_guard lock(mutex);
                // Transfers still in incoming have no curl handles yet, so they need no release()
                // and are simply destroyed with the worker.
                if (stopping) break;
                // Swapping empties the queue in one step, so the lock is not held while transfers
                // are set up.
                fresh.swap(incoming);
            }
            for (auto& t : fresh) {
                start(*t);
                running.push_back(std::move(t));
            }
            int still = 0;
            curl_multi_perform(multi, &still);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Transfer* done = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
                // Copied out now, because removing the handle in release() invalidates the
                // message.
                const CURLcode code = message->data.result;
                for (auto it = running.begin(); it != running.end(); ++it) {
                    if (it->get() != done) continue;
                    finish(*done, code);
                    release(*done);
                    deliver(std::move(*it));
                    running.erase(it);
                    break;
                }
            }
            // Sleeps until there is socket activity, a libcurl timeout, a wakeup or 1000 ms. A
            // wakeup sent while the loop is busy makes the next poll return at once, so a request
            // queued after the swap is not left waiting.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& t : running) release(*t);
    }
};

CurlWebRequests::CurlWebRequests(MainThreadQueue& mainThread)
    : CurlWebRequests(mainThread, Options{}) {}

CurlWebRequests::CurlWebRequests(MainThreadQueue& mainThread, Options options)
    : worker_(std::make_shared<Worker>(mainThread, std::move(options))) {}

CurlWebRequests::~CurlWebRequests() {
    // The token goes first, so nothing posted but not yet drained runs into a dead service.
    worker_->alive.reset();
    worker_.reset();
}

void CurlWebRequests::send(WebRequest request, WebCompletion completion) {
    auto transfer = std::make_unique<Worker::Transfer>();
    // Counted before the refusal check, since deliver() takes one off for refused requests too.
    ++worker_->inFlight;
    if (auto why = refusal(request)) {
        transfer->response.isError = true;
        transfer->response.errorMessage = *why;
        transfer->completion = std::move(completion);
        worker_->deliver(std::move(transfer));
        return;
    }
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    {
        std::lock_guard lock(worker_->mutex);
        worker_->incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(worker_->multi);
}

size_t CurlWebRequests::inFlight() const {
    return worker_->inFlight.load();
}

}  // namespace engine
