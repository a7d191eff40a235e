// The one way prepared text goes out: the local commands window's Send and
// the twelve user command buttons. The text's \x escapes are converted, the
// low 8 bits of the result are queued on the port in one write (nothing
// while it is closed; a long or paced local commands text goes through a
// raw transfer instead, so none of it is dropped) and echoed in green on the communications screen
// (also while closed, so the screen shows what would have been sent).
// Characters typed into the communications screen are shown there already
// and only go to the port.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::lorvex {

class CPortSession;
class CVideoScreen;
namespace transfer {
class LongSend;
}

class CSendPath {
public:
    // A user command of exactly this text clears the screen instead.
    static constexpr const char* ClearTextCommand = "\"Clear Text\"";

    CSendPath(CPortSession& session, CVideoScreen& screen);
    virtual ~CSendPath();

    // Port and echo for converted codes (the low 8 bits go out). `paced`:
    // the raw pacing applies, and a text of any length goes out whole.
    void Transmit(const std::vector<uint16_t>& codes, bool paced = false);
    // The local commands: line breaks are carriage returns, followed by a
    // line feed when `sendLf` is set.
    void SendLocalCommands(const QString& commandText, bool sendLf);

    enum class UserCommandResult { Empty, ClearText, Sent };
    // A button's command: nothing when empty, ClearText (the caller clears
    // the screen) for the special text, otherwise sent with no line end.
    UserCommandResult SendUserCommand(const QString& command);

    // A character typed into the communications screen: its low 8 bits.
    void SendTyped(int keyCode);

private:
    CPortSession& session_;
    CVideoScreen& screen_;
    std::unique_ptr<transfer::LongSend> longSend_;
};

} // namespace velmora::lorvex
