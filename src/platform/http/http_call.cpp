// HttpCall's delivery rules: each completion once, progress only when it moved.
#include "platform/http/http_call.h"

namespace platform {

void HttpCall::on_complete(CompletionHandler handler) {
    if (completion_delivered_) {
        if (handler) handler(*this);
        return;
    }
    completion_handler_ = std::move(handler);
}

void HttpCall::cancel() {
    if (done_) return;
    // The canceller ends the transfer in the client and calls finish(); a call
    // whose client is gone has nothing left to stop.
    std::function<void()> canceller = std::move(canceller_);
    canceller_ = nullptr;
    if (canceller) canceller();
    if (!done_) {
        HttpCallControl::finish(*this, base::make_error(base::ErrorKind::Cancelled, "request cancelled"));
    }
}

void HttpCallControl::finish(HttpCall& call, base::Status outcome) {
    if (call.done_) return;
    call.done_ = true;
    call.outcome_ = std::move(outcome);
    call.canceller_ = nullptr;
}

void HttpCallControl::deliver_progress(HttpCall& call) {
    const HttpProgress now = call.progress_;
    const bool moved = !call.progress_delivered_once_ || now.received != call.delivered_progress_.received ||
                       now.total != call.delivered_progress_.total;
    if (!moved || now.received == 0) return;
    call.delivered_progress_ = now;
    call.progress_delivered_once_ = true;
    if (call.progress_handler_) {
        // A copy: the handler may replace itself.
        HttpCall::ProgressHandler handler = call.progress_handler_;
        handler(now);
    }
}

void HttpCallControl::deliver_completion(HttpCall& call) {
    if (!call.done_ || call.completion_delivered_) return;
    deliver_progress(call);
    call.completion_delivered_ = true;
    HttpCall::CompletionHandler handler = std::move(call.completion_handler_);
    call.completion_handler_ = nullptr;
    call.progress_handler_ = nullptr;  // handlers often capture their owner; let go of it
    if (handler) handler(call);
}

}  // namespace platform
