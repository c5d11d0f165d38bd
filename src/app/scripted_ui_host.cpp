/*
 * Stands in for a window-based UiHost when there is no window: every message, question and
 * information line is appended to the lists and to events, in order, and passed to onEvent when
 * one is set. Questions and file or colour choices are answered by taking the front of the
 * matching queue. When a queue is empty, a question gets defaultAnswer and a chooser returns
 * nullopt.
 */
#include "app/scripted_ui_host.h"

namespace skelvar {

void ScriptedUiHost::record(Event::Kind kind, const std::string& text)
{
    events.push_back({kind, text});
    // The callback gets the event that was just stored, so it sees the same order as events.
    if (onEvent)
        onEvent(events.back());
}

void ScriptedUiHost::showMessage(const std::string& text)
{
    messages.push_back(text);
    record(Event::Message, text);
}

MessageAnswer ScriptedUiHost::ask(const std::string& text, MessageButtons buttons)
{
    questions.push_back(text);
    record(Event::Question, text);
    bool yes = defaultAnswer;
    // An answer is taken from the queue even for an Ok-only question, and a question with an empty
    // queue is counted in unansweredQuestions.
    if (!answers.empty()) {
        yes = answers.front();
        answers.pop_front();
    } else {
        ++unansweredQuestions;
    }
    // true maps to Ok with OkCancel and to Yes with YesNo; an Ok-only question returns Ok whatever
    // the answer is.
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
        return yes ? MessageAnswer::Ok : MessageAnswer::Cancel;
    case MessageButtons::YesNo:
        break;
    }
    return yes ? MessageAnswer::Yes : MessageAnswer::No;
}

std::optional<ChosenFile> ScriptedUiHost::chooseOpenFile(const OpenFileRequest&)
{
    if (files.empty())
        return std::nullopt;
    ChosenFile f = files.front();
    files.pop_front();
    return f;
}

std::optional<ChosenFile> ScriptedUiHost::chooseSaveFile(const OpenFileRequest& request)
{
    saveRequests.push_back(request);
    if (saveFiles.empty())
        return std::nullopt;
    ChosenFile f = saveFiles.front();
    saveFiles.pop_front();
    return f;
}

std::optional<long> ScriptedUiHost::chooseColour(long)
{
    if (colours.empty())
        return std::nullopt;
    long c = colours.front();
    colours.pop_front();
    return c;
}

void ScriptedUiHost::setStatus(StatusLabel label, const std::string& text)
{
    (label == StatusLabel::Main ? statusText : statusText2) = text;
}

void ScriptedUiHost::setStatusPanel(int panel, const std::string& text)
{
    // A negative panel is ignored, and an index past the end grows the vector: panel 6 on the
    // default 4 panels resizes it to 7.
    if (panel >= 0) {
        if (static_cast<std::size_t>(panel) >= statusPanels.size())
            statusPanels.resize(static_cast<std::size_t>(panel) + 1);
        statusPanels[static_cast<std::size_t>(panel)] = text;
    }
}

bool ScriptedUiHost::openTextFile(const std::string& path)
{
    openedTextFiles.push_back(path);
    // No file is opened; the path is only recorded, and the call always reports success.
    return true;
}

void ScriptedUiHost::info(const std::string& text) { record(Event::Info, text); }

} // namespace skelvar
