// The terminal's document, data side: the configuration record, its defaults
// with the preset command sets, and the .lvx files. The window layer wraps it
// (modified flag, save prompts, refreshing the view) and shows the messages
// this class hands to its message sink, each in a modal box with one OK
// button.
#pragma once

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/StartupOptions.h"

#include <QString>

#include <functional>

class QIODevice;

namespace velmora::lorvex {

// Receives a message meant for a modal message box.
using MessageSink = std::function<void(const QString&)>;

class CLorvexDoc {
public:
    // The texts of the failure messages; the path and five blanks follow.
    static constexpr const char* MsgCannotFind = "Cannot find the Lorvex file to be opened:     \n\n";
    static constexpr const char* MsgCannotOpen = "Unable to open the Lorvex Configuration file:     \n\n";
    static constexpr const char* MsgCannotRead = "Unable to read the Lorvex configuration file:     \n     ";
    static constexpr const char* MsgCannotSave = "Unable to save the Lorvex parameters in the file:     \n\n";
    static constexpr const char* FiveBlanks = "     ";

    // Index of the set that a customer command set replaces.
    static constexpr int CustomerSet = 9;

    // `options` are the application's start-up options: the defaults read
    // CustomerSetCode and set CommandSetCode; New and Open reset both.
    explicit CLorvexDoc(StartupOptions& options, MessageSink sink = {});
    virtual ~CLorvexDoc() = default;

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }

    // The current configuration; the view and the dialogs read and change it
    // in place.
    CConfigRecord Record;
    // The record as last read from or written to a file.
    CConfigRecord SavedCopy;
    // The record as the defaults built it: the reference for the presets.
    CConfigRecord DefaultsCopy;
    // 1 while no named file is the configuration.
    int DefaultConfigActive = 1;
    // The set the configuration had when the command line replaced it, or -1.
    int RememberedCommandSet = -1;
    // The default-parameters file existed at start-up but this run did not
    // read it (a customer set, a locked or an invalid file): closing must
    // not replace the user's own defaults with what this run holds.
    bool KeepDefaultFile = false;

    // True when the record differs from the saved copy, byte for byte.
    bool IsChanged() const { return Record != SavedCopy; }

    // Rebuilds the record from the defaults (preset sets, and the customer
    // set 9 when a customer code is active, which also sets CommandSetCode to
    // 9) and copies it into the defaults copy and the saved copy.
    void LoadDefaultConfiguration();

    // Reads one file from its current position into the record. Valid when
    // at least 32258 bytes are there, the size field is 32258 and the version
    // 3 (bytes after the record are ignored); invalid files leave the
    // defaults. Restores the preset sets and buttons from the defaults copy,
    // updates the saved copy, and, unless a customer code is active, replaces
    // a current set named "Reserved for Future Use" or "Linkcord" by set 0
    // and empties it. A current-set byte above 14 counts as set 0.
    // Shows no message. Returns whether the file was valid.
    bool ReadConfiguration(QIODevice& file);

    // New: the default configuration, with the command-line command sets
    // dropped. The caller refreshes the view and the title.
    void NewConfiguration();

    enum class OpenResult { Opened, Missing, CannotOpen, Invalid };
    // Open of a named file once the view exists: drops the command-line
    // command sets, loads the defaults, then reads the file (opened for
    // reading and writing with an exclusive lock). Sets ConfigPath; on
    // success DefaultConfigActive becomes 0, otherwise 1 with the defaults in
    // the record, and the failure message goes to the sink.
    OpenResult OpenConfiguration(const QString& path);

    // Writes the record to `path`, whole or not at all (temporary file, then
    // rename). While a customer set is current (set 9 with a remembered set),
    // the file gets the remembered set as its current set; the record keeps
    // 9. On success the saved copy follows the record. On failure the message
    // goes to the sink and record and saved copy stay as they were.
    bool SaveConfiguration(const QString& path);

    // Start-up: the defaults, then, unless a customer set is active
    // (CommandSetCode 9), the default-parameters file if it exists and can be
    // opened exclusively. Silent. Returns whether that file was read and
    // valid; sets KeepDefaultFile when it exists but was not read.
    bool LoadStartupConfiguration();

    // Saves the record into the default-parameters file, creating its folder
    // first. Failures are reported as for SaveConfiguration.
    bool SaveDefaultParameters();

    // Applies the given command-line line options on top of the record and
    // makes CommandSetCode current, remembering the set the record had
    // (RememberedCommandSet is -1 when no command set was given).
    void ApplyCommandLineOptions();

    // <Documents>/Velmora/Lorvex and the default-parameters file in it.
    static QString DefaultParametersFolder();
    static QString DefaultParametersPath();

    StartupOptions& Options() { return options_; }

private:
    // Reads `path` with the exclusive open; sets `opened` to false when the
    // file could not be opened.
    bool ReadFile(const QString& path, bool& opened);
    void Report(const QString& message) const;

    StartupOptions& options_;
    MessageSink sink_;
};

} // namespace velmora::lorvex
