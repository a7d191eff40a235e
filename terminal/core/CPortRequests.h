// Which port requests the terminal follows. Another program (the setup
// utility) asks it to let go of its port and to take it back: a take-back
// reopens only a port this terminal released for the matching request, so
// a port the user closed, or one that never opened, stays closed whoever
// posts a take-back. The port number in a request counts by its low 8 bits.
#pragma once

namespace velmora::lorvex {

class CPortRequests {
public:
    enum class Action { None, Close, Reopen };

    // The action for request `code` with `lParam`, given whether the
    // terminal's port is open and its number; remembers a release made.
    Action Handle(int code, int lParam, bool portOpen, int port);

    // The port opened or closed for another reason (the user, a lost
    // device, another port chosen): no earlier release is taken back.
    void Forget() { released_ = 0; }

    // The request that released the port (1001 or 1003), 0 when none.
    int ReleasedBy() const { return released_; }

    // Whether the request concerns `port` (1001 and 1002 name one).
    static bool NamesPort(int lParam, int port) { return (lParam & 0xFF) == port; }

private:
    int released_ = 0;
    int releasedPort_ = 0;
};

} // namespace velmora::lorvex
