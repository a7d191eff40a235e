#include "common/serial/net/ServerProbe.h"

#include "common/serial/net/NetDevice.h"

#include <thread>

namespace velmora::serial::net {

ServerProbe::ServerProbe(std::string url, std::chrono::milliseconds limit) : url_(std::move(url)), limit_(limit) {}

void ServerProbe::Start()
{
    if (look_ && look_->answer.load() == Answer::Waiting)
        return;
    look_ = std::make_shared<Look>();
    // The thread holds its own share of the answer, so an owner that goes
    // away meanwhile never waits for a slow connect or name lookup.
    std::thread([look = look_, url = url_, limit = limit_] {
        look->answer = ServerAccepts(url, limit) ? Answer::Accepts : Answer::Refuses;
    }).detach();
}

ServerProbe::Answer ServerProbe::Take()
{
    if (!look_)
        return Answer::None;
    const Answer answer = look_->answer.load();
    if (answer != Answer::Waiting)
        look_.reset();
    return answer;
}

} // namespace velmora::serial::net
