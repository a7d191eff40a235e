// Whether a network port's server accepts connections again, asked without
// blocking the caller: each look is one connect on a short-lived thread of
// its own, and the caller reads the answer whenever it comes back.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace velmora::serial::net {

class ServerProbe {
public:
    enum class Answer { None, Waiting, Accepts, Refuses };

    explicit ServerProbe(std::string url, std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    // A look still running finishes on its own; its answer goes nowhere.
    ~ServerProbe() = default;
    ServerProbe(const ServerProbe&) = delete;
    ServerProbe& operator=(const ServerProbe&) = delete;

    const std::string& Url() const { return url_; }
    // Starts one look unless one is running; returns at once.
    void Start();
    // Waiting while a look runs; Accepts or Refuses once, when it ended
    // (then None until the next Start).
    Answer Take();

private:
    struct Look {
        std::atomic<Answer> answer { Answer::Waiting };
    };
    std::string url_;
    std::chrono::milliseconds limit_;
    std::shared_ptr<Look> look_;
};

} // namespace velmora::serial::net
