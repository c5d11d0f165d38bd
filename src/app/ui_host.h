#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"

namespace skelvar {

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// A file chosen in an open dialog, with the filter the user left selected
// (1-based, as the open commands distinguish geometry and ship definition
// files by it).
struct ChosenFile {
    std::string path;
    int filterIndex = 1;
};

struct OpenFileRequest {
    std::string title;
    std::string filter;      // "Name (*.a)|*.a|Other (*.b)|*.b"
    int filterIndex = 1;
    std::string startFolder;
    std::string fileName;    // preset name
};

// Everything the workspace asks of a window. The Qt main window implements
// it; tests and scripts use ScriptedUiHost.
class UiHost : public StatusReporter {
public:
    virtual void showMessage(const std::string& text) = 0;
    virtual MessageAnswer ask(const std::string& text, MessageButtons buttons) = 0;
    bool askYesNo(const std::string& text) { return ask(text, MessageButtons::YesNo) == MessageAnswer::Yes; }
    // A Yes / No question with a warning icon under a title of its own (a
    // reader's question about the file it reads); true for Yes. Hosts
    // without such boxes ask it as any other question.
    virtual bool askYesNoWarning(const std::string& text, const std::string& title)
    {
        (void)title;
        return askYesNo(text);
    }
    // An empty result (no value) means the user cancelled.
    virtual std::optional<ChosenFile> chooseOpenFile(const OpenFileRequest& request) = 0;
    // A file to write, chosen in a save dialog that proposes request.fileName
    // in request.startFolder; no value when cancelled (or when the host has
    // no dialog).
    virtual std::optional<ChosenFile> chooseSaveFile(const OpenFileRequest& request) { return std::nullopt; }
    // Colour as r + 256 g + 65536 b; no value when cancelled.
    virtual std::optional<long> chooseColour(long initial) = 0;
    virtual void requestRender() {}
    // Opens a text file in the desktop's viewer; false when none could be started.
    virtual bool openTextFile(const std::string& path) { return false; }
};

} // namespace skelvar
