// Which port requests the terminal follows: a take-back reopens only a port
// released for the matching request, with the port compared by the low 8
// bits of the request's number.
#include "terminal/core/CPortRequests.h"

#include "common/ipc/PortRequest.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::lorvex {
namespace {

using Action = CPortRequests::Action;

// One request fed to Handle: the request code, its lParam argument (the port number for the
// per-port codes) and the action Handle must return.
struct Step {
    int code;
    int lParam;
    Action expected;  // with the port open when the step before left it so
};

// A run of requests against one CPortRequests object. The name becomes the gtest case name, so it
// must be a valid identifier, and openAtStart is the port state before the first step.
struct Sequence {
    const char* name;
    bool openAtStart;
    std::vector<Step> steps;
};

class PortRequestSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(PortRequestSequence, FollowsOnlyItsOwnReleases)
{
    const Sequence& sequence = GetParam();
    CPortRequests requests;
    bool open = sequence.openAtStart;
    // Every sequence uses port 3, so a per-port lParam matches only when its low 8 bits are 3.
    const int port = 3;
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
        const Step& step = sequence.steps[i];
        // The open state passed in is the one the earlier steps left, so each expectation depends
        // on the order within its sequence.
        const Action action = requests.Handle(step.code, step.lParam, open, port);
        EXPECT_EQ(action, step.expected) << "step " << i << " (" << step.code << ", " << step.lParam << ")";
        // The returned action is applied to the local state in place of a terminal that really
        // closes or reopens the port; None leaves the state as it was.
        if (action == Action::Close)
            open = false;
        if (action == Action::Reopen)
            open = true;
    }
}

// Worked case from the second sequence: 256 + 3 = 259 has low byte 3, so it closes port 3. lParam
// 4 does not match. 512 + 3 = 515 again has low byte 3, so it reopens the port.
INSTANTIATE_TEST_SUITE_P(
    Requests, PortRequestSequence,
    ::testing::Values(
        Sequence{"AnyPortReleasedThenTakenBack", true,
                 {{ipc::PortRequestRelease, 0, Action::Close}, {ipc::PortRequestTakeBack, 0, Action::Reopen}}},
        Sequence{"NamedPortReleasedThenTakenBackByLow8Bits", true,
                 {{ipc::PortRequestReleasePort, 256 + 3, Action::Close},
                  {ipc::PortRequestTakeBackPort, 4, Action::None},
                  {ipc::PortRequestTakeBackPort, 512 + 3, Action::Reopen}}},
        Sequence{"AnotherPortNamedIsIgnored", true,
                 {{ipc::PortRequestReleasePort, 4, Action::None}, {ipc::PortRequestTakeBackPort, 4, Action::None}}},
        Sequence{"ClosedPortIsNotTakenBack", false,
                 {{ipc::PortRequestRelease, 0, Action::None},
                  {ipc::PortRequestTakeBack, 0, Action::None},
                  {ipc::PortRequestReleasePort, 3, Action::None},
                  {ipc::PortRequestTakeBackPort, 3, Action::None}}},
        Sequence{"TakeBackWithoutReleaseDoesNothing", false,
                 {{ipc::PortRequestTakeBack, 0, Action::None}, {ipc::PortRequestTakeBackPort, 3, Action::None}}},
        Sequence{"TakeBackPairsWithItsOwnRelease", true,
                 {{ipc::PortRequestRelease, 0, Action::Close},
                  {ipc::PortRequestTakeBackPort, 3, Action::None},
                  {ipc::PortRequestTakeBack, 0, Action::Reopen},
                  {ipc::PortRequestReleasePort, 3, Action::Close},
                  {ipc::PortRequestTakeBack, 0, Action::None},
                  {ipc::PortRequestTakeBackPort, 3, Action::Reopen}}},
        Sequence{"ASecondReleaseWhileClosedKeepsTheFirst", true,
                 {{ipc::PortRequestRelease, 0, Action::Close},
                  {ipc::PortRequestRelease, 0, Action::None},
                  {ipc::PortRequestTakeBack, 0, Action::Reopen},
                  {ipc::PortRequestTakeBack, 0, Action::None}}},
        Sequence{"UnknownCodes", true, {{7, 0, Action::None}, {12345, 3, Action::None}}}),
    [](const auto& info) { return std::string(info.param.name); });

// After Forget the earlier release no longer counts, so the take-back returns None even though the
// port is closed.
TEST(PortRequests, AnOpeningInBetweenForgetsTheRelease)
{
    CPortRequests requests;
    EXPECT_EQ(requests.Handle(ipc::PortRequestRelease, 0, true, 3), Action::Close);
    requests.Forget();  // the user opened the port (and closed it again)
    EXPECT_EQ(requests.Handle(ipc::PortRequestTakeBack, 0, false, 3), Action::None);
}

// The release was recorded while the terminal used port 3. A take-back with the terminal now on
// port 5 returns None.
TEST(PortRequests, AReleasedPortNumberChangedMeanwhileIsNotTakenBack)
{
    CPortRequests requests;
    EXPECT_EQ(requests.Handle(ipc::PortRequestRelease, 0, true, 3), Action::Close);
    EXPECT_EQ(requests.Handle(ipc::PortRequestTakeBack, 0, false, 5), Action::None);
}

} // namespace
} // namespace velmora::lorvex
